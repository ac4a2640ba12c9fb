#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QLabel;
class QWidget;
class TfAbout;
class TfAsciiTable;

// The auxiliary windows and their commands: the ASCII table (aAsciiTable,
// Alt+A), created once; the device scanner; and About (aAbout, also a
// click on the program's picture). The ASCII table and any About windows
// still open go when this object goes.
class TToolWindows : public QObject
{
    Q_OBJECT

public:
    // `window` parents the actions and the scanner and gives About its
    // caption; `image` shows the program's logo and opens About on a click.
    TToolWindows(QWidget *window, QLabel *image);
    ~TToolWindows() override;

    QAction *aAsciiTable = nullptr;
    QAction *aAbout = nullptr;

    // Selects the byte in the ASCII table, while the table exists.
    void SelectByte(quint8 value);
    // Opens another scanner window.
    void mimUtilityTarvelScanerClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void aAsciiTableExecute();
    void aAboutExecute();

    QWidget *m_window;
    QLabel *m_image;
    QPointer<TfAsciiTable> m_asciiTable;
    QList<QPointer<TfAbout>> m_aboutWindows;
};

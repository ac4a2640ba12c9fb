#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;
class TfProgressSimple;

// The progress window of work done on another thread: shown at once and
// application-modal, so that the user's input waits while the traffic, the
// timers and the painting go on; the cursor is the hourglass. The gauge
// names the subject and Cancel asks the work to stop. The window closes and
// the cursor returns when the object goes.
class TWorkProgress : public QObject
{
    Q_OBJECT

public:
    TWorkProgress(QWidget *parent, const QString &subject, std::function<void()> cancel);
    ~TWorkProgress() override;
    TWorkProgress(const TWorkProgress &) = delete;
    TWorkProgress &operator=(const TWorkProgress &) = delete;

    void setProgress(qint64 done, qint64 total);

private:
    QPointer<TfProgressSimple> m_window;
};

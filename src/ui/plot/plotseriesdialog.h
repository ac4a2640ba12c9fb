#pragma once

#include "capture/fieldseries.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// Asks for a field series of the plot: its name and colour, the address
// and, when wanted, the signature and the instruction of the frames it
// reads, the byte offset into SDATA, the type, the scale and the offset.
class TfPlotSeries : public QDialog
{
    Q_OBJECT

public:
    explicit TfPlotSeries(QWidget *parent = nullptr);

    void setSeries(const FieldSeries &series);
    // The series as entered; none while a field holds no value it takes.
    [[nodiscard]] std::optional<FieldSeries> series() const;

private:
    void chooseColour();
    void showColour();

    QLineEdit *eName;
    QPushButton *bColour;
    QSpinBox *seAdr;
    QLineEdit *eSig;
    QLineEdit *eInst;
    QSpinBox *seDataOffset;
    QComboBox *cbType;
    QLineEdit *eScale;
    QLineEdit *eValueOffset;
    QPushButton *bOk;
    QString m_colour = QStringLiteral("#1f77b4");
};

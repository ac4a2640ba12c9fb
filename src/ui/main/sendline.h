#pragma once

#include "core/sendhistory.h"

#include <QLineEdit>

// The send line: a line edit without the usual length limit, where Up and
// Down step through the lines sent before (SendHistory).
class TSendLine : public QLineEdit
{
    Q_OBJECT

public:
    explicit TSendLine(QWidget *parent = nullptr);

    [[nodiscard]] SendHistory &history() { return m_history; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    SendHistory m_history;
};

#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGINT and SIGTERM, and where asked SIGHUP, into a signal of the
// event loop: the handler only writes a byte to a pipe, which the loop
// watches, so that the program ends its work in order instead of in the
// middle of it. A hang-up that was ignored at start (nohup) stays ignored.
class TStopSignals : public QObject
{
    Q_OBJECT

public:
    explicit TStopSignals(QObject *parent = nullptr, bool stopOnHangUp = false);
    ~TStopSignals() override;

signals:
    void stopRequested(int signalNumber);

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
    bool m_hangUp = false;
};

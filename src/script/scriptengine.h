#pragma once

#include "capture/datagram.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class DatagramBatch;

// A Lua script on a thread of its own, with the `tarvel` library: it sends
// bytes and frames, waits for the datagrams it expects, and runs handlers
// for those it registered while it waits (see the README for the API). The
// datagrams come from whoever feeds deliver(), in order; those that arrive
// while the script does other work wait in its queue, and none are lost
// until MaximumQueued wait. What it sends and writes, and how it ends, are
// signalled on the thread that owns the engine.
//
// stop() ends it cleanly whatever it does: a wait returns at once and a
// loop without calls is stopped by a hook that looks at the stop flag.
class TScriptEngine : public QObject
{
    Q_OBJECT

public:
    static constexpr std::size_t MaximumQueued = 100000;
    // The script's exit codes besides its own: an error, a stop by signal.
    static constexpr int ErrorExitCode = 1;

    explicit TScriptEngine(QObject *parent = nullptr);
    ~TScriptEngine() override;

    // Runs the script file with its arguments (the global `arg`).
    void start(const QString &fileName, const QStringList &arguments = {});
    // Asks the script to end; finished() follows with `exitCode`.
    void stop(int exitCode = 0);
    [[nodiscard]] bool isRunning() const { return m_running.load(); }

    // Any thread: the datagrams of the batch join the script's queue.
    void deliver(const DatagramBatch &batch);
    void deliver(const Datagram &datagram);

signals:
    void sendRequested(const QByteArray &bytes);
    void output(const QString &line);
    // `error` is "file:line: message" when the script failed, else empty.
    void finished(int exitCode, const QString &error);

private:
    struct Queued
    {
        QByteArray bytes;
        Direction direction;
        bool valid;
        qint64 time;
    };
    class Lua;

    void runScript(QString fileName, QStringList arguments);
    void join();

    std::unique_ptr<std::thread> m_thread;
    std::atomic<bool> m_running = false;
    std::atomic<bool> m_stopping = false;
    std::atomic<int> m_stopCode = 0;

    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<Queued> m_queue;
    quint64 m_dropped = 0;
};

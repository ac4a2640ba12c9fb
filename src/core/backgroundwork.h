#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <semaphore>
#include <stop_token>
#include <thread>

// One piece of long work (opening or saving a capture) run on a thread of
// its own, so that the thread that owns this object stays free for events.
// What the work reports reaches the owner's thread as signals, in the order
// it was reported; the work sees a stop asked for through its Run.
//
// Destroying the object asks the work to stop and waits for it; what it
// posted and has not yet run on the owner's thread is then dropped.
class TBackgroundWork : public QObject
{
    Q_OBJECT

public:
    // The work's side of one run.
    class Run
    {
    public:
        // How far the work has come, out of the total given to Start();
        // passed on at most once per interval, and always when it is the
        // total.
        void progress(qint64 done);
        // The total, once the work knows it better than Start() did.
        void setTotal(qint64 total) { m_owner.m_total = total; }
        [[nodiscard]] std::stop_token stopToken() const { return m_stop; }
        [[nodiscard]] bool isStopped() const { return m_stop.stop_requested(); }
        // Runs the function on the owner's thread after whatever was posted
        // before it.
        void post(std::function<void()> function);
        // The same, but first waits while MaxWaitingPosts posted this way
        // have not run yet, so that work that produces faster than the
        // owner takes cannot fill memory. False, with nothing posted, once
        // a stop has been asked for.
        bool postInTurn(std::function<void()> function);

    private:
        friend class TBackgroundWork;
        Run(TBackgroundWork &owner, std::stop_token stop) : m_owner(owner), m_stop(std::move(stop))
        {}

        TBackgroundWork &m_owner;
        std::stop_token m_stop;
        std::chrono::steady_clock::time_point m_nextReport{};
    };

    static constexpr std::ptrdiff_t MaxWaitingPosts = 4;
    static constexpr std::chrono::milliseconds ReportInterval{30};

    // Throws AppError to end with a message for the user; any other
    // exception ends it with its description.
    using Work = std::function<void(Run &run)>;

    explicit TBackgroundWork(QObject *parent = nullptr);
    ~TBackgroundWork() override;
    TBackgroundWork(const TBackgroundWork &) = delete;
    TBackgroundWork &operator=(const TBackgroundWork &) = delete;

    // Starts the work on a new thread; one run at a time.
    void Start(qint64 total, Work work);
    // Asks the work to stop; it ends as soon as it looks.
    void Stop();
    // From Start() until finished() has been emitted.
    [[nodiscard]] bool isRunning() const { return m_running; }
    [[nodiscard]] qint64 total() const { return m_total; }

signals:
    void progressed(qint64 done, qint64 total);
    // The work ended: `error` is empty when it ran to its end or stopped
    // as asked.
    void finished(const QString &error);

private:
    void joinWorker();

    std::jthread m_worker;
    std::counting_semaphore<MaxWaitingPosts> m_postSlots{MaxWaitingPosts};
    std::atomic<qint64> m_total = 0;
    bool m_running = false;
};

/*
 * Runs one Work function on a std::jthread and carries what it reports back to the owning object's
 * thread as queued calls. Start() joins any earlier worker, records the total, and starts a thread
 * that builds a Run, calls the work, turns any exception into a message through describe(), and
 * then posts the call that clears m_running and emits finished(). Run::progress() limits how often
 * progressed() is emitted, and postInTurn() limits how many posts wait at once through the
 * m_postSlots semaphore, which each such post releases when it runs. Stop() and the destructor
 * request a stop through the jthread's token; only the destructor joins.
 */
#include "backgroundwork.h"

#include "apperror.h"

#include <QMetaObject>

#include <new>

namespace {

// How long a wait for a free post slot lasts before it looks at the stop.
constexpr std::chrono::milliseconds StopCheck{10};

// Rethrows the captured exception so that the catch clauses pick the message by type; they are
// tried in order, so bad_alloc must come before std::exception, from which it derives.
QString describe(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(std::move(failure));
    } catch (const AppError &error) {
        return error.message();
    } catch (const std::bad_alloc &) {
        return QStringLiteral("Out of memory.");
    } catch (const std::exception &error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QStringLiteral("Unknown error.");
    }
}

} // namespace

void TBackgroundWork::Run::progress(qint64 done)
{
    const qint64 total = m_owner.m_total;
    const auto now = std::chrono::steady_clock::now();
    // A report is skipped unless the interval has passed or done has reached the total;
    // m_nextReport starts at the clock's epoch, so the first call reports. With a 30 ms interval,
    // calls at 0, 10 and 35 ms report at 0 and 35.
    if (done < total && now < m_nextReport)
        return;
    m_nextReport = now + ReportInterval;
    post([owner = &m_owner, done, total] { emit owner->progressed(done, total); });
}

void TBackgroundWork::Run::post(std::function<void()> function)
{
    QMetaObject::invokeMethod(&m_owner, std::move(function), Qt::QueuedConnection);
}

bool TBackgroundWork::Run::postInTurn(std::function<void()> function)
{
    // Waits in StopCheck slices rather than blocking, so a stop requested while every slot is
    // taken ends the wait within about 10 ms.
    do {
        if (isStopped())
            return false;
    } while (!m_owner.m_postSlots.try_acquire_for(StopCheck));
    post([owner = &m_owner, function = std::move(function)] {
        // The slot is freed on the owner's thread before the function runs, so a waiting worker
        // can go on while it runs.
        owner->m_postSlots.release();
        function();
    });
    return true;
}

TBackgroundWork::TBackgroundWork(QObject *parent) : QObject(parent) {}

TBackgroundWork::~TBackgroundWork()
{
    joinWorker();
}

void TBackgroundWork::joinWorker()
{
    if (!m_worker.joinable())
        return;
    m_worker.request_stop();
    m_worker.join();
}

void TBackgroundWork::Start(qint64 total, Work work)
{
    Q_ASSERT(!m_running);
    // The previous run's thread may still be returning after posting finished(), so it is joined
    // before m_worker is replaced.
    joinWorker();
    m_running = true;
    m_total = total;
    m_worker = std::jthread([this, work = std::move(work)](std::stop_token stop) {
        Run run(*this, std::move(stop));
        QString error;
        try {
            work(run);
        } catch (...) {
            error = describe(std::current_exception());
        }
        // Posted last, this call runs after every earlier post, so finished() follows all
        // progressed() signals; m_running changes only on the owner's thread.
        run.post([this, error] {
            m_running = false;
            emit finished(error);
        });
    });
}

void TBackgroundWork::Stop()
{
    m_worker.request_stop();
}

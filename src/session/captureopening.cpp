/*
 * Opens a capture file in two passes on a background work, with progress measured over twice the
 * file's size: the check pass fills the first half and the load pass the second. StartOpening runs
 * on the caller's thread. BeginLoading, each loaded batch and EndOpening are posted back from the
 * work, the batches in turn. A scope guard makes EndOpening follow however the work ends. When
 * loading ran, the loader's dropped byte count and notes are stored, and finished() carries that
 * count.
 */
#include "captureopening.h"

#include "capture/capturefileloader.h"
#include "terminalsession.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <optional>

TCaptureOpening::TCaptureOpening(TTerminalSession &session, QObject *parent)
    : QObject(parent), m_session(session)
{
    connect(&m_work, &TBackgroundWork::progressed, this, &TCaptureOpening::progressed);
    connect(&m_work, &TBackgroundWork::finished, this,
            [this](const QString &error) { emit finished(error, m_droppedBytes); });
}

void TCaptureOpening::Start(const QString &fileName)
{
    m_droppedBytes = 0;
    m_notes.clear();
    m_session.StartOpening();
    // The total is only an estimate from the file's information. open() resets it from the size
    // the loader reports.
    m_work.Start(2 * QFileInfo(fileName).size(),
                 [this, fileName](TBackgroundWork::Run &run) { open(run, fileName); });
}

// Runs on the work's thread: only what it posts touches the session. The
// opening ends on the session's thread however the work ends, with what
// the file left waiting if it was loaded.
void TCaptureOpening::open(TBackgroundWork::Run &run, const QString &fileName)
{
    TTerminalSession *session = &m_session;
    std::optional<CaptureFileLoader> loader;
    bool loading = false;
    const auto ended = qScopeGuard([&] {
        CaptureFileLeftover rx;
        CaptureFileLeftover tx;
        qsizetype dropped = 0;
        QStringList notes;
        // If the check failed or was stopped, loading stays false, so the session gets empty
        // leftovers and no drops are recorded.
        if (loading) {
            rx = loader->leftover(Direction::Rx);
            tx = loader->leftover(Direction::Tx);
            dropped = loader->droppedBytes();
            notes = loader->notes();
        }
        run.post([this, session, rx, tx, dropped, notes] {
            m_droppedBytes = dropped;
            m_notes = notes;
            session->EndOpening(rx, tx);
        });
    });

    loader.emplace(fileName);
    const qint64 size = loader->fileSize();
    run.setTotal(2 * size);
    run.progress(0);
    loader->Check([&run](qint64 bytesRead) { run.progress(bytesRead); }, run.stopToken());
    if (run.isStopped())
        return;

    run.post([session] { session->BeginLoading(); });
    loading = true;
    loader->Load(
        [&run, session](const DatagramBatch &batch) {
            run.postInTurn([session, batch] { session->AnnounceLoaded(batch); });
        },
        [&run, size](qint64 bytesRead) { run.progress(size + bytesRead); }, run.stopToken());
}

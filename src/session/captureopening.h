#pragma once

#include "core/backgroundwork.h"

#include <QObject>
#include <QString>
#include <QStringList>

class TTerminalSession;

// Opens a capture file into the session on a thread of its own, while the
// traffic goes on (see TTerminalSession::BeginLoading). The file is read
// twice: first checked whole, so that a file that cannot be read or is not
// well-formed changes nothing; then its datagrams are cut again and
// announced as loaded, a batch at a time, no faster than the session's
// thread takes them. A pair that is not hex, or a cancel, ends the opening
// there: what was loaded before stays.
class TCaptureOpening : public QObject
{
    Q_OBJECT

public:
    explicit TCaptureOpening(TTerminalSession &session, QObject *parent = nullptr);

    // One opening at a time.
    void Start(const QString &fileName);
    void Cancel() { m_work.Stop(); }
    [[nodiscard]] bool isRunning() const { return m_work.isRunning(); }
    // The length of progress: the file's bytes read twice.
    [[nodiscard]] qint64 total() const { return m_work.total(); }
    // Once finished: what the last opening skipped of the file, one line
    // for each kind (blocks of other types in a pcapng file ...).
    [[nodiscard]] const QStringList &notes() const { return m_notes; }

signals:
    // Over the file's bytes read twice.
    void progressed(qint64 done, qint64 total);
    // The opening ended; `error` is empty when it read the whole file or
    // was cancelled. `droppedBytes` is the damaged tail left out of a
    // recording cut off in the middle of an append.
    void finished(const QString &error, qsizetype droppedBytes);

private:
    void open(TBackgroundWork::Run &run, const QString &fileName);

    TTerminalSession &m_session;
    TBackgroundWork m_work;
    qsizetype m_droppedBytes = 0;
    QStringList m_notes;
};

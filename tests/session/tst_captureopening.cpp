#include "session/captureopening.h"
#include "sessionlinks.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QByteArray FrameA = QByteArray::fromHex("2A610008010223148107AA0D");
const QString FrameRow = "Rx " + QString::fromLatin1(FrameA.toHex().toUpper()) + " valid";

QByteArray datagramElement(const QByteArray &bytes, const char *direction = "Rx")
{
    return "<datagram direction=\"" + QByteArray(direction) + "\" data=\"" + bytes.toHex() + "\"/>";
}

// A capture file of `frames` frames, then the bytes `leftover`, which cut
// no datagram and so stay pending.
QByteArray captureFile(int frames, const QByteArray &leftover = {})
{
    QByteArray content = "<data>";
    for (int i = 0; i < frames; ++i)
        content += datagramElement(FrameA);
    if (!leftover.isEmpty())
        content += datagramElement(leftover);
    return content + "</data>";
}

// What one opening announced, in order.
struct Announcements
{
    explicit Announcements(TTerminalSession &session)
    {
        QObject::connect(&session, &TTerminalSession::datagramsArrived, &session,
                         [this](const DatagramBatch &batch) {
                             for (const Datagram &datagram : batch)
                                 events << (batch.isLive() ? u"live "_s : u"loaded "_s) +
                                               DatagramRow(datagram);
                         });
        QObject::connect(&session, &TTerminalSession::openingStarted, &session,
                         [this] { events << u"opening"_s; });
        QObject::connect(&session, &TTerminalSession::loadingStarted, &session,
                         [this] { events << u"loading"_s; });
        QObject::connect(&session, &TTerminalSession::openingEnded, &session,
                         [this] { events << u"ended"_s; });
    }
    QStringList events;
};

} // namespace

// Opening a capture file on a thread of its own while the session's
// traffic goes on.
class TestCaptureOpening : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString writeFile(const QByteArray &content)
    {
        QString path = m_dir.filePath(u"capture.xml"_s);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write the capture file");
        return path;
    }

    // Opens the file and returns the error the opening ended with.
    static QString open(TCaptureOpening &opening, const QString &path,
                        const std::function<void()> &meanwhile = {})
    {
        QSignalSpy finished(&opening, &TCaptureOpening::finished);
        opening.Start(path);
        if (meanwhile)
            meanwhile();
        if (!finished.wait(20000))
            return u"never finished"_s;
        return finished.front().front().toString();
    }

private slots:
    // Live datagrams are announced the moment they come, also while a file
    // opens; the capture shows them after the file's datagrams. The bytes
    // the file leaves waiting stay pending while no live bytes of their
    // direction came, and else become a datagram of their own.
    void liveTrafficGoesOnWhileAFileOpens_data()
    {
        QTest::addColumn<bool>("liveRx");
        QTest::addColumn<QStringList>("capture");
        QTest::addColumn<QByteArray>("pendingRx");

        const QStringList fileRows(3, FrameRow);
        QTest::newRow("no live bytes") << false << fileRows << QByteArray("AB");
        QTest::newRow("live received bytes")
            << true << fileRows + QStringList{u"Rx 4142 invalid"_s, u"Rx 4F4C444C495645 invalid"_s}
            << QByteArray();
    }
    void liveTrafficGoesOnWhileAFileOpens()
    {
        QFETCH(bool, liveRx);
        QFETCH(QStringList, capture);
        QFETCH(QByteArray, pendingRx);

        CapturedSession session;
        Receive(session, "OLD");
        const Announcements announced(session);
        TCaptureOpening opening(session);
        const QString error = open(opening, writeFile(captureFile(3, "AB")), [&] {
            if (liveRx)
                ReceiveDatagram(session, "LIVE");
        });
        QCOMPARE(error, QString());

        QCOMPARE(announced.events.mid(0, 1), QStringList{u"opening"_s});
        // Injected while the file opened: its bytes join those pending
        // before, which it kept.
        if (liveRx)
            QCOMPARE(announced.events.at(1), u"live Rx 4F4C444C495645 invalid"_s);
        QCOMPARE(announced.events.last(), u"ended"_s);
        QCOMPARE(SessionRows(session), capture);
        QCOMPARE(session.pending(Direction::Rx).toByteArray(), pendingRx);
        QVERIFY(!session.isOpening());
    }

    // A file that cannot be read or is not well-formed changes nothing; a
    // pair that is not hex stops the opening there, with what came before
    // it loaded; a cancel stops it without a message.
    void anOpeningThatEndsEarly_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("errorPart");
        QTest::addColumn<bool>("changed");

        QTest::newRow("missing file")
            << QByteArray() << false << u"No such file or directory"_s << false;
        QTest::newRow("not well-formed at its end")
            << captureFile(2000).chopped(7) + "<datagram direction=\"Rx\" data=\"41\"></data>"
            << false << u"Start-end tags mismatch"_s << false;
        QTest::newRow("a pair that is not hex")
            << "<data>" + datagramElement(FrameA) +
                   "<datagram direction=\"Rx\" data=\"4X\"/></data>"
            << false << u"'$4X' is not a valid integer value"_s << true;
        QTest::newRow("cancelled at once") << captureFile(50'000) << true << QString() << false;
    }
    void anOpeningThatEndsEarly()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, cancel);
        QFETCH(QString, errorPart);
        QFETCH(bool, changed);

        CapturedSession session;
        ReceiveDatagram(session, "BEFORE");
        Receive(session, "OK");
        const QStringList before = SessionRows(session);
        QString path = m_dir.filePath(u"missing.xml"_s);
        if (!content.isEmpty())
            path = writeFile(content);

        TCaptureOpening opening(session);
        const QString error = open(opening, path, [&] {
            if (cancel)
                opening.Cancel();
        });
        if (errorPart.isEmpty())
            QCOMPARE(error, QString());
        else
            QVERIFY2(error.contains(errorPart) && error.contains(path), qPrintable(error));
        QCOMPARE(SessionRows(session), changed ? QStringList{FrameRow} : before);
        QCOMPARE(session.pending(Direction::Rx).toByteArray(),
                 changed ? QByteArray() : QByteArray("OK"));
        QVERIFY(!session.isOpening());
        QVERIFY(!session.capture.isHoldingLive());
    }
};

QTEST_GUILESS_MAIN(TestCaptureOpening)
#include "tst_captureopening.moc"

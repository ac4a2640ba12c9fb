#include "capture/capture.h"
#include "capturingsplitter.h"
#include "core/apperror.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The worked example frame: 2A 61 00 08 01 02 23 14 81 07 AA 0D.
const QByteArray Frame = QByteArray::fromHex("2A610008010223148107AA0D");

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestCapture : public QObject
{
    Q_OBJECT

private slots:
    void saveToFileWritesTheFileForm()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"data.xml"_s);
        CapturingSplitter splitter;
        const qint64 time = 1'797'110'043'517; // 2026-12-12T21:14:03.517Z
        splitter.ProcessData(Frame, Direction::Rx, false, time);
        splitter.ProcessData("HELLO\r", Direction::Tx, false, time + 1000);
        splitter.ProcessData(QByteArray::fromHex("2a610008010223148107ab0d"), Direction::Rx, false,
                             Datagram::NoTime);
        splitter.ProcessData("pending", Direction::Tx, false);
        splitter.capture().SaveToFile(path);

        QCOMPARE(fileBytes(path),
                 QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<data>"
                            "<datagram direction=\"Rx\" data=\"2A610008010223148107AA0D\" "
                            "valid=\"True\" time=\"2026-12-12T21:14:03.517Z\"></datagram>"
                            "<datagram direction=\"Tx\" data=\"48454C4C4F0D\" "
                            "valid=\"True\" time=\"2026-12-12T21:14:04.517Z\"></datagram>"
                            "<datagram direction=\"Rx\" data=\"2A610008010223148107AB0D\" "
                            "valid=\"False\"></datagram></data>\r\n"));
    }

    // Saving writes what was captured since the last Clear() or Restart();
    // what comes after it is captured as before.
    void saveWritesOnlyWhatCameAfterClearOrRestart_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("clear") << false;
        QTest::newRow("restart") << true;
    }
    void saveWritesOnlyWhatCameAfterClearOrRestart()
    {
        QFETCH(bool, restart);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"data.xml"_s);
        CapturingSplitter splitter;
        splitter.ProcessData(Frame, Direction::Rx, false);
        if (restart)
            splitter.capture().Restart();
        else
            splitter.capture().Clear();
        splitter.capture().SaveToFile(path);
        QCOMPARE(fileBytes(path),
                 QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<data></data>\r\n"));

        splitter.ProcessData("HELLO\r", Direction::Tx, false, Datagram::NoTime);
        splitter.capture().SaveToFile(path);
        QCOMPARE(fileBytes(path), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<data>"
                                             "<datagram direction=\"Tx\" data=\"48454C4C4F0D\" "
                                             "valid=\"True\"></datagram></data>\r\n"));
    }

    void saveFailureThrowsAndKeepsTheOldFile()
    {
        QTemporaryDir dir;
        CapturingSplitter splitter;
        splitter.ProcessData(Frame, Direction::Rx, false);
        const TCapture &capture = splitter.capture();
        QVERIFY_THROWS_EXCEPTION(AppError,
                                 capture.SaveToFile(dir.filePath(u"no/such/dir/x.xml"_s)));

        // A folder that cannot take the temporary file leaves the old one.
        const QString path = dir.filePath(u"kept.xml"_s);
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        if (QFile(dir.filePath(u"probe"_s)).open(QIODevice::WriteOnly))
            QSKIP("running with rights that ignore folder permissions");
        QVERIFY_THROWS_EXCEPTION(AppError, capture.SaveToFile(path));
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(fileBytes(path), QByteArray("old"));
    }
};

QTEST_GUILESS_MAIN(TestCapture)
#include "tst_capture.moc"

/*
 * Tests the serial port class against a pseudo-terminal pair. The port opens its end by COM
 * number, while a Peer opens the other end, or the device itself, with plain system calls to check
 * bytes and terminal settings from outside. In some tests the port's read descriptor goes to a
 * reader thread, whose bytes and end reports collect under a mutex in TakenBytes for the test
 * thread to poll. Signal spies count open, close and data events, and open failures are checked
 * through the text of the thrown AppError.
 */
#include "core/apperror.h"
#include "link/ptypair.h"
#include "link/serialport.h"
#include "link/serialreader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using namespace Connection;

namespace {

// The peer end, read and written without the class under test.
class Peer
{
public:
    explicit Peer(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK))
    {}
    ~Peer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    [[nodiscard]] bool isOpen() const { return m_fd >= 0; }
    [[nodiscard]] int fd() const { return m_fd; }
    bool write(const QByteArray &data)
    {
        // A partial write counts as failure, since true needs the whole array written by one call.
        return ::write(m_fd, data.data(), data.size()) == data.size();
    }
    // Reads until count bytes came, for at most a few seconds.
    QByteArray read(qsizetype count)
    {
        QByteArray data;
        // Bytes that never come end the loop after 5000 ms; the caller then gets fewer bytes than
        // asked and its comparison fails rather than hanging.
        QDeadlineTimer deadline(5000);
        while (data.size() < count && !deadline.hasExpired()) {
            char buffer[512];
            // With O_NONBLOCK an empty terminal makes read() return -1 at once; qWait(5) then lets
            // the event loop run before polling again. One read can take up to 512 bytes, so the
            // result may hold more than count.
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n > 0)
                data.append(buffer, n);
            else
                QTest::qWait(5);
        }
        return data;
    }

private:
    int m_fd;
};

// What a reading thread took, for the test's thread to wait for.
class TakenBytes
{
public:
    // A reader of the open port that gives its bytes and its end to this.
    std::unique_ptr<TSerialReader> readerOf(TSerialPort &port, TSerialReader::MayRead mayRead)
    {
        // The lambdas capture this, so the TakenBytes must outlive the reader; the tests declare
        // the reader after it, so the reader is destroyed first.
        return std::make_unique<TSerialReader>(
            port.takeReadDescriptor(), [this](QByteArrayView bytes) { append(bytes); },
            [this] { end(); }, std::move(mayRead));
    }
    void append(QByteArrayView bytes)
    {
        // append and end run on the reader's thread while the test thread polls bytes() and
        // ends(), so every member takes the same mutex.
        const std::lock_guard lock(m_mutex);
        m_bytes.append(bytes);
    }
    void end()
    {
        const std::lock_guard lock(m_mutex);
        ++m_ends;
    }
    [[nodiscard]] QByteArray bytes() const
    {
        const std::lock_guard lock(m_mutex);
        // Returns a copy made under the lock, so the caller never sees the array while the reader
        // thread grows it.
        return m_bytes;
    }
    [[nodiscard]] int ends() const
    {
        const std::lock_guard lock(m_mutex);
        return m_ends;
    }

private:
    mutable std::mutex m_mutex;
    QByteArray m_bytes;
    int m_ends = 0;
};

// Gives the 256 byte values 0 to 255 in order, NUL and the terminal's control characters included,
// so any translation by the line discipline would change the comparison.
QByteArray allByteValues()
{
    QByteArray bytes;
    for (int value = 0; value < 256; ++value)
        bytes.append(char(value));
    return bytes;
}

} // namespace

class TestSerialPort : public QObject
{
    Q_OBJECT

private slots:
    // Settings from a connection node reach the device, and the summary
    // tells them. A pseudo-terminal keeps 8 data bits and no parity check
    // whatever it is told, so those show in the summary only.
    void settings_data()
    {
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<speed_t>("speed");
        // Only PARODD, CMSPAR and CSTOPB are compared. Even parity expects none of them, mark
        // expects PARODD with CMSPAR, space CMSPAR alone, and both 2 and 1.5 stop bits expect
        // CSTOPB because termios knows only one or two.
        QTest::addColumn<tcflag_t>("cflags"); // odd, mark/space and stop bits
        QTest::addColumn<bool>("rtsCts");
        QTest::addColumn<bool>("xonXoff");
        // Without attributes the port opens at 9600 baud, no parity, 8 data bits and 1 stop bit,
        // with neither hardware nor software flow control.
        QTest::newRow("defaults") << QByteArray() << "COM5: 9600,N,8,1" << speed_t(B9600)
                                  << tcflag_t(0) << false << false;
        QTest::newRow("even 7 2 rts")
            << QByteArray(R"(baudrate="115200" databits="7" )"
                          R"(parity="Sudá" stopbits="2" )"
                          R"(flowcontrol="Rts/Cts")")
            << "COM5: 115200,E,7,2" << speed_t(B115200) << tcflag_t(CSTOPB) << true << false;
        QTest::newRow("odd 5 1.5 xon")
            << QByteArray(R"(baudrate="1200" databits="5" parity="odd" stopbits="1,5" )"
                          R"(flowcontrol="Xon/Xoff")")
            << "COM5: 1200,O,5,1.5" << speed_t(B1200) << tcflag_t(PARODD | CSTOPB) << false << true;
        // Dtr/Dsr flow control sets neither CRTSCTS nor IXON, so both flags are expected false.
        QTest::newRow("mark dtr") << QByteArray(R"(parity="Značka" flowcontrol="Dtr/Dsr")")
                                  << "COM5: 9600,M,8,1" << speed_t(B9600)
                                  << tcflag_t(PARODD | CMSPAR) << false << false;
        QTest::newRow("space 6") << QByteArray(R"(parity="Mezera" databits="6")")
                                 << "COM5: 9600,S,6,1" << speed_t(B9600) << tcflag_t(CMSPAR)
                                 << false << false;
    }
    void settings()
    {
        QFETCH(QByteArray, attributes);
        QFETCH(QString, summary);
        QFETCH(speed_t, speed);
        QFETCH(tcflag_t, cflags);
        QFETCH(bool, rtsCts);
        QFETCH(bool, xonXoff);

        PtyPair pair;
        QVERIFY(pair.waitReady());
        // Opened before the port takes the device for itself.
        Peer device(pair.portDevice());
        QVERIFY(device.isOpen());

        pugi::xml_document document;
        // Port "5" in the node is what makes the summary start with "COM5".
        document.load_string(
            ("<connection type=\"serial\" port=\"5\" " + attributes + "/>").constData());
        TSerialPort port;
        ApplyConnectionToPort(port, Connection::ReadConnection(document.document_element()));
        QSignalSpy opened(&port, &TSerialPort::portOpened);
        port.open();
        // Compared with no wait, so portOpened must be emitted before open() returns, exactly
        // once.
        QCOMPARE(opened.size(), 1);
        QVERIFY(port.isOpen());
        QCOMPARE(port.summary(), summary);

        termios mode = {};
        // The peer descriptor refers to the same terminal as the port, so tcgetattr reads back the
        // mode the port set.
        QVERIFY(::tcgetattr(device.fd(), &mode) == 0);
        QCOMPARE(cfgetospeed(&mode), speed);
        QCOMPARE(mode.c_cflag & (PARODD | CMSPAR | CSTOPB), cflags);
        QCOMPARE(bool(mode.c_cflag & CRTSCTS), rtsCts);
        QCOMPARE(bool(mode.c_iflag & IXON), xonXoff);
    }

    // A rate outside the standard list opens as a custom rate.
    void customBaudRate()
    {
        PtyPair pair;
        QVERIFY(pair.waitReady());
        TSerialPort port;
        port.setComNumber(5);
        port.setBaudRate(14400);
        port.open();
        QVERIFY(port.isOpen());
        // 14400 has no B constant in termios; the test checks only that the port opens and tells
        // the rate in its summary.
        QCOMPARE(port.summary(), "COM5: 14400,N,8,1");
    }

    // Every byte value both ways; modem-line writes that a pseudo-terminal
    // refuses change nothing else.
    void dataBothWays()
    {
        PtyPair pair;
        QVERIFY(pair.waitReady());
        Peer peer(pair.peerLink());
        QVERIFY(peer.isOpen());
        TSerialPort port;
        port.setComNumber(5);
        QSignalSpy closed(&port, &TSerialPort::portClosed);
        port.open();

        // A pseudo-terminal refuses these modem-line requests; the port must stay open and report
        // both lines low.
        port.setRts(false);
        port.setDtr(false);
        QVERIFY(port.isOpen());
        QVERIFY(!port.rts());
        QVERIFY(!port.dtr());
        QVERIFY(!port.cts());
        QVERIFY(!port.dsr());

        const QByteArray bytes = allByteValues();
        QCOMPARE(port.write(bytes), bytes.size());
        QCOMPARE(peer.read(bytes.size()), bytes);

        // The spy is made before the peer writes, so no dataReceived can be missed.
        QSignalSpy received(&port, &TSerialPort::dataReceived);
        QVERIFY(peer.write(bytes));
        QByteArray got;
        // Data may come in several signals; each pass drains what the port holds, until all 256
        // bytes came or 5 s pass without a signal.
        while (got.size() < bytes.size() && received.wait(5000))
            got += port.readAll();
        QCOMPARE(got, bytes);
        QCOMPARE(closed.size(), 0);
    }

    // The other end of the pseudo-terminal goes away: the port closes once
    // and stays closed; it opens again when the device is back.
    void vanishingDevice()
    {
        auto pair = std::make_unique<PtyPair>();
        QVERIFY(pair->waitReady());
        TSerialPort port;
        port.setComNumber(5);
        port.open();
        // Made after open(), so the spy counts only closes caused by the device going away and by
        // the explicit close below.
        QSignalSpy closed(&port, &TSerialPort::portClosed);

        pair->stop();
        QVERIFY(closed.wait(5000));
        QVERIFY(!port.isOpen());
        // A further 300 ms with no signal shows the loss is reported once.
        QVERIFY(!closed.wait(300));
        QCOMPARE(closed.size(), 1);
        // A closed port refuses to write and returns -1.
        QCOMPARE(port.write("x"), -1);

        // The old pair is destroyed before the new one is made, so the two never exist at once.
        pair.reset();
        pair = std::make_unique<PtyPair>();
        QVERIFY(pair->waitReady());
        port.open();
        QVERIFY(port.isOpen());
        port.close();
        // The explicit close reports as well, making two closes in all.
        QCOMPARE(closed.size(), 2);
    }

    // A port read by a thread of the caller's: the port itself takes no
    // byte, the reader takes them all in order, none while it is held back,
    // and it reports the device's end once.
    void readByTheCaller()
    {
        auto pair = std::make_unique<PtyPair>();
        QVERIFY(pair->waitReady());
        Peer peer(pair->peerLink());
        QVERIFY(peer.isOpen());
        TSerialPort port;
        port.setComNumber(5);
        // Must be set before open(); the descriptor is then taken by the reader below instead of
        // read by the port.
        port.setReadsItself(true);
        port.open();
        QSignalSpy received(&port, &TSerialPort::dataReceived);
        QSignalSpy closed(&port, &TSerialPort::portClosed);
        TakenBytes taken;
        // Atomic because the reader thread calls the predicate while the test thread changes it.
        std::atomic<bool> mayRead = false;
        const auto reader = taken.readerOf(port, [&mayRead] { return mayRead.load(); });

        QByteArray bytes;
        // 16 copies of the 256 values make 4096 bytes, so order is checked over many reads.
        for (int i = 0; i < 16; ++i)
            bytes += allByteValues();
        QVERIFY(peer.write(bytes));
        QTest::qWait(300);
        // After 300 ms held back the reader must have taken nothing, though the bytes wait on the
        // line.
        QVERIFY(taken.bytes().isEmpty());

        mayRead = true;
        QTRY_COMPARE_WITH_TIMEOUT(taken.bytes().size(), bytes.size(), 5000);
        QCOMPARE(taken.bytes(), bytes);
        // Writing still goes through the port while the reader owns the reading side.
        QCOMPARE(port.write("x"), 1);
        QCOMPARE(peer.read(1), QByteArray("x"));

        pair->stop();
        QTRY_COMPARE_WITH_TIMEOUT(taken.ends(), 1, 5000);
        QTest::qWait(300);
        QCOMPARE(taken.ends(), 1);
        // With the reader in charge the port emits neither dataReceived nor portClosed, even when
        // the device ends.
        QCOMPARE(received.size(), 0);
        QCOMPARE(closed.size(), 0);
    }

    // A reader that waits for bytes, or is held back, ends at once when it
    // is told to, without reporting an end.
    void readerEndsWhenTold_data()
    {
        QTest::addColumn<bool>("mayRead");
        QTest::newRow("waiting for bytes") << true;
        QTest::newRow("held back") << false;
    }
    void readerEndsWhenTold()
    {
        QFETCH(bool, mayRead);
        PtyPair pair;
        QVERIFY(pair.waitReady());
        TSerialPort port;
        port.setComNumber(5);
        port.setReadsItself(true);
        port.open();
        TakenBytes taken;
        QElapsedTimer clock;
        {
            // The block ends right after the clock starts, so elapsed() measures only the reader's
            // destruction.
            const auto reader = taken.readerOf(port, [mayRead] { return mayRead; });
            QTest::qWait(100);
            clock.start();
        }
        // Destruction must return within 2000 ms, whether the reader waits for bytes or is held
        // back.
        QVERIFY(clock.elapsed() < 2000);
        QCOMPARE(taken.ends(), 0);
        QVERIFY(port.isOpen());
    }

    // A port that was never opened still emits portClosed on every close(), so two calls give two
    // signals.
    void closeAlwaysReports()
    {
        TSerialPort port;
        QSignalSpy closed(&port, &TSerialPort::portClosed);
        port.close();
        port.close();
        QCOMPARE(closed.size(), 2);
        QVERIFY(!port.isOpen());
    }

    // Failures name the port and the reason; no open event follows.
    void openFailures_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("dataBits");
        QTest::addColumn<int>("baudRate");
        QTest::addColumn<QStringList>("mentions");
        // COM150 has no device behind it, so the message names the port and says there is no
        // device.
        QTest::newRow("no mapping") << 150 << 8 << 9600 << QStringList{"COM150", "no device"};
        QTest::newRow("missing device")
            << 7 << 8 << 9600 << QStringList{"COM7", "/missing/tty", "No such file"};
        QTest::newRow("4 data bits") << 5 << 4 << 9600 << QStringList{"COM5", "4 data bits"};
        // A rate of 0 is refused with a message of its own.
        QTest::newRow("zero rate") << 5 << 8 << 0 << QStringList{"0 is no baud rate"};
    }
    void openFailures()
    {
        QFETCH(int, number);
        QFETCH(int, dataBits);
        QFETCH(int, baudRate);
        QFETCH(QStringList, mentions);

        PtyPair pair;
        QVERIFY(pair.waitReady());
        // A symbolic link named COM7 beside the pair's port link points at a path that does not
        // exist, so opening COM7 fails with the system's "No such file" reason.
        QVERIFY(QFile::link("/missing/tty", QFileInfo(pair.portLink()).dir().filePath("COM7")));
        TSerialPort port;
        port.setComNumber(number);
        port.setDataBits(dataBits);
        port.setBaudRate(baudRate);
        QSignalSpy opened(&port, &TSerialPort::portOpened);
        try {
            port.open();
            QFAIL("open() did not fail");
        } catch (const AppError &error) {
            for (const QString &mention : mentions)
                QVERIFY2(error.message().contains(mention), qPrintable(error.message()));
        }
        QVERIFY(!port.isOpen());
        // A failed open must emit no portOpened.
        QCOMPARE(opened.size(), 0);
    }

    // A device the user may not open: the reason names the owning group.
    void permissionDenied()
    {
        // Root ignores permission bits, so the open would succeed and the test has nothing to
        // check.
        if (::geteuid() == 0)
            QSKIP("root opens every device");
        PtyPair pair;
        QVERIFY(pair.waitReady());
        // Empty permissions leave the device with mode 0, so opening it as a normal user fails.
        QVERIFY(QFile::setPermissions(pair.portDevice(), QFile::Permissions()));
        TSerialPort port;
        port.setComNumber(5);
        try {
            port.open();
            QFAIL("open() did not fail");
        } catch (const AppError &error) {
            QVERIFY2(error.message().contains("Permission denied"), qPrintable(error.message()));
            const QString group = QFileInfo(pair.portDevice()).group();
            QVERIFY2(error.message().contains("member of the group \"" + group + "\""),
                     qPrintable(error.message()));
        }
    }
};

// Gives the test a QCoreApplication with no GUI; its event loop drives the signal spies and qWait
// calls.
QTEST_GUILESS_MAIN(TestSerialPort)
#include "tst_serialport.moc"

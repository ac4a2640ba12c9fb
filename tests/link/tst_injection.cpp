#include "link/injectioncommand.h"
#include "link/injectionserver.h"
#include "link/scopedenvironment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <vector>

#include <poll.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray frame(const QByteArray &message)
{
    QByteArray header(4, '\0');
    qToLittleEndian<quint32>(quint32(message.size()), header.data());
    return header + message;
}

QByteArray countOnly(quint32 count)
{
    QByteArray header(4, '\0');
    qToLittleEndian<quint32>(count, header.data());
    return header;
}

// Runs a blocking client call on a thread of its own while this thread's
// event loop serves the socket.
template <typename Call>
auto runBeside(Call call)
{
    decltype(call()) result{};
    QScopedPointer<QThread> thread(QThread::create([&] { result = call(); }));
    thread->start();
    // Polled rather than awaited as a signal: a call that ends before the
    // wait begins must count too.
    if (!QTest::qWaitFor([&] { return thread->isFinished(); }, 10000))
        qFatal("client call did not end");
    return result;
}

sockaddr_un socketAddress(const QString &path)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    return address;
}

// Leaves a socket file behind as a crashed program would: bound, never
// listening, not removed.
bool makeStaleSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = socketAddress(path);
    const bool bound =
        ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

bool isSocket(const QString &path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISSOCK(status.st_mode);
}

mode_t modeOf(const QString &path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode : 0;
}

// Connections made with bare descriptors, so that each costs the test one
// descriptor only; closed at the end.
struct RawClients
{
    std::vector<int> fds;

    ~RawClients() { closeAll(); }
    void closeAll()
    {
        for (const int fd : fds)
            ::close(fd);
        fds.clear();
    }
    // Connects up to count clients; stops early when no descriptor is left
    // or nobody listens. Serves this thread's events in between when asked.
    void connect(const QString &path, int count, bool serveEvents)
    {
        const sockaddr_un address = socketAddress(path);
        const QDeadlineTimer deadline(10000);
        while (int(fds.size()) < count && !deadline.hasExpired()) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0)
                return;
            if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
                fds.push_back(fd);
            else if (::close(fd) == 0 && errno != EAGAIN)
                return;
            if (serveEvents)
                QCoreApplication::processEvents();
        }
    }
    // The clients the server has not closed.
    int open() const
    {
        int count = 0;
        for (const int fd : fds) {
            char byte = 0;
            if (::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) < 0 && errno == EAGAIN)
                ++count;
        }
        return count;
    }
};

int openFiles()
{
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                   .size());
}

// Lowers the soft limit of open files while it lives.
class FileLimit
{
public:
    explicit FileLimit(int soft)
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = rlim_t(soft);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~FileLimit() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }

private:
    rlimit m_saved = {};
};

// Another user, for tests that only root can run.
constexpr uid_t OtherUser = 54321;

// A child process running as OtherUser; what it reports comes back through
// a pipe. The child may only make plain system calls.
class OtherUserProcess
{
public:
    template <typename Body>
    explicit OtherUserProcess(Body body)
    {
        int report[2];
        if (::pipe(report) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(report[0]);
            int result = -1;
            if (::setresgid(OtherUser, OtherUser, OtherUser) == 0 &&
                ::setresuid(OtherUser, OtherUser, OtherUser) == 0)
                result = body();
            [[maybe_unused]] const ssize_t written = ::write(report[1], &result, sizeof result);
            ::_exit(0);
        }
        ::close(report[1]);
        m_report = report[0];
    }
    ~OtherUserProcess()
    {
        if (m_report >= 0)
            ::close(m_report);
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
    }

    // The child's report, serving this thread's events while waiting; -1
    // when none came.
    int report()
    {
        pollfd ready = {m_report, POLLIN, 0};
        const QDeadlineTimer deadline(10000);
        while (::poll(&ready, 1, 5) == 0 && !deadline.hasExpired())
            QCoreApplication::processEvents();
        int result = -1;
        if ((ready.revents & POLLIN) == 0 || ::read(m_report, &result, sizeof result) <= 0)
            return -1;
        return result;
    }

private:
    pid_t m_pid = -1;
    int m_report = -1;
};

// In the child: the count of bytes that arrive on the connection within two
// seconds (0 when it is closed first, also with bytes of ours unread), -1 on
// failure.
int bytesArriving(int connection)
{
    pollfd readable = {connection, POLLIN, 0};
    if (::poll(&readable, 1, 2000) <= 0)
        return -1;
    char buffer[64];
    const ssize_t count = ::read(connection, buffer, sizeof buffer);
    return count < 0 && errno == ECONNRESET ? 0 : int(count);
}

} // namespace

class TestInjection : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    QString m_path;
    std::unique_ptr<TInjectionServer> m_server;
    QList<QByteArray> m_messages;

    // A raw client of the server on this thread.
    std::unique_ptr<QLocalSocket> connectClient()
    {
        auto client = std::make_unique<QLocalSocket>();
        client->connectToServer(m_path);
        if (!client->waitForConnected(5000))
            return nullptr;
        return client;
    }
    // Waits for count answers of four zero bytes.
    static bool waitAnswers(QLocalSocket &client, int count)
    {
        QSignalSpy readable(&client, &QLocalSocket::readyRead);
        while (client.bytesAvailable() < 4 * count) {
            if (!readable.wait(5000))
                return false;
        }
        return client.readAll() == QByteArray(4 * count, '\0');
    }

private slots:
    void init()
    {
        QVERIFY(m_folder.isValid());
        m_path = m_folder.filePath("inject.sock");
        m_messages.clear();
        m_server = std::make_unique<TInjectionServer>();
        m_server->onMessage = [this](QByteArrayView message) {
            m_messages << message.toByteArray();
        };
        QVERIFY(m_server->listen(m_path));
        QCOMPARE(m_server->path(), m_path);
    }
    void cleanup()
    {
        m_server.reset();
        QVERIFY(!QFile::exists(m_path));
    }

    // The runtime folder counts only when it is the user's own and closed to
    // others; without one the socket goes to a private folder in /tmp.
    void defaultPath()
    {
        {
            const ScopedEnvironment socket("TARVEL_INJECT_SOCKET", "/somewhere/else.sock");
            QCOMPARE(TInjectionServer::defaultPath(), "/somewhere/else.sock");
        }

        QTemporaryDir runtime;
        QVERIFY(QFile::setPermissions(runtime.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const ScopedEnvironment runtimeFolder("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        QCOMPARE(TInjectionServer::defaultPath(), runtime.path() + "/tarvel-terminal.sock");

        if (::geteuid() != 0)
            QSKIP("Only root can give a folder to another user.");
        // Neither the named folder nor the one Qt falls back to (in the
        // temporary folder) belongs to the user.
        QTemporaryDir temporary;
        const QString fallback = temporary.filePath(
            QStringLiteral("runtime-") + QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name));
        QVERIFY(QDir().mkdir(fallback));
        for (const QString &folder : {runtime.path(), fallback})
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), OtherUser, OtherUser), 0);
        const ScopedEnvironment temporaryFolder("TMPDIR", QFile::encodeName(temporary.path()));
        QCOMPARE(TInjectionServer::defaultPath(),
                 QStringLiteral("/tmp/tarvel-terminal-%1/tarvel-terminal.sock").arg(::geteuid()));
    }

    // A socket in a folder that others may write to could be taken by them
    // first: the folder must be the user's own and closed to others, and a
    // missing one is created so.
    void folderMustBePrivate_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("listens");
        QTest::newRow("missing") << "missing" << true;
        QTest::newRow("open to others") << "open" << false;
        QTest::newRow("symbolic link to a private folder") << "link" << false;
        QTest::newRow("of another user") << "foreign" << false;
    }
    void folderMustBePrivate()
    {
        QFETCH(QString, folder);
        QFETCH(bool, listens);
        QTemporaryDir parent;
        const QString path = parent.filePath("sub");
        const QByteArray name = QFile::encodeName(path);
        if (folder == u"open") {
            QCOMPARE(::mkdir(name.constData(), 0700), 0);
            QCOMPARE(::chmod(name.constData(), 0755), 0);
        } else if (folder == u"link") {
            QVERIFY(QDir(parent.path()).mkdir("real"));
            QVERIFY(QFile::link(parent.filePath("real"), path));
        } else if (folder == u"foreign") {
            if (::geteuid() != 0)
                QSKIP("Only root can give a folder to another user.");
            QCOMPARE(::mkdir(name.constData(), 0700), 0);
            QCOMPARE(::chown(name.constData(), OtherUser, OtherUser), 0);
        }

        TInjectionServer server;
        QCOMPARE(server.listen(path + "/inject.sock"), listens);
        QCOMPARE(isSocket(path + "/inject.sock"), listens);
        if (listens) {
            QVERIFY(server.errorString().isEmpty());
            QCOMPARE(modeOf(path), mode_t(S_IFDIR | 0700));
        } else {
            QVERIFY2(server.errorString().contains(path), qPrintable(server.errorString()));
        }
    }

    void onlyForTheUser()
    {
        struct stat status = {};
        QVERIFY(::stat(QFile::encodeName(m_path).constData(), &status) == 0);
        QVERIFY(S_ISSOCK(status.st_mode));
        QCOMPARE(status.st_mode & 07777, 0600u);
    }

    // Several messages in one write, an empty one among them, each answered.
    void messagesOnOneConnection()
    {
        auto client = connectClient();
        QVERIFY(client);
        const QByteArray binary("\x01\x00\x2A\x0D", 4);
        client->write(frame("\x01"
                            "AB") +
                      frame({}) + frame(binary) + frame(QByteArray("\0x", 2)));
        QVERIFY(waitAnswers(*client, 4));
        QCOMPARE(m_messages, QList<QByteArray>({"\x01"
                                                "AB",
                                                {},
                                                binary,
                                                QByteArray("\0x", 2)}));
    }

    // A message that arrives in pieces, the count too, is handed on whole.
    void splitWrites()
    {
        auto client = connectClient();
        QVERIFY(client);
        const QByteArray data = frame("\x01"
                                      "split message");
        for (char byte : data) {
            client->write(&byte, 1);
            QVERIFY(client->waitForBytesWritten(5000));
            QTest::qWait(1);
        }
        QVERIFY(waitAnswers(*client, 1));
        QCOMPARE(m_messages, QList<QByteArray>({"\x01"
                                                "split message"}));
    }

    // Truncated and oversized messages end their own connection only.
    void badMessages_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("clientLeaves"); // else the server closes
        QTest::newRow("truncated") << frame("\x01"
                                            "0123456789")
                                          .left(8)
                                   << true;
        QTest::newRow("count only") << countOnly(5) << true;
        QTest::newRow("oversized") << countOnly(TInjectionServer::MaximumMessageSize + 1) << false;
        QTest::newRow("huge") << countOnly(0xFFFFFFFFu) << false;
    }
    void badMessages()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, clientLeaves);
        auto bystander = connectClient();
        QVERIFY(bystander);
        bystander->write(frame("\x01"
                               "fi")); // half a message, finished below

        auto client = connectClient();
        QVERIFY(client);
        QSignalSpy ended(client.get(), &QLocalSocket::disconnected);
        client->write(data);
        QVERIFY(client->waitForBytesWritten(5000));
        if (clientLeaves)
            client->disconnectFromServer();
        else
            QVERIFY(ended.wait(5000));
        QVERIFY(!client->waitForReadyRead(100));
        QCOMPARE(client->bytesAvailable(), 0);

        bystander->write(frame(QByteArray("\0rst", 4)));
        QVERIFY(waitAnswers(*bystander, 2));
        QCOMPARE(m_messages, QList<QByteArray>({"\x01"
                                                "fi",
                                                QByteArray("\0rst", 4)}));
    }

    // The largest message allowed passes.
    void largestMessage()
    {
        const QByteArray big(int(TInjectionServer::MaximumMessageSize), 'x');
        QVERIFY(runBeside([&] { return InjectMessage(m_path, big, 10000); }));
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().size(), big.size());
    }

    // A second program does not take the socket of a running one.
    void secondInstance()
    {
        TInjectionServer second;
        QVERIFY(!second.listen(m_path));
        QVERIFY(!second.isListening());
        QVERIFY(second.errorString().contains("already listens"));
        QVERIFY(runBeside([&] {
            return InjectMessage(m_path, "\x01"
                                         "a");
        }));
        QCOMPARE(m_messages, QList<QByteArray>({"\x01"
                                                "a"}));
    }

    // A file left by a crash is replaced; a file that is no socket is not
    // touched.
    void leftoverFiles()
    {
        m_server.reset();
        QVERIFY(makeStaleSocket(m_path));
        TInjectionServer server;
        QVERIFY(server.listen(m_path));
        server.close();

        QFile plain(m_path);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("keep");
        plain.close();
        QVERIFY(!server.listen(m_path));
        QVERIFY(server.errorString().contains("no socket"));
        QVERIFY(plain.open(QIODevice::ReadOnly));
        QCOMPARE(plain.readAll(), "keep");
        QVERIFY(plain.remove());
    }

    // The bytes go to no socket file of another user...
    void injectRefusesSocketOfOtherUser()
    {
        if (::geteuid() != 0)
            QSKIP("Only root can give a socket file to another user.");
        QCOMPARE(::chown(QFile::encodeName(m_path).constData(), OtherUser, OtherUser), 0);
        QString whyNot;
        QVERIFY(!runBeside([&] {
            return InjectMessage(m_path,
                                 "\x01"
                                 "a",
                                 1000, &whyNot);
        }));
        QVERIFY2(whyNot.contains("belongs to user 54321"), qPrintable(whyNot));
        QVERIFY(m_messages.isEmpty());
    }

    // ... nor to a program of another user that listens on a socket file
    // that looks like ours.
    void injectRefusesListenerOfOtherUser()
    {
        if (::geteuid() != 0)
            QSKIP("Only root can run a program as another user.");
        QTemporaryDir folder;
        QCOMPARE(::chown(QFile::encodeName(folder.path()).constData(), OtherUser, OtherUser), 0);
        const QString path = folder.filePath("squat.sock");
        const sockaddr_un bound = socketAddress(folder.filePath("squat.tmp"));
        const sockaddr_un address = socketAddress(path);
        OtherUserProcess squatter([&] {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            // Bound and listening before the file appears under its name.
            if (::bind(fd, reinterpret_cast<const sockaddr *>(&bound), sizeof bound) != 0 ||
                ::listen(fd, 1) != 0 || ::rename(bound.sun_path, address.sun_path) != 0)
                return -1;
            pollfd caller = {fd, POLLIN, 0};
            if (::poll(&caller, 1, 5000) <= 0)
                return -1;
            return bytesArriving(::accept(fd, nullptr, nullptr));
        });
        QTRY_VERIFY(isSocket(path));
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 0, 0), 0);

        QString whyNot;
        QVERIFY(!InjectMessage(path, "\x01secret", 1000, &whyNot));
        QVERIFY2(whyNot.contains("user 54321"), qPrintable(whyNot));
        QCOMPARE(squatter.report(), 0);
    }

    // The server serves no program of another user.
    void serverRefusesClientOfOtherUser()
    {
        if (::geteuid() != 0)
            QSKIP("Only root can run a program as another user.");
        // Let the other user reach the socket, which the server would never do.
        QCOMPARE(::chmod(QFile::encodeName(m_folder.path()).constData(), 0711), 0);
        QCOMPARE(::chmod(QFile::encodeName(m_path).constData(), 0666), 0);
        const QByteArray message = frame("\x01intruder");
        const sockaddr_un address = socketAddress(m_path);
        OtherUserProcess intruder([&] {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
                ::write(fd, message.constData(), std::size_t(message.size())) != message.size())
                return -1;
            return bytesArriving(fd);
        });
        const int answered = intruder.report();
        QCOMPARE(::chmod(QFile::encodeName(m_folder.path()).constData(), 0700), 0);
        QCOMPARE(answered, 0);
        QVERIFY(m_messages.isEmpty());
    }

    // Clients beyond the limit are closed at once; the others are served,
    // and a place that comes free is taken again.
    void clientsBeyondTheLimitAreTurnedAway()
    {
        std::vector<std::unique_ptr<QLocalSocket>> clients;
        for (int i = 0; i < TInjectionServer::MaximumClients; ++i) {
            clients.push_back(connectClient());
            QVERIFY(clients.back());
            QCoreApplication::processEvents();
        }
        auto extra = connectClient();
        QVERIFY(extra);
        QSignalSpy turnedAway(extra.get(), &QLocalSocket::disconnected);
        QVERIFY(turnedAway.wait(5000));

        clients.back()->write(frame("\x01last"));
        QVERIFY(waitAnswers(*clients.back(), 1));
        clients.front()->disconnectFromServer();
        clients.front().reset();
        QTRY_VERIFY(runBeside([&] { return InjectMessage(m_path, "\x01new", 1000); }));
        QCOMPARE(m_messages.last(), "\x01new");
    }

    // A burst of more clients than the process has descriptors for leaves
    // the server listening.
    void burstOfClientsKeepsTheServer()
    {
        constexpr int Burst = 3 * TInjectionServer::MaximumClients;
        RawClients clients;
        {
            const FileLimit limit(openFiles() + Burst + TInjectionServer::MaximumClients + 16);
            clients.connect(m_path, Burst, true);
            QCOMPARE(int(clients.fds.size()), Burst);
            QTRY_COMPARE(clients.open(), TInjectionServer::MaximumClients);
            QVERIFY(m_server->isListening());
            QVERIFY(isSocket(m_path));
            clients.closeAll();
        }
        // The server takes the closings in from its event loop; until then
        // it may still be full.
        QTRY_VERIFY(runBeside([&] {
            return InjectMessage(m_path,
                                 "\x01"
                                 "after",
                                 1000);
        }));
    }

    // Whatever takes the socket away, the server listens again.
    void lostSocketIsRestored_data()
    {
        QTest::addColumn<bool>("descriptorsRunOut"); // else the file is removed
        QTest::newRow("socket file removed") << false;
        QTest::newRow("descriptors ran out") << true;
    }
    void lostSocketIsRestored()
    {
        QFETCH(bool, descriptorsRunOut);
        if (descriptorsRunOut) {
            RawClients clients;
            const FileLimit limit(openFiles() + 8);
            // Every descriptor taken before the server can accept.
            clients.connect(m_path, 100, false);
            QTRY_VERIFY(!m_server->isListening());
        } else {
            QVERIFY(QFile::remove(m_path));
        }
        QTRY_VERIFY_WITH_TIMEOUT(m_server->isListening() && isSocket(m_path), 5000);
        QVERIFY(runBeside([&] {
            return InjectMessage(m_path,
                                 "\x01"
                                 "back",
                                 5000);
        }));
        QCOMPARE(m_messages, QList<QByteArray>{"\x01"
                                               "back"});
    }

    // Stalled clients holding unfinished messages may not hold more bytes
    // together than the budget: the one holding the most is closed.
    void unfinishedMessagesKeepToTheBudget()
    {
        const qint64 part = TInjectionServer::PartialMessageBudget * 3 / 8;
        std::vector<std::unique_ptr<QLocalSocket>> clients;
        for (int i = 0; i < 3; ++i) {
            clients.push_back(connectClient());
            QVERIFY(clients.back());
            clients.back()->write(countOnly(TInjectionServer::MaximumMessageSize) +
                                  QByteArray(part, 'x'));
        }
        const auto closed = [&] {
            int count = 0;
            for (const auto &client : clients)
                count += client->state() != QLocalSocket::ConnectedState;
            return count;
        };
        const auto settled = [&] {
            for (const auto &client : clients) {
                if (client->state() == QLocalSocket::ConnectedState && client->bytesToWrite() > 0)
                    return false;
            }
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 10000);
        QCOMPARE(closed(), 1);
        QVERIFY(runBeside([&] { return InjectMessage(m_path, "\x01small", 5000); }));
    }

    void injectMessageWithoutServer()
    {
        m_server.reset();
        QVERIFY(!InjectMessage(m_path,
                               "\x01"
                               "a",
                               1000));
    }

    // The command line: direction and hex text become one message.
    void injectCommand_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("message"); // what the server receives
        QTest::newRow("rx") << QStringList{"rx", "2a610D"} << 0 << QByteArray("\x01\x2A\x61\x0D");
        QTest::newRow("TX") << QStringList{"TX", "00FF"} << 0 << QByteArray("\x00\x00\xFF", 3);
        QTest::newRow("no bytes") << QStringList{"rx"} << 0 << QByteArray("\x01");
        QTest::newRow("no direction") << QStringList{} << InjectUsageError << QByteArray();
        QTest::newRow("bad direction")
            << QStringList{"up", "00"} << InjectUsageError << QByteArray();
        QTest::newRow("bad hex") << QStringList{"tx", "G1"} << InjectUsageError << QByteArray();
        QTest::newRow("too many") << QStringList{"tx", "00", "11"} << InjectUsageError
                                  << QByteArray();
    }
    void injectCommand()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, message);
        qputenv("TARVEL_INJECT_SOCKET", QFile::encodeName(m_path));
        QCOMPARE(runBeside([&] { return RunInjectCommand(arguments); }), exitCode);
        QCOMPARE(m_messages, message.isNull() ? QList<QByteArray>() : QList<QByteArray>{message});
        qunsetenv("TARVEL_INJECT_SOCKET");
    }

    void injectCommandWithoutServer()
    {
        m_server.reset();
        qputenv("TARVEL_INJECT_SOCKET", QFile::encodeName(m_path));
        QCOMPARE(RunInjectCommand({"rx", "00"}), InjectNotAnswered);
        qunsetenv("TARVEL_INJECT_SOCKET");
    }
};

QTEST_GUILESS_MAIN(TestInjection)
#include "tst_injection.moc"

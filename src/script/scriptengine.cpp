/*
 * Runs a Lua script on a worker thread and feeds it datagrams from other threads. start() spawns
 * the thread, and runScript() builds a Lua object there: a fresh state with the standard
 * libraries, a `tarvel` table of C functions and an instruction-count hook. deliver() appends to a
 * mutex-guarded deque and signals a condition variable. nextDatagram() waits on that variable,
 * turns each entry into a Lua table and passes it to the registered handlers and, for expect(), to
 * a match test. Sends, log lines and the result are posted back to the engine's thread with
 * QMetaObject::invokeMethod. stop() sets atomics that the waits and the hook turn into an error
 * carrying the EndOfScript marker.
 */
#include "scriptengine.h"

#include "capture/datagrambatch.h"
#include "capture/datagramkind.h"
#include "core/bytenotation.h"
#include "core/frame97.h"

#include <QDateTime>
#include <QFile>
#include <QMetaObject>

#include <lua.hpp>

#include <chrono>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Used by tarvel.expect when it is given no second argument.
constexpr int DefaultExpectTimeoutMs = 1000;
// The hook that lets a stop end a loop without calls looks this often.
constexpr int HookInstructions = 10000;

// Raised to unwind the script when it exits or is stopped: no error.
char EndOfScript;

// The datagram as text: printable ASCII as it is, other bytes and "{" in
// the brace notation ("{0Dh}"), as the send line takes them back.
QByteArray datagramText(QByteArrayView bytes)
{
    QByteArray text;
    for (const char c : bytes) {
        const auto byte = quint8(c);
        // A byte outside 0x20 to 0x7E, or a "{", is written as two upper-case hex digits, so 0x0D
        // gives "{0Dh}" and "{" gives "{7Bh}". Escaping "{" keeps the notation unambiguous.
        if (byte >= 0x20 && byte < 0x7F && c != '{')
            text += c;
        else
            text += '{' + QByteArray::number(byte, 16).toUpper().rightJustified(2, '0') + "h}";
    }
    return text;
}

QByteArray luaBytes(lua_State *L, int index)
{
    std::size_t length = 0;
    // Raises a Lua error unless the argument is a string or a number, which Lua converts. The
    // explicit length keeps embedded zero bytes.
    const char *data = luaL_checklstring(L, index, &length);
    return QByteArray(data, qsizetype(length));
}

} // namespace

// The Lua state and the library, on the script's thread.
class TScriptEngine::Lua
{
public:
    // The pointer stored in the registry is how the static C functions find this object again
    // through of().
    explicit Lua(TScriptEngine &engine) : m_engine(engine), L(luaL_newstate())
    {
        luaL_openlibs(L);
        // The hook fires after every HookInstructions VM instructions, so a busy loop that never
        // calls into tarvel still notices a stop.
        lua_sethook(L, &Lua::hook, LUA_MASKCOUNT, HookInstructions);
        lua_pushlightuserdata(L, this);
        lua_setfield(L, LUA_REGISTRYINDEX, "tarvel.engine");
        registerLibrary();
    }
    ~Lua() { lua_close(L); }
    Lua(const Lua &) = delete;
    Lua &operator=(const Lua &) = delete;

    // Runs the file; returns the exit code and the error, if any.
    std::pair<int, QString> run(const QString &fileName, const QStringList &arguments)
    {
        // The arguments become the 1-based global table `arg`, as in the standalone Lua
        // interpreter.
        lua_newtable(L);
        for (qsizetype i = 0; i < arguments.size(); ++i) {
            lua_pushstring(L, arguments[i].toUtf8().constData());
            lua_rawseti(L, -2, lua_Integer(i + 1));
        }
        lua_setglobal(L, "arg");
        // A syntax or file error leaves its message on the stack and gives ErrorExitCode.
        if (luaL_loadfile(L, QFile::encodeName(fileName).constData()) != LUA_OK)
            return {ErrorExitCode, QString::fromUtf8(lua_tostring(L, -1))};
        if (lua_pcall(L, 0, 0, 0) == LUA_OK)
            return {0, {}};
        // An exit or a stop raises the address of EndOfScript as a light userdata, so a pointer
        // comparison tells it from a real error.
        if (lua_touserdata(L, -1) == &EndOfScript)
            return {m_exitCode, {}};
        // lua_tostring gives null when the error value is neither a string nor a number, for
        // example error({}).
        const char *message = lua_tostring(L, -1);
        return {ErrorExitCode, message ? QString::fromUtf8(message)
                                       : QStringLiteral("error object is not a string")};
    }

private:
    // Both members are registry references from luaL_ref. They keep the match table and the
    // function alive for the life of the state.
    struct Handler
    {
        int match;
        int function;
    };

    static Lua &of(lua_State *L)
    {
        lua_getfield(L, LUA_REGISTRYINDEX, "tarvel.engine");
        auto *lua = static_cast<Lua *>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        return *lua;
    }

    // lua_error does not return. The exit code is saved first so that run() can return it once
    // pcall catches the marker.
    [[noreturn]] void end(int exitCode)
    {
        m_exitCode = exitCode;
        lua_pushlightuserdata(L, &EndOfScript);
        lua_error(L);
        Q_UNREACHABLE();
    }

    void endIfStopping()
    {
        // stop() stores the code before setting the flag, so a stop seen here carries its code.
        if (m_engine.m_stopping.load())
            end(m_engine.m_stopCode.load());
    }

    static void hook(lua_State *L, lua_Debug *) { of(L).endIfStopping(); }

    void registerLibrary()
    {
        // luaL_newlib needs the closing null pair to find the end of the array.
        static const luaL_Reg functions[] = {{"send", &Lua::send},
                                             {"sendline", &Lua::sendline},
                                             {"sendbytes", &Lua::sendbytes},
                                             {"frame", &Lua::frame},
                                             {"bytes", &Lua::bytes},
                                             {"expect", &Lua::expect},
                                             {"on", &Lua::on},
                                             {"run", &Lua::runFor},
                                             {"stop", &Lua::stopRun},
                                             {"sleep", &Lua::sleep},
                                             {"now", &Lua::now},
                                             {"log", &Lua::log},
                                             {"exit", &Lua::exit},
                                             {nullptr, nullptr}};
        luaL_newlib(L, functions);
        lua_setglobal(L, "tarvel");
        // A script's os.exit ends the script, never the program.
        lua_getglobal(L, "os");
        lua_pushcfunction(L, &Lua::exit);
        lua_setfield(L, -2, "exit");
        lua_pop(L, 1);
    }

    void requestSend(const QByteArray &bytes)
    {
        TScriptEngine *engine = &m_engine;
        // The signal is emitted from a lambda queued to the engine's own thread, not from the
        // script thread. The bytes are captured by value for that trip.
        QMetaObject::invokeMethod(engine, [engine, bytes] { emit engine->sendRequested(bytes); });
    }

    static int send(lua_State *L)
    {
        of(L).requestSend(TextToBytes(QString::fromUtf8(luaBytes(L, 1))));
        return 0;
    }

    static int sendline(lua_State *L)
    {
        // Like send, but with a carriage return (0x0D) appended after the conversion.
        of(L).requestSend(TextToBytes(QString::fromUtf8(luaBytes(L, 1))) + '\r');
        return 0;
    }

    static int sendbytes(lua_State *L)
    {
        of(L).requestSend(luaBytes(L, 1));
        return 0;
    }

    static int bytes(lua_State *L)
    {
        const QByteArray result = TextToBytes(QString::fromUtf8(luaBytes(L, 1)));
        lua_pushlstring(L, result.constData(), std::size_t(result.size()));
        return 1;
    }

    // Reads field `name` of the table in argument 1. A missing field raises an error if required,
    // else gives 0. A non-integer, or a value outside 0 to 255 such as 300, raises an error.
    static quint8 byteField(lua_State *L, const char *name, bool required)
    {
        lua_getfield(L, 1, name);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            if (required)
                luaL_error(L, "tarvel.frame: '%s' is missing", name);
            return 0;
        }
        const lua_Integer value = luaL_checkinteger(L, -1);
        lua_pop(L, 1);
        if (value < 0 || value > 255)
            luaL_error(L, "tarvel.frame: '%s' is not a byte", name);
        return quint8(value);
    }

    // A format-97 frame with LEN and SUM computed; without `inst` and data,
    // an 8-byte frame.
    static int frame(lua_State *L)
    {
        luaL_checktype(L, 1, LUA_TTABLE);
        QByteArray body;
        body += char(byteField(L, "adr", true));
        body += char(byteField(L, "sig", true));
        lua_getfield(L, 1, "inst");
        const bool hasInst = !lua_isnil(L, -1);
        lua_pop(L, 1);
        // The presence check lets an absent inst leave the byte out entirely, rather than writing
        // the 0 that byteField would return.
        if (hasInst)
            body += char(byteField(L, "inst", false));
        lua_getfield(L, 1, "data");
        if (!lua_isnil(L, -1))
            body += luaBytes(L, -1);
        lua_pop(L, 1);
        // LEN counts the body plus the trailer but not the header.
        const int length = int(body.size()) + Frame97::TrailerLength;
        if (length > Frame97::MaximumLength)
            return luaL_error(L, "tarvel.frame: the data is too long");
        QByteArray f;
        f += Frame97::Prefix;
        f += char(Frame97::Format);
        // LEN goes high byte first, so 300 is written as 0x01 0x2C.
        f += char(length >> 8);
        f += char(length);
        f += body;
        // The checksum covers everything appended so far, from the prefix through the body, so it
        // must come after the body and before the carriage return.
        f += char(FrameChecksum(f));
        f += char(Frame97::CarriageReturn);
        lua_pushlstring(L, f.constData(), std::size_t(f.size()));
        return 1;
    }

    static int now(lua_State *L)
    {
        // Wall-clock milliseconds since the epoch. Deadlines use the steady clock instead.
        lua_pushinteger(L, lua_Integer(QDateTime::currentMSecsSinceEpoch()));
        return 1;
    }

    static int log(lua_State *L)
    {
        QStringList parts;
        // Each string is pushed on top of the arguments.
        const int count = lua_gettop(L);
        // luaL_tolstring honours __tostring and renders nil and booleans as words. The pushed
        // copies are discarded when the function returns.
        for (int i = 1; i <= count; ++i)
            parts << QString::fromUtf8(luaL_tolstring(L, i, nullptr));
        TScriptEngine *engine = &of(L).m_engine;
        const QString line = parts.join(u'\t');
        QMetaObject::invokeMethod(engine, [engine, line] { emit engine->output(line); });
        return 0;
    }

    static int exit(lua_State *L)
    {
        // With no argument the code is 0. An out-of-range code raises an ordinary error, so the
        // script ends with ErrorExitCode.
        const lua_Integer code = luaL_optinteger(L, 1, 0);
        if (code < 0 || code > 255)
            return luaL_error(L, "tarvel.exit: the code must be 0 to 255");
        of(L).end(int(code));
    }

    static int on(lua_State *L)
    {
        // Registrations stay until the state is closed. Each datagram is offered to the handlers
        // in the order they were registered.
        luaL_checktype(L, 1, LUA_TTABLE);
        luaL_checktype(L, 2, LUA_TFUNCTION);
        lua_pushvalue(L, 1);
        const int match = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_pushvalue(L, 2);
        const int function = luaL_ref(L, LUA_REGISTRYINDEX);
        of(L).m_handlers.push_back({match, function});
        return 0;
    }

    static int stopRun(lua_State *L)
    {
        // Only a stoppable wait, that is tarvel.run, reads this flag. Called from a handler, it
        // makes run return once the current datagram's handlers finish.
        of(L).m_runStopped = true;
        return 0;
    }

    static int expect(lua_State *L)
    {
        luaL_checktype(L, 1, LUA_TTABLE);
        const auto timeout =
            std::chrono::milliseconds(luaL_optinteger(L, 2, DefaultExpectTimeoutMs));
        Lua &lua = of(L);
        const Clock::time_point deadline = Clock::now() + timeout;
        for (;;) {
            // Datagrams that do not match are consumed and popped, so a later expect never sees
            // them. On timeout the result is nil.
            std::optional<Queued> next = lua.nextDatagram(deadline);
            if (!next) {
                lua_pushnil(L);
                return 1;
            }
            lua.pushDatagram(*next);
            // Handlers run before the match test, so they see every datagram, including the one
            // expect returns.
            lua.runHandlers(lua_gettop(L));
            if (lua.matches(1, lua_gettop(L)))
                return 1;
            lua_pop(L, 1);
        }
    }

    // Waits, running handlers, until the deadline; `stoppable` by
    // tarvel.stop().
    void wait(std::optional<Clock::time_point> deadline, bool stoppable)
    {
        for (;;) {
            if (stoppable && m_runStopped) {
                // Cleared so that the next run is not ended at once. A stop made during sleep
                // stays set until a run reads it.
                m_runStopped = false;
                return;
            }
            std::optional<Queued> next = nextDatagram(deadline);
            if (!next) {
                // Without a deadline, nextDatagram gives up after 100 ms; looping again rechecks
                // the stop flag. A deadline that has already passed still drains what is queued,
                // because the wait returns at once while the queue is non-empty.
                if (!deadline || Clock::now() < *deadline)
                    continue;
                return;
            }
            pushDatagram(*next);
            runHandlers(lua_gettop(L));
            lua_pop(L, 1);
        }
    }

    static int runFor(lua_State *L)
    {
        std::optional<Clock::time_point> deadline;
        // Without an argument there is no deadline, and only tarvel.stop() or a stop of the engine
        // ends the run.
        if (!lua_isnoneornil(L, 1))
            deadline = Clock::now() + std::chrono::milliseconds(luaL_checkinteger(L, 1));
        of(L).wait(deadline, true);
        return 0;
    }

    static int sleep(lua_State *L)
    {
        // Handlers keep running during a sleep, but tarvel.stop() does not cut it short.
        of(L).wait(Clock::now() + std::chrono::milliseconds(luaL_checkinteger(L, 1)), false);
        return 0;
    }

    // The next datagram of the queue, waiting for one until the deadline
    // (none: a tenth of a second, so that a run without one looks at its
    // stop now and then). Ends the script when it is stopped; raises an
    // error once datagrams were dropped.
    std::optional<Queued> nextDatagram(std::optional<Clock::time_point> deadline)
    {
        std::unique_lock lock(m_engine.m_mutex);
        const Clock::time_point until =
            deadline.value_or(Clock::now() + std::chrono::milliseconds(100));
        // The predicate guards against spurious wakeups. It also wakes on a stop or on drops, not
        // only on new data.
        m_engine.m_arrived.wait_until(lock, until, [this] {
            return !m_engine.m_queue.empty() || m_engine.m_stopping.load() ||
                   m_engine.m_dropped > 0;
        });
        if (m_engine.m_stopping.load()) {
            // The lock is released by hand before raising, because a Lua error can leave this
            // frame without running destructors.
            lock.unlock();
            end(m_engine.m_stopCode.load());
        }
        if (m_engine.m_dropped > 0) {
            // Resetting the count reports each run of drops once. A stop is checked first and
            // takes precedence.
            const quint64 dropped = std::exchange(m_engine.m_dropped, 0);
            lock.unlock();
            luaL_error(L, "%llu datagrams were dropped: the script's queue was full",
                       static_cast<unsigned long long>(dropped));
        }
        if (m_engine.m_queue.empty())
            return std::nullopt;
        Queued next = std::move(m_engine.m_queue.front());
        m_engine.m_queue.pop_front();
        return next;
    }

    void pushDatagram(const Queued &datagram)
    {
        lua_newtable(L);
        lua_pushstring(L, datagram.direction == Direction::Rx ? "rx" : "tx");
        lua_setfield(L, -2, "dir");
        lua_pushlstring(L, datagram.bytes.constData(), std::size_t(datagram.bytes.size()));
        lua_setfield(L, -2, "bytes");
        lua_pushboolean(L, datagram.valid);
        lua_setfield(L, -2, "valid");
        // Without a timestamp the `time` field is absent and reads as nil in the script.
        if (datagram.time != Datagram::NoTime) {
            lua_pushinteger(L, lua_Integer(datagram.time));
            lua_setfield(L, -2, "time");
        }
        const DatagramKind kind = KindOf(datagram.bytes);
        lua_pushstring(L, kind == DatagramKind::Frame         ? "frame"
                          : kind == DatagramKind::Thermometer ? "thermometer"
                                                              : "line");
        lua_setfield(L, -2, "kind");
        if (kind == DatagramKind::Frame) {
            const FrameFields fields = FieldsOf(datagram.bytes);
            for (const auto &[value, name] :
                 {std::pair{fields.adr, "adr"}, std::pair{fields.sig, "sig"},
                  std::pair{fields.inst, "inst"}}) {
                if (value) {
                    lua_pushinteger(L, *value);
                    lua_setfield(L, -2, name);
                }
            }
            // The data field is the bytes between the header and the trailer. It is left out when
            // the datagram is too short to hold both.
            const qsizetype dataLength =
                datagram.bytes.size() - Frame97::DataOffset - Frame97::TrailerLength;
            if (dataLength >= 0) {
                lua_pushlstring(L, datagram.bytes.constData() + Frame97::DataOffset,
                                std::size_t(dataLength));
                lua_setfield(L, -2, "data");
            }
        }
        if (datagram.direction == Direction::Rx) {
            // Only received datagrams get `temperature`, and only when ThermometerValue yields
            // one.
            if (const std::optional<double> value = ThermometerValue(datagram.bytes)) {
                lua_pushnumber(L, *value);
                lua_setfield(L, -2, "temperature");
            }
        }
        const QByteArray text = datagramText(datagram.bytes);
        lua_pushlstring(L, text.constData(), std::size_t(text.size()));
        lua_setfield(L, -2, "text");
    }

    // Whether the datagram table at `datagram` holds every field the match
    // table at `match` gives.
    bool matches(int match, int datagram)
    {
        lua_getfield(L, match, "dir");
        // A match table without `dir` matches only received datagrams. "any" matches both
        // directions.
        const QByteArray dir = lua_isnil(L, -1) ? QByteArray("rx") : luaBytes(L, -1);
        lua_pop(L, 1);
        lua_getfield(L, datagram, "dir");
        const QByteArray actualDir = luaBytes(L, -1);
        lua_pop(L, 1);
        if (dir != "any" && dir != actualDir)
            return false;
        for (const char *field : {"adr", "sig", "inst", "valid", "kind"}) {
            lua_getfield(L, match, field);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                continue;
            }
            lua_getfield(L, datagram, field);
            // Uses Lua equality, so a field the datagram lacks (nil) never equals a given value.
            const bool equal = lua_compare(L, -1, -2, LUA_OPEQ) != 0;
            lua_pop(L, 2);
            if (!equal)
                return false;
        }
        lua_getfield(L, datagram, "bytes");
        const QByteArray bytes = luaBytes(L, -1);
        lua_pop(L, 1);
        lua_getfield(L, match, "contains");
        // `contains` is a plain substring search on the raw bytes, not on the text form.
        const bool containsOk = lua_isnil(L, -1) || bytes.contains(luaBytes(L, -1));
        lua_pop(L, 1);
        if (!containsOk)
            return false;
        lua_getfield(L, match, "pattern");
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            return true;
        }
        // string.find(text, pattern) on the datagram's text.
        const int pattern = lua_gettop(L);
        lua_getglobal(L, "string");
        lua_getfield(L, -1, "find");
        lua_getfield(L, datagram, "text");
        lua_pushvalue(L, pattern);
        // Unprotected: a malformed pattern raises an error that ends the script. The three pops
        // remove the result, the string table and the pattern.
        lua_call(L, 2, 1);
        const bool found = !lua_isnil(L, -1);
        lua_pop(L, 3);
        return found;
    }

    void runHandlers(int datagram)
    {
        // A handler may register another: it runs from the next datagram.
        const std::vector<Handler> handlers = m_handlers;
        for (const Handler &handler : handlers) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, handler.match);
            // The match table is pushed so that matches() gets an absolute stack index.
            const bool wanted = matches(lua_gettop(L), datagram);
            lua_pop(L, 1);
            if (!wanted)
                continue;
            lua_rawgeti(L, LUA_REGISTRYINDEX, handler.function);
            lua_pushvalue(L, datagram);
            // An error in a handler propagates through expect or wait up to run()'s pcall and ends
            // the script.
            lua_call(L, 1, 0);
        }
    }

    TScriptEngine &m_engine;
    lua_State *L;
    std::vector<Handler> m_handlers;
    bool m_runStopped = false;
    int m_exitCode = 0;
};

TScriptEngine::TScriptEngine(QObject *parent) : QObject(parent) {}

TScriptEngine::~TScriptEngine()
{
    stop();
    join();
}

void TScriptEngine::join()
{
    // Also reached from the lambda posted at the end of runScript, on the engine's thread, after
    // the thread has finished its work.
    if (m_thread && m_thread->joinable())
        m_thread->join();
    m_thread.reset();
}

void TScriptEngine::start(const QString &fileName, const QStringList &arguments)
{
    // The earlier script is stopped and joined before the queue is cleared, so no old thread still
    // reads it.
    stop();
    join();
    {
        const std::lock_guard lock(m_mutex);
        m_queue.clear();
        m_dropped = 0;
    }
    m_stopping = false;
    // Set before the thread starts so that deliver() queues from this point on.
    m_running = true;
    m_thread = std::make_unique<std::thread>(
        [this, fileName, arguments] { runScript(fileName, arguments); });
}

void TScriptEngine::runScript(QString fileName, QStringList arguments)
{
    std::pair<int, QString> result;
    {
        // Scoped so that the Lua state is closed before the engine is marked as not running.
        Lua lua(*this);
        result = lua.run(fileName, arguments);
    }
    // From here deliver() ignores datagrams, and a stop() does nothing, so finished() follows only
    // once.
    m_running = false;
    QMetaObject::invokeMethod(this, [this, result] {
        join();
        emit finished(result.first, result.second);
    });
}

void TScriptEngine::stop(int exitCode)
{
    // Does nothing when no script runs, so no finished() is produced by a stop alone.
    if (!m_running.load())
        return;
    m_stopCode = exitCode;
    m_stopping = true;
    // Notifying under the lock keeps a waiter that is between its predicate check and sleeping
    // from missing the wake-up.
    const std::lock_guard lock(m_mutex);
    m_arrived.notify_all();
}

void TScriptEngine::deliver(const DatagramBatch &batch)
{
    for (const Datagram &datagram : batch)
        deliver(datagram);
}

void TScriptEngine::deliver(const Datagram &datagram)
{
    if (!m_running.load())
        return;
    const std::lock_guard lock(m_mutex);
    // A full queue counts the datagram as dropped. The script's next wait raises the drop error.
    if (m_queue.size() >= MaximumQueued) {
        ++m_dropped;
    } else {
        m_queue.push_back(
            {datagram.data.toByteArray(), datagram.direction, datagram.valid, datagram.time});
    }
    // Notified even after a drop, so a waiting script wakes up to report it.
    m_arrived.notify_one();
}

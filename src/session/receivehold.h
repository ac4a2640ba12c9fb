#pragma once

class TTerminalSession;

// Keeps received bytes and injected messages away from the session's
// splitter for as long as it lives, as while a capture file is opened: what
// comes meanwhile waits and is handed over, in the order it came, when the
// last hold ends. Holds may nest.
class TReceiveHold
{
public:
    explicit TReceiveHold(TTerminalSession &session);
    ~TReceiveHold();
    TReceiveHold(const TReceiveHold &) = delete;
    TReceiveHold &operator=(const TReceiveHold &) = delete;

private:
    TTerminalSession &m_session;
};

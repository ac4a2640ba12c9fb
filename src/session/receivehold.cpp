/*
 * Holds received traffic in the session for exactly this object's lifetime.
 */
#include "receivehold.h"

#include "terminalsession.h"

TReceiveHold::TReceiveHold(TTerminalSession &session) : m_session(session)
{
    m_session.holdReceived();
}

TReceiveHold::~TReceiveHold()
{
    m_session.releaseReceived();
}

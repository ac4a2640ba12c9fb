#pragma once

#include <QAbstractSocket>

// Socket error numbers as the text "TCP Windows Socket Error %d" shows them:
// the numbers users know from other terminals.
enum SocketErrorNumber : int
{
    WsaInvalidArgument = 10022,     // WSAEINVAL
    WsaWouldBlock = 10035,          // WSAEWOULDBLOCK
    WsaAccessDenied = 10013,        // WSAEACCES
    WsaNotSupported = 10045,        // WSAEOPNOTSUPP
    WsaAddressInUse = 10048,        // WSAEADDRINUSE
    WsaAddressNotAvailable = 10049, // WSAEADDRNOTAVAIL
    WsaNetworkDown = 10050,         // WSAENETDOWN
    WsaNetworkUnreachable = 10051,  // WSAENETUNREACH
    WsaConnectionAborted = 10053,   // WSAECONNABORTED
    WsaConnectionReset = 10054,     // WSAECONNRESET
    WsaNoBuffers = 10055,           // WSAENOBUFS
    WsaTimedOut = 10060,            // WSAETIMEDOUT
    WsaConnectionRefused = 10061,   // WSAECONNREFUSED
    WsaHostUnreachable = 10065,     // WSAEHOSTUNREACH
};

// The socket error number for an error of the socket; the text tells apart
// the system errors the socket reports as one NetworkError.
[[nodiscard]] int SocketErrorCode(QAbstractSocket::SocketError error, const QString &errorString);

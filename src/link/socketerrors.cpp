/*
 * Translates a Qt socket error kind into the socket error number the link reports, and falls back
 * on the error's text where the kind alone covers several system errors.
 */
#include "socketerrors.h"

int SocketErrorCode(QAbstractSocket::SocketError error, const QString &errorString)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return WsaConnectionRefused;
    case QAbstractSocket::RemoteHostClosedError:
        return WsaConnectionReset;
    case QAbstractSocket::HostNotFoundError:
        return WsaHostUnreachable;
    case QAbstractSocket::SocketAccessError:
        return WsaAccessDenied;
    case QAbstractSocket::SocketResourceError:
        return WsaNoBuffers;
    case QAbstractSocket::SocketTimeoutError:
        return WsaTimedOut;
    case QAbstractSocket::AddressInUseError:
        return WsaAddressInUse;
    case QAbstractSocket::SocketAddressNotAvailableError:
        return WsaAddressNotAvailable;
    case QAbstractSocket::UnsupportedSocketOperationError:
        return WsaNotSupported;
    case QAbstractSocket::OperationError:
        return WsaInvalidArgument;
    case QAbstractSocket::TemporaryError:
        return WsaWouldBlock;
    // The phrases are tried in order and the first match wins, case ignored: "Connection reset by
    // peer" gives 10054, and a text holding both "timed out" and "reset" gives 10060.
    case QAbstractSocket::NetworkError:
        // One kind for many system errors; its text names the error.
        if (errorString.contains(QStringLiteral("host unreachable"), Qt::CaseInsensitive))
            return WsaHostUnreachable;
        if (errorString.contains(QStringLiteral("timed out"), Qt::CaseInsensitive))
            return WsaTimedOut;
        if (errorString.contains(QStringLiteral("reset"), Qt::CaseInsensitive))
            return WsaConnectionReset;
        if (errorString.contains(QStringLiteral("refused"), Qt::CaseInsensitive))
            return WsaConnectionRefused;
        if (errorString.contains(QStringLiteral("broken pipe"), Qt::CaseInsensitive) ||
            errorString.contains(QStringLiteral("aborted"), Qt::CaseInsensitive))
            return WsaConnectionAborted;
        if (errorString.contains(QStringLiteral("network is down"), Qt::CaseInsensitive))
            return WsaNetworkDown;
        // A network error whose text matches none of the phrases, including an empty text, gives
        // 10051.
        return WsaNetworkUnreachable;
    // Any kind not listed above, such as an unknown error, gives 10050.
    default:
        return WsaNetworkDown;
    }
}

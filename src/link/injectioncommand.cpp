/*
 * Turns the words after --inject into one injection message, a direction byte followed by the
 * decoded hex bytes, and sends it to the running program's socket. Each failure is printed to
 * stderr and mapped to its exit code.
 */
#include "injectioncommand.h"

#include "core/apperror.h"
#include "core/byteformat.h"
#include "injectionserver.h"

#include <cstdio>

namespace {

void printError(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

int usage(const QString &reason)
{
    printError(reason);
    printError(QStringLiteral("Usage: tarvel-terminal --inject rx|tx [HEX]"));
    return InjectUsageError;
}

} // namespace

int RunInjectCommand(const QStringList &arguments)
{
    // The direction word may stand alone; that sends a message holding only the direction byte.
    if (arguments.isEmpty() || arguments.size() > 2)
        return usage(QStringLiteral("--inject takes a direction and hex text."));

    // The first byte selects the direction: 1 received, 0 sent.
    QByteArray message;
    // Lowercased first, so "RX" or "Tx" are accepted as well.
    const QString direction = arguments.at(0).toLower();
    if (direction == u"rx")
        message.append(char(1));
    else if (direction == u"tx")
        message.append(char(0));
    else
        return usage(QStringLiteral("'%1' is no direction: use rx or tx.").arg(arguments.at(0)));

    if (arguments.size() == 2) {
        try {
            message.append(HexToBytes(QStringView(arguments.at(1))));
        } catch (const AppError &error) {
            return usage(
                QStringLiteral("Bad hex text '%1': %2").arg(arguments.at(1), error.message()));
        }
    }

    QString whyNot;
    // One 5000 ms deadline covers the writing and the wait for the answer.
    if (!InjectMessage(TInjectionServer::defaultPath(), message, 5000, &whyNot)) {
        printError(whyNot);
        return InjectNotAnswered;
    }
    return 0;
}

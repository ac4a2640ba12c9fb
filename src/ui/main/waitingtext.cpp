/*
 * Turns a PendingWait into the receive-buffer text: each kind picks its message, a frame wait
 * fills in its length, and Nothing gives an empty string.
 */
#include "waitingtext.h"

#include "ui/lang/languagelocale.h"
#include "ui/lang/messagekeys.h"

QString WaitingText(const PendingWait &waiting)
{
    using Kind = PendingWait::Kind;
    switch (waiting.kind) {
    case Kind::Nothing:
        break;
    case Kind::MoreBytes:
        return GetText(Messages::WaitMoreBytes);
    case Kind::EndOfLine:
        return GetText(Messages::WaitEndOfLine);
    case Kind::Frame:
        // Every "%s" in the message becomes the frame length as formatted by LanguageLocale.
        return GetText(Messages::WaitFrame)
            .replace(QStringLiteral("%s"), LanguageLocale().toString(waiting.frameLength));
    case Kind::NoRule:
        return GetText(Messages::WaitNoRule);
    }
    return {};
}

/*
 * Builds the startup warning text from the config-in-use message, with %s replaced by the file's
 * absolute path, and the injection server's error when injection failed. The parts are joined by
 * blank lines, and the text is empty when neither applies.
 */
#include "startupwarning.h"

#include "link/injectionserver.h"
#include "session/terminalsession.h"
#include "ui/lang/messagekeys.h"

#include <QStringList>

QString StartupWarning(const TTerminalSession &session, bool injectable)
{
    QStringList warnings;
    const ConfigFile &config = session.config();
    if (config.isReadOnly())
        warnings << GetText(Messages::ConfigInUse)
                        .replace(QStringLiteral("%s"), config.absoluteFileName());
    if (!injectable && session.injectionServer())
        warnings << session.injectionServer()->errorString();
    return warnings.join(QStringLiteral("\n\n"));
}

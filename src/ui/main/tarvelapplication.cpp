#include "tarvelapplication.h"

#include "core/apperror.h"
#include "core/beep.h"
#include "ui/common/messagebox.h"
#include "ui/tools/programlogo.h"

#include <QIcon>

namespace {

// The logo the launcher shows, drawn at the sizes window systems ask for.
QIcon programIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(ProgramLogo(QSize(size, size)));
    return icon;
}

} // namespace

TarvelApplication::TarvelApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // The name, not a display name: window captions stay exactly as set.
    setApplicationName(QStringLiteral("Tarvel Terminál"));
    setDesktopFileName(QStringLiteral("com.tarvel.Terminal"));
    setWindowIcon(programIcon());
    SetBeepHandler(&QApplication::beep);
}

bool TarvelApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const AppError &error) {
        ShowError(activeWindow(), error.message());
    } catch (const std::exception &error) {
        ShowError(activeWindow(), QString::fromLocal8Bit(error.what()));
    }
    return false;
}

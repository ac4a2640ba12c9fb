/*
 * Creates, finds and raises the packet windows of log rows. A window is found only by its object
 * name among the top-level widgets: PacketWindowName builds the name, FindPacketWindow looks for a
 * visible window with it, and OpenPacketWindow either raises that window or builds a new tool
 * window with optional time and pairing labels above a TfrPacket of the row's bytes in
 * hexadecimal.
 */
#include "packetwindow.h"

#include "core/byteformat.h"
#include "framepacket.h"
#include "ui/lang/messagekeys.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace {

constexpr int WindowWidth = 557;
constexpr int WindowHeight = 306;

// A line of text above the packet, which the user may select and copy.
QLabel *infoLabel(const QString &text, const char *name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setContentsMargins(6, 3, 6, 0);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

QString PacketWindowName(quint64 index)
{
    return QStringLiteral("pf_") + QString::number(index);
}

QWidget *FindPacketWindow(quint64 index)
{
    const QString name = PacketWindowName(index);
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // A closed window is hidden until it is deleted: it no longer counts.
        if (window->objectName() == name && !window->isHidden())
            return window;
    }
    return nullptr;
}

QWidget *OpenPacketWindow(QWidget *mainWindow, quint64 index, const Datagram &row,
                          const QString &pairing)
{
    // An open window is only raised; its contents stay as they were.
    if (QWidget *open = FindPacketWindow(index)) {
        if (open->isMinimized())
            open->showNormal();
        open->raise();
        open->activateWindow();
        return open;
    }

    // With the main window as parent, the tool window is deleted along with it.
    auto *form = new QWidget(mainWindow, Qt::Tool | Qt::WindowStaysOnTopHint);
    form->setObjectName(PacketWindowName(index));
    form->setAttribute(Qt::WA_DeleteOnClose);
    QString caption = GetText(Messages::PacketLine);
    // Every "%d" in the caption becomes the row index.
    caption.replace(QStringLiteral("%d"), QString::number(index));
    form->setWindowTitle(caption);

    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    // The time is taken as milliseconds since the epoch and shown in local time.
    if (row.hasTime())
        layout->addWidget(infoLabel(QDateTime::fromMSecsSinceEpoch(row.time).toString(
                                        QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                                    "lbTime", form));
    if (!pairing.isEmpty())
        layout->addWidget(infoLabel(pairing, "lbPairing", form));
    layout->addWidget(new TfrPacket(BytesToHex(row.data), form));

    form->resize(WindowWidth, WindowHeight);
    // Without a main window, the primary screen is used; with no screen at all, the window keeps
    // its default position.
    QScreen *screen = mainWindow ? mainWindow->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->geometry();
        // Centred on the whole screen: on a 1920x1080 screen at the origin the top-left corner
        // goes to (682, 387).
        form->move(area.center() - QPoint(WindowWidth / 2, WindowHeight / 2));
    }
    form->show();
    return form;
}

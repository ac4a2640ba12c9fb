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

// The datagram's local date and time, to the millisecond.
QLabel *timeLabel(qint64 time, QWidget *parent)
{
    auto *label = new QLabel(
        QDateTime::fromMSecsSinceEpoch(time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
        parent);
    label->setObjectName(QStringLiteral("lbTime"));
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

QWidget *OpenPacketWindow(QWidget *mainWindow, quint64 index, const Datagram &row)
{
    if (QWidget *open = FindPacketWindow(index)) {
        if (open->isMinimized())
            open->showNormal();
        open->raise();
        open->activateWindow();
        return open;
    }

    auto *form = new QWidget(mainWindow, Qt::Tool | Qt::WindowStaysOnTopHint);
    form->setObjectName(PacketWindowName(index));
    form->setAttribute(Qt::WA_DeleteOnClose);
    QString caption = GetText(Messages::PacketLine);
    caption.replace(QStringLiteral("%d"), QString::number(index));
    form->setWindowTitle(caption);

    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    if (row.hasTime())
        layout->addWidget(timeLabel(row.time, form));
    layout->addWidget(new TfrPacket(BytesToHex(row.data), form));

    form->resize(WindowWidth, WindowHeight);
    QScreen *screen = mainWindow ? mainWindow->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->geometry();
        form->move(area.center() - QPoint(WindowWidth / 2, WindowHeight / 2));
    }
    form->show();
    return form;
}

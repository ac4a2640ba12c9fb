/*
 * Creates the ASCII-table and About actions, ties a left click on the logo label to About, and
 * opens the tool windows those commands ask for. The ASCII table is made once without a parent and
 * reached through a QPointer. About windows are kept in a list that is pruned of destroyed ones.
 * Each scanner is a new child of the main window that nothing here tracks afterwards.
 */
#include "toolwindows.h"

#include "about.h"
#include "asciitable.h"
#include "programlogo.h"
#include "scaner.h"
#include "ui/common/namedobject.h"

#include <QAction>
#include <QLabel>
#include <QMouseEvent>

using namespace Qt::Literals::StringLiterals;

TToolWindows::TToolWindows(QWidget *window, QLabel *image)
    : QObject(window), m_window(window), m_image(image)
{
    aAsciiTable = named(new QAction(u"ASCII tabulka"_s, window), "aAsciiTable");
    aAsciiTable->setShortcut(QKeySequence(Qt::ALT | Qt::Key_A));
    connect(aAsciiTable, &QAction::triggered, this, &TToolWindows::aAsciiTableExecute);

    aAbout = named(new QAction(u"O Aplikaci"_s, window), "aAbout");
    connect(aAbout, &QAction::triggered, this, &TToolWindows::aAboutExecute);

    if (m_image) {
        m_image->setPixmap(ProgramLogo(m_image->size()));
        m_image->setCursor(Qt::PointingHandCursor);
        m_image->installEventFilter(this);
    }
}

TToolWindows::~TToolWindows()
{
    // The ASCII table has no parent, so nothing else deletes it; a QPointer that has become null
    // makes these deletes do nothing.
    delete m_asciiTable;
    for (const QPointer<TfAbout> &about : std::as_const(m_aboutWindows))
        delete about;
}

bool TToolWindows::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_image && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        aAbout->trigger();
        // Returning true consumes the release, so the label itself never sees the click.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void TToolWindows::SelectByte(quint8 value)
{
    // The table is created only on the first Alt+A, so until then there is nothing to select in.
    if (m_asciiTable)
        m_asciiTable->SelectByte(value);
}

void TToolWindows::aAsciiTableExecute()
{
    if (!m_asciiTable)
        m_asciiTable = new TfAsciiTable();
    if (m_asciiTable->isVisible()) {
        // Only the minimized bit is cleared, so a maximized window stays maximized.
        m_asciiTable->setWindowState(m_asciiTable->windowState() & ~Qt::WindowMinimized);
        m_asciiTable->raise();
        m_asciiTable->activateWindow();
    } else {
        m_asciiTable->show();
    }
}

void TToolWindows::mimUtilityTarvelScanerClick()
{
    auto *scaner = new TfScaner(m_window);
    scaner->show();
}

void TToolWindows::aAboutExecute()
{
    m_aboutWindows.removeAll(nullptr);
    m_aboutWindows.append(TfAbout::Execute(m_window->windowTitle()));
}

/*
 * Binds a progress window to one object's lifetime: construction sets the wait cursor, shows the
 * window and routes its cancel request to the callback, and destruction closes it and pops the
 * cursor.
 */
#include "workprogress.h"

#include "progresssimple.h"

#include <QApplication>

#include <climits>

TWorkProgress::TWorkProgress(QWidget *parent, const QString &subject, std::function<void()> cancel)
    : m_window(new TfProgressSimple(parent))
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_window->setWindowModality(Qt::ApplicationModal);
    m_window->setSubject(subject);
    m_window->setCancellable(true);
    connect(m_window, &TfProgressSimple::cancelRequested, this, std::move(cancel));
    m_window->show();
}

TWorkProgress::~TWorkProgress()
{
    if (m_window)
        m_window->close();
    QApplication::restoreOverrideCursor();
}

void TWorkProgress::setProgress(qint64 done, qint64 total)
{
    if (!m_window)
        return;
    // The gauge counts in int: a larger total is counted in coarser steps.
    const qint64 unit = total / INT_MAX + 1;
    // With a total of 5,000,000,000 the unit is 3, so the maximum becomes 1,666,666,666; any total
    // up to INT_MAX keeps a unit of 1.
    m_window->setMaximum(int(total / unit));
    m_window->setProgress(int(done / unit));
}

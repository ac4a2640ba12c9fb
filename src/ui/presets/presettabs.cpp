#include "presettabs.h"

#include "presettabbar.h"

#include <QApplication>

TPresetTabs::TPresetTabs(QWidget *parent) : QTabWidget(parent), m_tabBar(new TPresetTabBar(this))
{
    // The name Qt gives the tab bar of its own tab widgets.
    m_tabBar->setObjectName(QStringLiteral("qt_tabwidget_tabbar"));
    setTabBar(m_tabBar);
}

void TPresetTabs::beginBuilding()
{
    // Removing tabs from the last keeps the first one current until it goes
    // itself, instead of making each tab current in turn on its way out.
    setCurrentIndex(0);
    m_tabBar->hideTabsForBuilding();
    // Hidden, the control also skips fitting its layout to every new tab.
    m_shownBeforeBuilding = isVisible();
    if (!m_shownBeforeBuilding)
        return;
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        m_focusBeforeBuilding = focused;
    hide();
}

void TPresetTabs::endBuilding()
{
    m_tabBar->showBuiltTabs();
    if (!m_shownBeforeBuilding)
        return;
    show();
    if (m_focusBeforeBuilding)
        m_focusBeforeBuilding->setFocus();
    m_focusBeforeBuilding = nullptr;
}

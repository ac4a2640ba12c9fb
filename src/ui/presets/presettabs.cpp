#include "presettabs.h"

#include "presettabbar.h"

TPresetTabs::TPresetTabs(QWidget *parent) : QTabWidget(parent), m_tabBar(new TPresetTabBar(this))
{
    setTabBar(m_tabBar);
}

void TPresetTabs::beginBuilding()
{
    // Removing tabs from the last keeps the first one current until it goes
    // itself, instead of making each tab current in turn on its way out.
    setCurrentIndex(0);
    m_tabBar->hideTabsForBuilding();
}

void TPresetTabs::endBuilding()
{
    m_tabBar->showBuiltTabs();
}

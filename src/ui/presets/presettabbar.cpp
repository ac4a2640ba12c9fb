#include "presettabbar.h"

void TPresetTabBar::hideTabsForBuilding()
{
    m_building = true;
    // The current tab goes last: hiding it while others are still shown
    // would make one of them current, and then the next, each time
    // showing its page.
    const int current = currentIndex();
    for (int index = count() - 1; index >= 0; --index) {
        if (index != current)
            setTabVisible(index, false);
    }
    if (current >= 0)
        setTabVisible(current, false);
}

void TPresetTabBar::showBuiltTabs()
{
    m_building = false;
    for (int index = 0; index < count(); ++index)
        setTabVisible(index, true);
}

void TPresetTabBar::tabInserted(int index)
{
    QTabBar::tabInserted(index);
    if (m_building)
        setTabVisible(index, false);
}

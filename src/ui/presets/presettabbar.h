#pragma once

#include <QTabBar>

// The tab row of the preset bar. A tab row lays out all its visible tabs
// again after every insertion and removal, measuring each caption. While
// tabs are hidden for building, every tab added is hidden at once, so that
// each of those layouts skips all tabs but the newest; showing them again
// lays the row out once.
class TPresetTabBar : public QTabBar
{
    Q_OBJECT

public:
    using QTabBar::QTabBar;

    // Hides every tab, and each tab added from now on.
    void hideTabsForBuilding();
    // Shows every tab again.
    void showBuiltTabs();
    [[nodiscard]] bool building() const { return m_building; }

protected:
    void tabInserted(int index) override;

private:
    bool m_building = false;
};

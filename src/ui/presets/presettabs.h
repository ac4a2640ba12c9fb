#pragma once

#include <QPointer>
#include <QTabWidget>

class TPresetTabBar;

// The tab control of the preset bar, one tab per group. Between
// beginBuilding and endBuilding tabs are added and removed in a time that
// grows with their number, not with its square: the tab row is laid out
// once, at the end.
class TPresetTabs : public QTabWidget
{
    Q_OBJECT

public:
    explicit TPresetTabs(QWidget *parent = nullptr);

    void beginBuilding();
    void endBuilding();

private:
    TPresetTabBar *m_tabBar;
    bool m_shownBeforeBuilding = false;
    // A control of a tab that had the focus, given it back if it survives.
    QPointer<QWidget> m_focusBeforeBuilding;
};

#pragma once

class QAction;
class QKeySequence;
class QWidget;

// A menu or menu-bar item bound to an action: it shows the action's
// caption, hint and shortcut (and, with followVisibility, its visibility)
// and triggers it, while both keep their own names. The item goes before
// `before`, or at the end.
QAction *AddActionItem(QWidget *menu, const char *itemName, QAction *action,
                       QAction *before = nullptr, bool followVisibility = true);

// Shows `key` beside the item's caption, where a menu shows a shortcut,
// also after the caption changes, without the item taking the key: another
// action carries it.
void ShowKeyBeside(QAction *item, const QKeySequence &key);

/*
 * Mirrors another action in a menu through a proxy item, and adds a shortcut caption to an item
 * without giving it the key. The proxy copies the action's text, hint, shortcut, enabled state and
 * optionally its visibility, both at once and on every changed() signal. Triggering the proxy
 * triggers the action.
 */
#include "actionitem.h"

#include "namedobject.h"

#include <QAction>
#include <QKeySequence>
#include <QWidget>

QAction *AddActionItem(QWidget *menu, const char *itemName, QAction *action, QAction *before,
                       bool followVisibility)
{
    // The item is parented to the menu and dies with it. A null `before` appends it.
    auto *item = named(new QAction(action->text(), menu), itemName);
    menu->insertAction(before, item);
    const auto follow = [item, action, followVisibility] {
        item->setText(action->text());
        item->setToolTip(action->toolTip());
        if (!action->shortcut().isEmpty())
            item->setShortcut(action->shortcut());
        item->setEnabled(action->isEnabled());
        if (followVisibility)
            item->setVisible(action->isVisible());
    };
    follow();
    // With the item as context, the connection ends when the item is destroyed.
    QObject::connect(action, &QAction::changed, item, follow);
    QObject::connect(item, &QAction::triggered, action, &QAction::trigger);
    return item;
}

void ShowKeyBeside(QAction *item, const QKeySequence &key)
{
    // A menu shows the text after a tab in its shortcut column.
    const auto show = [item, key] {
        const QString caption = item->text();
        // setText emits changed() again and reruns this lambda. The tab check stops that second
        // run from appending the key a second time.
        if (!caption.contains(u'\t'))
            item->setText(caption + u'\t' + key.toString(QKeySequence::NativeText));
    };
    show();
    QObject::connect(item, &QAction::changed, item, show);
}

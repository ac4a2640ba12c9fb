/*
 * Builds and runs the language menu. BuildLanguageMenu has the translator rescan the files and
 * adds one checkable action per list item, with the item's index as its data. mimLngClick maps an
 * action's index back to the list and loads that file, and TickCurrentLanguage compares the list's
 * file names with the current file. The indexes stay right only while the translator's list is the
 * one the menu was built from. FlagMenuStyle, installed on the menu and its menu bars, shows flags
 * at full size and beside the bar item's text.
 */
#include "languagemenu.h"

#include "core/programfolder.h"
#include "flags.h"
#include "language.h"
#include "ui/common/messagebox.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProxyStyle>
#include <QScopeGuard>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

namespace {

// Lets a menu bar item show its picture and its text side by side (menu
// bars otherwise show the picture alone), and lets menus show flags at their
// full size.
class FlagMenuStyle : public QProxyStyle
{
public:
    // The base is a fresh instance of the widget's current style, so the look stays the same.
    explicit FlagMenuStyle(QWidget *widget)
        : QProxyStyle(QStyleFactory::create(widget->style()->name()))
    {
        // Parented to the widget, so the style is deleted with it.
        setParent(widget);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override
    {
        const int value = QProxyStyle::pixelMetric(metric, option, widget);
        // Only menus raise the small icon size, to at least 21, so a 21x13 flag is not scaled
        // down; menu bars keep the base value.
        if (metric == PM_SmallIconSize && qobject_cast<const QMenu *>(widget))
            return qMax(value, FlagWidth);
        return value;
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        // A bar item with only a picture or only text keeps the base style's size and drawing.
        if (type != CT_MenuBarItem || !hasFlagAndText(item))
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        const QSize text = item->fontMetrics.size(Qt::TextShowMnemonic, item->text);
        // For example, text 40x15 gives contents of 21+4+40 = 65 by max(13, 15) = 15, to which the
        // base style adds its margins.
        const QSize contents(FlagWidth + Spacing + text.width(), qMax(FlagHeight, text.height()));
        return QProxyStyle::sizeFromContents(type, option, contents, widget);
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (element != CE_MenuBarItem || !hasFlagAndText(item)) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // The background (highlighted while the menu is open) as for an
        // empty item, then the flag and the text on it.
        QStyleOptionMenuItem background = *item;
        // Icon and text are cleared so the base style draws only the item's background and frame.
        background.icon = QIcon();
        background.text.clear();
        QProxyStyle::drawControl(element, &background, painter, widget);

        const bool enabled = item->state.testFlag(State_Enabled);
        const int width =
            FlagWidth + Spacing + item->fontMetrics.size(Qt::TextShowMnemonic, item->text).width();
        // The flag and text are centred as one block: in an 85-pixel-wide item a 65-pixel block
        // starts 10 pixels in. The flag is centred vertically.
        const QPoint flagAt(item->rect.left() + (item->rect.width() - width) / 2,
                            item->rect.top() + (item->rect.height() - FlagHeight) / 2);
        // Requested at the device's pixel ratio so it stays sharp on scaled screens; a disabled
        // item gets the greyed form.
        const QPixmap flag =
            item->icon.pixmap(QSize(FlagWidth, FlagHeight), painter->device()->devicePixelRatio(),
                              enabled ? QIcon::Normal : QIcon::Disabled);
        painter->drawPixmap(flagAt, flag);

        QRect textRect = item->rect;
        textRect.setLeft(flagAt.x() + FlagWidth + Spacing);
        int alignment = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextDontClip |
                        Qt::TextSingleLine;
        // The shortcut underline is hidden whenever the style says shortcuts are not underlined at
        // that moment.
        if (!proxy()->styleHint(SH_UnderlineShortcut, item, widget))
            alignment |= Qt::TextHideMnemonic;
        // Selected and sunken means the menu is open, so the text takes the highlighted colour to
        // match the highlighted background.
        const bool open =
            item->state.testFlag(State_Selected) && item->state.testFlag(State_Sunken);
        proxy()->drawItemText(painter, textRect, alignment, item->palette, enabled, item->text,
                              open ? QPalette::HighlightedText : QPalette::ButtonText);
    }

private:
    static constexpr int Spacing = 4;

    static bool hasFlagAndText(const QStyleOptionMenuItem *item)
    {
        return item && !item->icon.isNull() && !item->text.isEmpty();
    }
};

void ShowFlagsIn(QWidget *widget)
{
    // Skips widgets that already have this style, so repeated calls do not stack proxies; null
    // pointers, such as non-bar objects cast below, are ignored.
    if (widget && !dynamic_cast<FlagMenuStyle *>(widget->style()))
        widget->setStyle(new FlagMenuStyle(widget));
}

// The menu and the menu bars that show it as one of their items.
void ShowFlagsInMenu(QMenu *menu)
{
    ShowFlagsIn(menu);
    // These are the places where the menu's own action is shown; the cast turns anything that is
    // not a menu bar into nullptr.
    for (QObject *shownIn : menu->menuAction()->associatedObjects())
        ShowFlagsIn(qobject_cast<QMenuBar *>(shownIn));
}

QIcon FlagIcon(const QString &flagName)
{
    const QPixmap flag = FlagPicture(flagName);
    // An unknown name gives a null icon, which removes the picture; the style then falls back to
    // plain drawing.
    return flag.isNull() ? QIcon() : QIcon(flag);
}

} // namespace

QString LanguageFilePattern()
{
    return ProgramFolder() + QStringLiteral("tt.files/tt.lng.*.xml");
}

void BuildLanguageMenu(QMenu *mimLng, const QString &pattern)
{
    if (!mimLng)
        return;
    // Removes the earlier entries, whose stored indexes would refer to the list about to be
    // rebuilt.
    mimLng->clear();
    ShowFlagsInMenu(mimLng);
    TLanguage &language = Language();
    // Replaces the translator's list, so the indexes given below refer to this new list.
    language.FindLanguages(pattern);
    for (qsizetype i = 0; i < language.languageCount(); ++i) {
        const TLanguageItem *item = language.languageAt(i);
        QAction *entry = mimLng->addAction(item->displayName());
        entry->setData(i);
        entry->setCheckable(true);
        LoadLngBitmatp(item->flag(), entry);
        // With the entry as context, the connection ends when the entry is destroyed.
        QObject::connect(entry, &QAction::triggered, entry, [entry] { mimLngClick(entry); });
    }
    mimLng->setTitle(mimLng->actions().isEmpty() ? QString() : QStringLiteral("language"));
    TickCurrentLanguage(mimLng);
}

void TickCurrentLanguage(QMenu *mimLng)
{
    const TLanguage &language = Language();
    for (QAction *entry : mimLng->actions()) {
        bool isIndex = false;
        const TLanguageItem *item = language.languageAt(entry->data().toLongLong(&isIndex));
        // Compares the names as stored strings, so the same file reached by a differently written
        // path is not ticked. With no language loaded, nothing is ticked.
        entry->setChecked(isIndex && item && !language.GetLanguageFileName().isEmpty() &&
                          item->fileName() == language.GetLanguageFileName());
    }
}

void mimLngClick(const QAction *entry)
{
    if (!entry)
        return;
    // addAction made the menu the entry's parent.
    auto *menu = qobject_cast<QMenu *>(entry->parent());
    // The click ticked the entry, whether its file loads or not.
    const auto tick = qScopeGuard([menu] {
        if (menu)
            TickCurrentLanguage(menu);
    });
    bool isIndex = false;
    const qsizetype index = entry->data().toLongLong(&isIndex);
    const TLanguageItem *item = isIndex ? Language().languageAt(index) : nullptr;
    if (!item)
        return;
    const QString fileName = item->fileName();
    // Errors are shown over the window whose menu bar holds the menu.
    QWidget *parent = menu && menu->parentWidget() ? menu->parentWidget()->window() : nullptr;
    RunReportingErrors(parent, [&fileName] { Language().LoadLanguageFile(fileName); });
}

void LoadLngBitmatp(const QString &flagName, QAction *item)
{
    if (item)
        item->setIcon(FlagIcon(flagName));
}

void LoadLngBitmatp(const QString &flagName, QMenu *item)
{
    if (!item)
        return;
    // The menu and its menu bars get the flag style, so the bar item draws the flag beside its
    // title.
    ShowFlagsInMenu(item);
    item->setIcon(FlagIcon(flagName));
}

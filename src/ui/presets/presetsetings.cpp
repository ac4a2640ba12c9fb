/*
 * Runs the preset settings window: a list of groups and a list of the selected group's presets,
 * each item carrying its model id in a TNodeObject under Qt::UserRole. Removing and moving through
 * the box buttons change TPresetModel directly, renaming and editing go through the bar, and every
 * model signal calls refreshLists, which refills both lists and reselects the previous group and
 * preset by id. Selection changes refill the preset list and enable each box's buttons by their
 * tag property. ShowPresets must fill and show the window, and refuses when the model has nothing
 * loaded.
 */
#include "presetsetings.h"

#include "presetbar.h"
#include "ui/common/messagebox.h"
#include "ui/lang/language.h"
#include "ui/lang/messagekeys.h"

#include "ui/common/namedobject.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(TNodeObject)

namespace {

// The tag holds -1 for up, 1 for down and 0 for removal and the row buttons; enableItemButtons
// reads it.
constexpr const char *TagProperty = "tag";

TPresetModel::Id idOf(const QListWidgetItem *item)
{
    return item ? item->data(Qt::UserRole).value<TNodeObject>().id : TPresetModel::NoId;
}

// -1 for an id not listed, which selectRow turns into clearing the selection.
int rowOf(const QListWidget *list, TPresetModel::Id id)
{
    for (int row = 0; row < list->count(); ++row) {
        if (idOf(list->item(row)) == id)
            return row;
    }
    return -1;
}

} // namespace

TfPresetSetings::TfPresetSetings(TPresetBar &bar, QWidget *parent)
    : QWidget(parent, Qt::Window), m_bar(bar), m_model(bar.model())
{
    FormCreate();
}

TfPresetSetings::~TfPresetSetings()
{
    // Clearing with signals blocked keeps the selection handlers from running while the window is
    // torn down.
    ClearNodeList(lbGroups);
    ClearNodeList(lbPresets);
}

void TfPresetSetings::FormCreate()
{
    setObjectName(u"fPresetSetings"_s);
    setWindowTitle(u"Nastavení předvoleb"_s);
    // Each close deletes the window, and it does not count as a window whose closing ends the
    // application.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(581, 505);

    auto *layout = new QVBoxLayout(this);
    auto *boxes = new QHBoxLayout;
    gbSheets =
        buildBox({"gbSheets", "lbGroups", "bGRemove", "bGUp", "bGDown"}, u"Záložky"_s, lbGroups);
    gbSheets->setFixedWidth(233);
    gbPresets = buildBox({"gbPresets", "lbPresets", "bPRemove", "bPUp", "bPdown"}, u"Předvolby"_s,
                         lbPresets);
    addItemButton(gbSheets, "bGRename", u"Přejmenovat…"_s, [this] { askGroupCaption(); });
    addItemButton(gbPresets, "bPEdit", u"Upravit…"_s,
                  [this] { m_bar.editPreset(SelectedNodeObject(lbPresets), this); });
    // Ctrl+Z takes back the last removal here as in the main window.
    addAction(m_bar.aUndoRemoval);
    boxes->addWidget(gbSheets);
    boxes->addWidget(gbPresets, 1);
    layout->addLayout(boxes, 1);

    auto *bottom = named(new QWidget(this), "pBottom");
    bottom->setFixedHeight(41);
    auto *bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->addStretch(1);
    bClose = named(new QPushButton(u"Zavřít"_s, bottom), "bClose");
    bClose->setFixedSize(75, 25);
    bottomLayout->addWidget(bClose);
    layout->addWidget(bottom);
    connect(bClose, &QPushButton::clicked, this, &QWidget::close);

    // Clicks and keys both change the selection; the lists refill only then.
    connect(lbGroups, &QListWidget::itemSelectionChanged, this, &TfPresetSetings::lbGroupsClick);
    connect(lbPresets, &QListWidget::itemSelectionChanged, this, &TfPresetSetings::lbPresetsClick);
    followModel();

    RunReportingErrors(this, [this] { Language().TranslateForm(this); });
}

QGroupBox *TfPresetSetings::buildBox(const ItemBoxNames &names, const QString &title,
                                     QListWidget *&list)
{
    auto *box = named(new QGroupBox(title, this), names.box);
    auto *layout = new QVBoxLayout(box);
    list = named(new QListWidget(box), names.list);
    layout->addWidget(list, 1);

    auto *buttons = new QHBoxLayout;
    // The button's tag and the direction ItemMove gets are the same number: 0 removes, -1 and 1
    // move up and down.
    const auto addButton = [this, box, buttons, list](const char *buttonName,
                                                      const QString &caption, int direction,
                                                      QSize size) {
        auto *button = named(new QPushButton(caption, box), buttonName);
        button->setFixedSize(size);
        button->setProperty(TagProperty, direction);
        buttons->addWidget(button);
        connect(button, &QPushButton::clicked, this,
                [this, list, direction] { ItemMove(list, direction); });
    };
    addButton(names.remove, u"Odebrat"_s, 0, QSize(75, 25));
    buttons->addStretch(1);
    addButton(names.up, u"^"_s, -1, QSize(25, 25));
    addButton(names.down, u"v"_s, 1, QSize(27, 25));
    layout->addLayout(buttons);
    return box;
}

// A button on a row of its own under the others; it acts on the selected item.
void TfPresetSetings::addItemButton(QGroupBox *box, const char *name, const QString &caption,
                                    const std::function<void()> &action)
{
    auto *button = named(new QPushButton(caption, box), name);
    button->setFixedHeight(25);
    // Tag 0 enables the button whenever an item is selected.
    button->setProperty(TagProperty, 0);
    button->setEnabled(false);
    auto *row = new QHBoxLayout;
    row->addWidget(button);
    row->addStretch(1);
    // buildBox gave the box a QVBoxLayout, so the cast holds; the row goes under the remove and
    // move buttons.
    qobject_cast<QVBoxLayout *>(box->layout())->addLayout(row);
    connect(button, &QPushButton::clicked, this, action);
}

void TfPresetSetings::followModel()
{
    using Model = TPresetModel;
    // Every kind of model change, and a reset, refreshes both lists.
    for (const auto changed :
         {&Model::groupAdded, &Model::presetAdded, &Model::groupRemoved, &Model::presetRemoved,
          &Model::groupMoved, &Model::presetMoved, &Model::groupChanged, &Model::presetChanged})
        connect(&m_model, changed, this, &TfPresetSetings::refreshLists);
    connect(&m_model, &Model::modelReset, this, &TfPresetSetings::refreshLists);
}

void TfPresetSetings::askGroupCaption()
{
    const Id group = SelectedNodeObject(lbGroups);
    if (!group)
        return;
    bool ok = false;
    const QString caption =
        QInputDialog::getText(this, windowTitle(), GetText(Messages::GroupCaption),
                              QLineEdit::Normal, m_model.caption(group), &ok);
    if (!ok)
        return;
    // An empty caption is refused with a warning; cancelling the input dialog does nothing.
    if (caption.isEmpty()) {
        ShowWarning(this, GetText(Messages::ExceptionPresetGroupNotEntered));
        return;
    }
    m_bar.renameGroup(group, caption);
}

bool TfPresetSetings::ShowPresets()
{
    // The message goes to the parent and the window stays hidden.
    if (!m_model.isLoaded()) {
        ShowMessage(parentWidget(), GetText(Messages::ExceptionNodeNotFound));
        return false;
    }
    FillNodeList(lbGroups, m_model.groups());
    show();
    return true;
}

void TfPresetSetings::FillNodeList(QListWidget *list, const QList<Id> &ids)
{
    ClearNodeList(list);
    const QSignalBlocker quiet(list);
    for (const Id id : ids) {
        // Ids without a caption are listed as "?".
        auto *item = new QListWidgetItem(m_model.caption(id, u"?"_s), list);
        item->setData(Qt::UserRole, QVariant::fromValue(TNodeObject{id}));
    }
}

void TfPresetSetings::ClearNodeList(QListWidget *list)
{
    const QSignalBlocker quiet(list);
    list->clear();
}

TPresetModel::Id TfPresetSetings::SelectedNodeObject(const QListWidget *list) const
{
    const int row = selectedIndex(list);
    return row < 0 ? TPresetModel::NoId : idOf(list->item(row));
}

int TfPresetSetings::selectedIndex(const QListWidget *list)
{
    const QList<QListWidgetItem *> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

void TfPresetSetings::selectRow(QListWidget *list, int row)
{
    // Blocked, so a selection made here does not run lbGroupsClick or lbPresetsClick; callers run
    // them themselves.
    const QSignalBlocker quiet(list);
    // Rows out of range, -1 included, clear the selection.
    if (row >= 0 && row < list->count())
        list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    else
        list->setCurrentRow(-1, QItemSelectionModel::Clear);
}

void TfPresetSetings::lbGroupsClick()
{
    // Emptied first, so the preset list stays empty while no group is selected.
    ClearNodeList(lbPresets);
    if (const Id group = SelectedNodeObject(lbGroups))
        FillNodeList(lbPresets, m_model.presets(group));
    enableItemButtons(lbGroups);
}

void TfPresetSetings::lbPresetsClick()
{
    enableItemButtons(lbPresets);
}

void TfPresetSetings::enableItemButtons(const QListWidget *list)
{
    const int index = selectedIndex(list);
    const int count = list->count();
    // The buttons are searched in the list's own box, so each list enables only its own buttons,
    // row buttons included.
    const QWidget *box = list->parentWidget();
    for (QPushButton *button : box->findChildren<QPushButton *>()) {
        switch (button->property(TagProperty).toInt()) {
        case -1:
            // Up needs a row above, down a row below: with 3 rows and row 2 selected, down is
            // disabled.
            button->setEnabled(index > 0);
            break;
        case 1:
            button->setEnabled(index >= 0 && index < count - 1);
            break;
        default:
            button->setEnabled(index >= 0);
            break;
        }
    }
}

void TfPresetSetings::ItemMove(QListWidget *list, int direction)
{
    const int index = selectedIndex(list);
    if (index < 0)
        return;
    const Id id = SelectedNodeObject(list);
    // Removed elsewhere meanwhile: show what is there now instead.
    if (!m_model.contains(id)) {
        refreshLists();
        return;
    }
    // Updates stay off during the refills and reselections below so the list does not flicker.
    list->setUpdatesEnabled(false);
    // The model's signal lists the presets again, the moved item selected
    // at its new place and a removed one gone.
    if (direction == 0) {
        m_model.remove(id);
        // Removing the last of 3 rows leaves 2 and index 2 equal to the count, so row 1 is
        // selected; otherwise the row that slid into the place is.
        if (index == list->count())
            direction = -1;
    } else {
        // Moves through the buttons always find a neighbour; anything else
        // leaves the element where it is.
        m_model.move(id, direction);
    }
    // The first selection lets lbGroupsClick refill the presets of the right group; when `list` is
    // lbPresets that refill drops its selection, which the second call puts back.
    selectRow(list, index + direction);
    lbGroupsClick();
    selectRow(list, index + direction);
    lbPresetsClick();
    list->setUpdatesEnabled(true);
}

void TfPresetSetings::refreshLists()
{
    // Read before FillNodeList clears the lists.
    const Id group = SelectedNodeObject(lbGroups);
    const Id preset = SelectedNodeObject(lbPresets);
    FillNodeList(lbGroups, m_model.groups());
    selectRow(lbGroups, rowOf(lbGroups, group));
    // Fills the presets of the reselected group, so the old preset can then be found by id.
    lbGroupsClick();
    selectRow(lbPresets, rowOf(lbPresets, preset));
    lbPresetsClick();
}

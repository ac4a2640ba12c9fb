#pragma once

#include "core/presetmodel.h"

#include <QWidget>

#include <functional>

class QGroupBox;
class QListWidget;
class QPushButton;
class TPresetBar;

// What a list item of the preset settings stands for: one group or preset
// of the model.
struct TNodeObject
{
    TPresetModel::Id id = TPresetModel::NoId;
};

// The preset settings dialog fPresetSetings: groups on the left, the
// presets of the selected group on the right, each with buttons to remove
// the selected item or move it up or down among the elements of its kind,
// to rename the selected group and to edit the selected preset.
// Every move or removal goes straight into the preset model, which the bar
// follows; the document is written by whoever writes it next. The dialog is
// modeless and destroys itself when closed. It follows the model too: any
// change, made here or elsewhere, lists the presets again, keeping the
// selected ones selected.
class TfPresetSetings : public QWidget
{
    Q_OBJECT

public:
    TfPresetSetings(TPresetBar &bar, QWidget *parent);
    ~TfPresetSetings() override;

    using Id = TPresetModel::Id;

    // Lists the groups and shows the dialog; without the presets element of
    // a config.xml loaded at start, says so and the dialog is not shown
    // (false).
    bool ShowPresets();

    // Lists the groups or presets, each by its caption ("?" without one).
    void FillNodeList(QListWidget *list, const QList<Id> &ids);
    void ClearNodeList(QListWidget *list);
    // The group or preset of the selected item; NoId when none is selected.
    [[nodiscard]] Id SelectedNodeObject(const QListWidget *list) const;

    // Moves the selected item up (-1) or down (1) among the elements of its
    // kind, or removes it (0).
    void ItemMove(QListWidget *list, int direction);
    void lbGroupsClick();
    void lbPresetsClick();

    [[nodiscard]] QListWidget *groupList() const { return lbGroups; }
    [[nodiscard]] QListWidget *presetList() const { return lbPresets; }

private:
    void FormCreate();
    void followModel();
    // The object names of one side: its group box, list and item buttons.
    struct ItemBoxNames
    {
        const char *box;
        const char *list;
        const char *remove;
        const char *up;
        const char *down;
    };
    QGroupBox *buildBox(const ItemBoxNames &names, const QString &title, QListWidget *&list);
    void addItemButton(QGroupBox *box, const char *name, const QString &caption,
                       const std::function<void()> &action);
    // Asks for the selected group's new caption.
    void askGroupCaption();
    // The groups and presets again, keeping the selected elements selected.
    void refreshLists();
    void enableItemButtons(const QListWidget *list);
    [[nodiscard]] static int selectedIndex(const QListWidget *list);
    static void selectRow(QListWidget *list, int row);

    TPresetBar &m_bar;
    TPresetModel &m_model;

    QGroupBox *gbSheets = nullptr;
    QListWidget *lbGroups = nullptr;
    QGroupBox *gbPresets = nullptr;
    QListWidget *lbPresets = nullptr;
    QPushButton *bClose = nullptr;
};

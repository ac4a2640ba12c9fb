#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include "core/presetmodel.h"
#include "presetedit.h"
#include "repeatsend.h"

#include <pugixml.hpp>

#include <optional>
#include <vector>

class ConfigFile;
class QAction;
class QMenu;
class QPushButton;
class QWidget;
class TPresetTabs;
class TRepeatSender;
class TfrPaket;

// The preset bar: one tab per group of the presets subtree of the
// configuration document and one button per preset, whose click asks for
// the preset's bytes to be sent (sendRequested). A pop-up menu on tabs and
// buttons sends a preset, copies it into the packet editor, removes a preset
// or a group (writing config.xml at once) or opens the preset settings. The
// bar also saves the editor's packet as a new preset (aSetPreset, Ctrl+P)
// and opens the settings dialogs (aPresetSettings, Ctrl+Q).
//
// A preset can be sent again and again: its button then looks pressed, and
// a click on it stops the repeating. Its caption, group and data can be
// edited. Removals, here or in the settings dialog, can be taken back
// (aUndoRemoval, Ctrl+Z), the last one first.
//
// A tab's page (TPresetPage) holds the sheet with the buttons and scrolls a
// row of buttons wider than the window sideways.
//
// The presets themselves are the model's (model()); buttons and repeating
// presets know them by id. The bar changes the model for its own actions
// and shapes itself for them as it always has (a removed button leaves its
// tab, a saved preset adds a button); every change made by others (the
// settings dialogs) rebuilds it. Removals by anyone stop the repeating of
// what was removed and can be taken back.
class TPresetBar : public QObject
{
    Q_OBJECT

public:
    // `window` parents the actions, the pop-up menu and the dialogs, and
    // gives the buttons' captions their font.
    TPresetBar(ConfigFile &config, TPresetTabs *pageControl, TfrPaket *editor, QWidget *window);
    ~TPresetBar() override;

    using Id = TPresetModel::Id;

    // The presets element of the configuration loaded at start; the model
    // takes it. Without one (no config.xml at start) presets can be saved
    // but not reordered.
    void setPresetsNode(const pugi::xml_node &presets);
    [[nodiscard]] TPresetModel &model() const { return *m_model; }

    // Rebuilds every tab and button from the model.
    void LoadPresets();
    // The first tab of that caption (case counts), else a new last tab.
    QWidget *GetPresetSheet(const QString &caption);
    // Adds the preset's button at the right end of its group's tab.
    QPushButton *AddPresetButton(Id preset);
    // Lays the buttons of a sheet out again from the left, 5 pixels apart.
    void ArrangePresetButtons(QWidget *sheet);

    // Asks for the button's preset to be sent; data that is no hex text is
    // reported and nothing is sent.
    void PresetButtonClick(QPushButton *button);
    // Remembers the tab sheet or button a mouse button was pressed on.
    void PresetMouseDown(QWidget *control);

    void PopupMenu1Popup();
    void miSendClick();
    void miRemoveClick();
    void miFrameCopyClick();
    // Asks for a period and a count and starts sending the preset again and again.
    void miRepeatClick();
    // Edits the preset through the edit dialog.
    void miEditClick();
    // Stores the packet editor's packet as the preset's data.
    void miStoreFromEditorClick();

    // Sends the preset of the button again and again; stops any repeating
    // of it first.
    void startRepeating(QPushButton *button, const RepeatSettings &settings);
    // Stops the repeating of the button's preset; of every preset.
    void stopRepeating(QPushButton *button);
    void stopAllRepeating();
    [[nodiscard]] bool isRepeating(const QWidget *button) const;
    [[nodiscard]] TRepeatSender *repeaterOf(Id preset) const;

    // Changes the preset as the edit says, rebuilds the bar and writes
    // config.xml. False, with nothing changed, for a preset no longer there.
    bool applyPresetEdit(Id preset, const PresetEdit &edit);
    // Gives the group another caption, rebuilds the bar and writes config.xml.
    void renameGroup(Id group, const QString &caption);
    // The edit dialog, filled from the preset; applies what it is closed with.
    void editPreset(Id preset, QWidget *parent);
    // The captions of the tabs, left to right.
    [[nodiscard]] QStringList groupCaptions() const;

    // Puts the last removed element back at its place, rebuilds the bar and
    // writes config.xml. False when there was nothing to put back.
    bool undoRemoval();

    // Saves the editor's packet as a preset through the save dialog and
    // writes config.xml, whatever the dialog's result.
    void aSetPresetExecute();
    // Opens another preset settings dialog.
    void aPresetSettingsExecute();

    QAction *aSetPreset = nullptr;
    QAction *aPresetSettings = nullptr;
    QAction *aUndoRemoval = nullptr;

    [[nodiscard]] QWidget *clickedControl() const { return m_clickedControl; }
    [[nodiscard]] QMenu *popupMenu() const { return PopupMenu1; }
    [[nodiscard]] int sheetCount() const;
    [[nodiscard]] QWidget *sheet(int index) const;
    // The buttons of a sheet, left to right (made now if not yet).
    [[nodiscard]] QList<QPushButton *> buttons(QWidget *sheet);
    // The preset of a preset button; NoId for anything else, or when the
    // preset is gone.
    [[nodiscard]] Id presetOf(const QWidget *control) const;

signals:
    // A preset's bytes are to be sent (without force).
    void sendRequested(const QByteArray &bytes);
    // A preset or group was removed; the removal can be taken back.
    void removed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPopupMenu();
    void buildActions();
    void followModel();
    // A change of the model made by others rebuilds the bar; the bar's own
    // changes shape it themselves.
    void followChange();
    void followRemoval();
    void watch(QWidget *control);
    // Takes a preset into PresetIds; its button is made when its sheet is
    // first shown or its buttons are asked for.
    void queuePresetButton(Id preset);
    void createPendingButtons(QWidget *sheet);
    QPushButton *createButton(QWidget *sheet, int tag);
    void removePreset(QPushButton *button);
    void removeGroup(QWidget *sheet);
    void saveConfig();
    [[nodiscard]] int tabOf(const QWidget *sheet) const;
    [[nodiscard]] QPushButton *clickedButton() const;
    [[nodiscard]] QPushButton *buttonOf(Id preset) const;
    // The preset a button was made for, whether it is still there or not.
    [[nodiscard]] Id taggedPreset(const QWidget *control) const;
    // The preset's bytes; nothing, with a message, for data that is no hex
    // text, which also stops `repeating` first (the message's event loop
    // would fire it again).
    std::optional<QByteArray> presetBytes(Id preset, TRepeatSender *repeating = nullptr);
    // Sends the repeated preset's bytes, or stops `sender` once the preset
    // is gone.
    void sendRepeated(Id preset, TRepeatSender *sender);
    void showRepeating(QPushButton *button, bool repeating);
    void forgetRepeater(TRepeatSender *repeater);
    // Stops the repeating of presets that are gone.
    void stopRepeatingRemoved();
    // A repeating preset whose data changed sends the new data from its
    // next firing on.
    void takeNewData(Id preset);
    // Rebuilds the bar, keeping the tab in front, and writes config.xml.
    void presetsEdited();

    // A preset being sent again and again, with its bytes read from its
    // data when the repeating started or the data was last edited.
    struct Repeat
    {
        Id preset;
        TRepeatSender *sender;
        QByteArray bytes;
    };
    [[nodiscard]] Repeat *repeatOf(Id preset);

    QWidget *m_window;
    ConfigFile &m_config;
    TPresetTabs *PageControl1;
    TfrPaket *frPaket1;
    TPresetModel *m_model;
    // Above zero while the bar changes the model itself.
    int m_ownChanges = 0;
    std::vector<Id> PresetIds;
    // The sheet of each tab by its caption, so that adding a button does
    // not search the tabs.
    QHash<QString, QWidget *> m_sheetsByCaption;
    // The tags of presets whose buttons are not made yet, by sheet: most
    // tabs of a large bar are never opened.
    QHash<QWidget *, std::vector<int>> m_pendingButtons;
    QPointer<QWidget> m_clickedControl;

    QMenu *PopupMenu1 = nullptr;
    QAction *miSend = nullptr;
    QAction *miFrameCopy = nullptr;
    QAction *miRepeat = nullptr;
    QAction *miEdit = nullptr;
    QAction *miStoreFromEditor = nullptr;

    std::vector<Repeat> m_repeats;
    RepeatSettings m_lastRepeat;
};

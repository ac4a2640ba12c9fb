#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include "core/removalundo.h"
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
class TPresetBar : public QObject
{
    Q_OBJECT

public:
    // `window` parents the actions, the pop-up menu and the dialogs, and
    // gives the buttons' captions their font.
    TPresetBar(ConfigFile &config, TPresetTabs *pageControl, TfrPaket *editor, QWidget *window);
    ~TPresetBar() override;

    // The presets element of the configuration loaded at start; stays null
    // when the program started without a config.xml.
    void setPresetsNode(const pugi::xml_node &presets) { m_presetsNode = presets; }
    [[nodiscard]] pugi::xml_node PresetsNode() const { return m_presetsNode; }

    // Rebuilds every tab and button from the element, or from PresetsNode
    // when it is null; with neither, the bar stays as it is.
    void LoadPresets(pugi::xml_node presets = {});
    // The first tab of that caption (case counts), else a new last tab.
    QWidget *GetPresetSheet(const QString &caption);
    // Adds the preset's button at the right end of its group's tab.
    QPushButton *AddPresetButton(const pugi::xml_node &preset);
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
    [[nodiscard]] TRepeatSender *repeaterOf(const pugi::xml_node &preset) const;

    // Changes the preset as the edit says, rebuilds the bar and writes
    // config.xml. False, with nothing changed, for a preset no longer there.
    bool applyPresetEdit(const pugi::xml_node &preset, const PresetEdit &edit);
    // Gives the group another caption, rebuilds the bar and writes config.xml.
    void renameGroup(pugi::xml_node group, const QString &caption);
    // The edit dialog, filled from the preset; applies what it is closed with.
    void editPreset(const pugi::xml_node &preset, QWidget *parent);
    // The captions of the tabs, left to right.
    [[nodiscard]] QStringList groupCaptions() const;

    // Removes the element so that it can be brought back; the caller writes
    // config.xml and rebuilds what shows it.
    void removeUndoably(const pugi::xml_node &element);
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
    // The element of a preset button; null for anything else.
    [[nodiscard]] pugi::xml_node presetOf(const QWidget *control) const;

    // Tells the open settings dialogs that the presets changed elsewhere.
    void announceChange(QObject *source);

signals:
    // A preset's bytes are to be sent (without force).
    void sendRequested(const QByteArray &bytes);
    // The presets subtree was changed by `source`.
    void presetsChanged(QObject *source);
    // A preset or group was removed; the removal can be taken back.
    void removed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPopupMenu();
    void buildActions();
    void watch(QWidget *control);
    // Takes a preset into PresetNodes; its button is made when its sheet
    // is first shown or its buttons are asked for.
    void queuePresetButton(const pugi::xml_node &preset);
    void createPendingButtons(QWidget *sheet);
    QPushButton *createButton(QWidget *sheet, int tag);
    void removePreset(QPushButton *button);
    void removeGroup(QWidget *sheet);
    void saveConfig();
    [[nodiscard]] int tabOf(const QWidget *sheet) const;
    [[nodiscard]] QPushButton *clickedButton() const;
    [[nodiscard]] QPushButton *buttonOf(const pugi::xml_node &preset) const;
    // The preset's bytes; nothing, with a message, for data that is no hex
    // text, which also stops `repeating` first (the message's event loop
    // would fire it again).
    std::optional<QByteArray> presetBytes(const pugi::xml_node &preset,
                                          TRepeatSender *repeating = nullptr);
    // Sends the repeated preset's bytes, or stops `sender` once the preset
    // is gone.
    void sendRepeated(const pugi::xml_node &preset, TRepeatSender *sender);
    void showRepeating(QPushButton *button, bool repeating);
    void forgetRepeater(TRepeatSender *repeater);
    // Stops the repeating of the element's presets (of the preset itself,
    // or of a group's).
    void stopRepeatingWithin(const pugi::xml_node &element);
    // Rebuilds the bar from the document, writes it and tells the others.
    void presetsEdited();

    // A preset being sent again and again, with its bytes read from its
    // data when the repeating started or the data was last edited.
    struct Repeat
    {
        pugi::xml_node preset;
        TRepeatSender *sender;
        QByteArray bytes;
    };
    [[nodiscard]] Repeat *repeatOf(const pugi::xml_node &preset);

    QWidget *m_window;
    ConfigFile &m_config;
    TPresetTabs *PageControl1;
    TfrPaket *frPaket1;
    pugi::xml_node m_presetsNode;
    std::vector<pugi::xml_node> PresetNodes;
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
    RemovalUndo m_removals;
};

/*
 * Checks what config.xml holds after each step of a fixed sequence of preset actions on one real
 * main window. The window starts from StartPresets. Each Step acts through one of these: the bar's
 * pop-up menu, the save or edit dialog (answered in advance with AnswerModal), or the settings
 * dialog. Each Step also gives the exact presets element expected on disk, or none if the step
 * must not write the file. The steps share one window and one settings dialog, so each expectation
 * depends on every earlier step. FileOnDisk splits the written file into its presets element and
 * everything else, and everything else must match what the window loaded.
 */
#include "presetwindow.h"

#include "ui/common/answermodal.h"
#include "ui/packet/framepaket.h"
#include "ui/presets/presetedit.h"
#include "ui/presets/presetsetings.h"
#include "ui/presets/savepacket.h"

#include <QAction>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>

#include <functional>
#include <sstream>

using namespace Qt::StringLiterals;

namespace {

// Hand-written: element names in other letter cases, an element of another
// name between the groups, and something beside the presets that no preset
// action may touch.
const QByteArray StartPresets = R"(<presets>
  <group caption="A"><preset caption="a1" data="01"/><preset caption="a2" data="02"/><preset caption="a3" data="03"/></group>
  <note/>
  <GROUP caption="B"><Preset caption="b1" data="04"/></GROUP>
  <group caption="C"><preset caption="c1" data="05"/></group>
</presets><sendhistory><line text="x"/></sendhistory>)";

// Serialises a node with pugixml's format_raw and no indent, so the result has no line breaks or
// indentation and compares byte for byte with the single-line expectations of the steps.
QByteArray rawText(const pugi::xml_node &node)
{
    std::ostringstream text;
    node.print(text, "", pugi::format_raw);
    return QByteArray::fromStdString(text.str());
}

// The presets element of the file on disk as written, and the rest of the
// file without it.
struct FileOnDisk
{
    bool exists = false;
    QByteArray presets;
    QByteArray rest;

    // Loads config.xml from the working folder; when it is missing or fails to parse, the result
    // has exists false and both texts empty. Whitespace-only text between elements is not kept by
    // pugixml's default parsing, so the indentation written in StartPresets does not appear in
    // presets.
    static FileOnDisk read()
    {
        FileOnDisk file;
        pugi::xml_document document;
        if (!document.load_file("config.xml"))
            return file;
        file.exists = true;
        pugi::xml_node root = document.document_element();
        file.presets = rawText(root.child("presets"));
        file.rest = restOf(document);
        return file;
    }
    // Prints the document with the first presets child of its root removed, so the comparison
    // covers every other element, sendhistory included. reset copies the document first, so the
    // removal leaves the caller's document, here the window's own configuration, untouched.
    static QByteArray restOf(const pugi::xml_document &document)
    {
        pugi::xml_document rest;
        rest.reset(document);
        rest.document_element().remove_child("presets");
        return rawText(rest);
    }
};

} // namespace

// What config.xml holds after each of a sequence of user actions on the
// presets: when it is written, and every element and attribute as written.
class TestPresetFile : public QObject
{
    Q_OBJECT

    PresetTestFolder m_folder;

    // One user action and the presets element config.xml must hold after it, compared byte for
    // byte.
    struct Step
    {
        const char *name;
        std::function<void()> act;
        // Empty: config.xml is not written by the step.
        QByteArray presets;
    };

    // Presses on a preset button or tab of the bar, then triggers the pop-up action with the given
    // object name, which acts on the control just pressed.
    static void popUpOn(PresetWindow &w, QWidget *control, const char *item)
    {
        w.bar.PresetMouseDown(control);
        w.window.findChild<QAction *>(QLatin1StringView(item))->trigger();
    }
    // The dialog's answer is registered first and only then is aSetPreset triggered to open it;
    // the answer fills in name and group and presses OK or Cancel.
    static void savePreset(PresetWindow &w, const QString &name, const QString &group, bool ok)
    {
        AnswerModal<TfSavePacket>([=](TfSavePacket *dialog) {
            dialog->nameEdit()->setText(name);
            dialog->groupBox()->setEditText(group);
            if (ok)
                dialog->okButton()->click();
            else
                dialog->cancelButton()->click();
        });
        w.window.findChild<QAction *>(u"aSetPreset"_s)->trigger();
    }
    static TfPresetSetings *settings(PresetWindow &w)
    {
        // Reuses the newest settings dialog still open, so all settings steps work through one
        // dialog whose rows follow the changes of earlier steps.
        const QList<TfPresetSetings *> open = w.window.findChildren<TfPresetSetings *>();
        if (!open.isEmpty())
            return open.last();
        w.window.findChild<QAction *>(u"aPresetSettings"_s)->trigger();
        return w.window.findChildren<TfPresetSetings *>().value(0);
    }
    // Rows are those of the dialog's lists at the time of the call; a negative preset leaves the
    // preset selection as it is, for the group buttons.
    static void pressInSettings(PresetWindow &w, int group, int preset, const char *button)
    {
        TfPresetSetings *dialog = settings(w);
        dialog->groupList()->setCurrentRow(group);
        if (preset >= 0)
            dialog->presetList()->setCurrentRow(preset);
        dialog->findChild<QPushButton *>(QLatin1StringView(button))->click();
    }

private slots:
    void initTestCase() { m_folder.captureMessages(); }
    void init() { m_folder.reset(); }

    void eachActionWritesWhatItAlwaysHas()
    {
        QVERIFY(WriteConfigWithPresets(StartPresets));
        PresetWindow w;
        QVERIFY(w.show());
        // What the window holds beside the presets once it has loaded.
        const QByteArray rest = FileOnDisk::restOf(w.window.config().document());
        // The packet editor whose contents the store step changes and writes back into a preset.
        auto *editor = w.window.findChild<TfrPaket *>(u"frPaket1"_s);

        // After A moves down past B the settings list reads B, A, C, D, so row 1 is A for the
        // preset move and the rename, row 2 is C whose c1 is removed, and row 0 is B for the group
        // removal. These settings changes write nothing themselves; the next step that writes
        // carries them, as the edit step shows A after B and C left empty.
        const Step steps[] = {
            {"save into a group spelt otherwise", [&] { savePreset(w, u"b2"_s, u"B"_s, true); },
             R"(<presets><group caption="A"><preset caption="a1" data="01"/><preset caption="a2" data="02"/><preset caption="a3" data="03"/></group>)"
             R"(<note/>)"
             R"(<GROUP caption="B"><Preset caption="b1" data="04"/><preset caption="b2" data="2A610008010223148107AA0D"/></GROUP>)"
             R"(<group caption="C"><preset caption="c1" data="05"/></group>)"
             R"(</presets>)"},
            {"save into a new group", [&] { savePreset(w, u"d1"_s, u"D"_s, true); },
             R"(<presets><group caption="A"><preset caption="a1" data="01"/><preset caption="a2" data="02"/><preset caption="a3" data="03"/></group>)"
             R"(<note/>)"
             R"(<GROUP caption="B"><Preset caption="b1" data="04"/><preset caption="b2" data="2A610008010223148107AA0D"/></GROUP>)"
             R"(<group caption="C"><preset caption="c1" data="05"/></group>)"
             R"(<group caption="D"><preset caption="d1" data="2A610008010223148107AA0D"/></group>)"
             R"(</presets>)"},
            {"cancel saving", [&] { savePreset(w, u"x"_s, u"A"_s, false); },
             R"(<presets><group caption="A"><preset caption="a1" data="01"/><preset caption="a2" data="02"/><preset caption="a3" data="03"/></group>)"
             R"(<note/>)"
             R"(<GROUP caption="B"><Preset caption="b1" data="04"/><preset caption="b2" data="2A610008010223148107AA0D"/></GROUP>)"
             R"(<group caption="C"><preset caption="c1" data="05"/></group>)"
             R"(<group caption="D"><preset caption="d1" data="2A610008010223148107AA0D"/></group>)"
             R"(</presets>)"},
            {"remove a button", [&] { popUpOn(w, w.button(0, 1), "miRemove"); },
             R"(<presets><group caption="A"><preset caption="a1" data="01"/><preset caption="a3" data="03"/></group>)"
             R"(<note/>)"
             R"(<GROUP caption="B"><Preset caption="b1" data="04"/><preset caption="b2" data="2A610008010223148107AA0D"/></GROUP>)"
             R"(<group caption="C"><preset caption="c1" data="05"/></group>)"
             R"(<group caption="D"><preset caption="d1" data="2A610008010223148107AA0D"/></group>)"
             R"(</presets>)"},
            {"remove a tab", [&] { popUpOn(w, w.bar.sheet(2), "miRemove"); },
             R"(<presets><group caption="A"><preset caption="a1" data="01"/><preset caption="a3" data="03"/></group>)"
             R"(<note/>)"
             R"(<GROUP caption="B"><Preset caption="b1" data="04"/><preset caption="b2" data="2A610008010223148107AA0D"/></GROUP>)"
             R"(<group caption="D"><preset caption="d1" data="2A610008010223148107AA0D"/></group>)"
             R"(</presets>)"},
            {"undo the tab", [&] { w.bar.aUndoRemoval->trigger(); },
             R"(<presets><group caption="A"><preset caption="a1" data="01"/><preset caption="a3" data="03"/></group>)"
             R"(<note/>)"
             R"(<GROUP caption="B"><Preset caption="b1" data="04"/><preset caption="b2" data="2A610008010223148107AA0D"/></GROUP>)"
             R"(<group caption="C"><preset caption="c1" data="05"/></group>)"
             R"(<group caption="D"><preset caption="d1" data="2A610008010223148107AA0D"/></group>)"
             R"(</presets>)"},
            {"undo the button", [&] { w.bar.aUndoRemoval->trigger(); },
             R"(<presets><group caption="A"><preset caption="a1" data="01"/><preset caption="a2" data="02"/><preset caption="a3" data="03"/></group>)"
             R"(<note/>)"
             R"(<GROUP caption="B"><Preset caption="b1" data="04"/><preset caption="b2" data="2A610008010223148107AA0D"/></GROUP>)"
             R"(<group caption="C"><preset caption="c1" data="05"/></group>)"
             R"(<group caption="D"><preset caption="d1" data="2A610008010223148107AA0D"/></group>)"
             R"(</presets>)"},
            {"move a group down in the settings", [&] { pressInSettings(w, 0, -1, "bGDown"); }, ""},
            {"move a preset up in the settings", [&] { pressInSettings(w, 1, 1, "bPUp"); }, ""},
            {"remove a preset in the settings", [&] { pressInSettings(w, 2, 0, "bPRemove"); }, ""},
            {"edit a preset into another group",
             [&] {
                 AnswerModal<TfPresetEdit>([](TfPresetEdit *dialog) {
                     dialog->captionEdit()->setText(u"b1 & co"_s);
                     dialog->groupBox()->setEditText(u"A"_s);
                     dialog->dataEdit()->setText(u"0d0a"_s);
                     dialog->accept();
                 });
                 // button(1, 0) is the first preset of the second tab, A, which the earlier move
                 // made a2; the edit keeps it first in A, writes the caption escaped as &amp; and
                 // the data in upper case.
                 popUpOn(w, w.button(1, 0), "miEdit");
             },
             R"(<presets><note/>)"
             R"(<GROUP caption="B"><Preset caption="b1" data="04"/><preset caption="b2" data="2A610008010223148107AA0D"/></GROUP>)"
             R"(<group caption="A"><preset caption="b1 &amp; co" data="0D0A"/><preset caption="a1" data="01"/><preset caption="a3" data="03"/></group>)"
             R"(<group caption="C"/><group caption="D"><preset caption="d1" data="2A610008010223148107AA0D"/></group>)"
             R"(</presets>)"},
            {"rename a group in the settings",
             [&] {
                 AnswerModal<QInputDialog>([](QInputDialog *box) {
                     box->setTextValue(u"Renamed"_s);
                     box->accept();
                 });
                 // Row 1 of the settings list is A here, because B stands before it.
                 pressInSettings(w, 1, -1, "bGRename");
             },
             R"(<presets><note/>)"
             R"(<GROUP caption="B"><Preset caption="b1" data="04"/><preset caption="b2" data="2A610008010223148107AA0D"/></GROUP>)"
             R"(<group caption="Renamed"><preset caption="b1 &amp; co" data="0D0A"/><preset caption="a1" data="01"/><preset caption="a3" data="03"/></group>)"
             R"(<group caption="C"/><group caption="D"><preset caption="d1" data="2A610008010223148107AA0D"/></group>)"
             R"(</presets>)"},
            {"undo the removal in the settings", [&] { w.bar.aUndoRemoval->trigger(); },
             R"(<presets><note/>)"
             R"(<GROUP caption="B"><Preset caption="b1" data="04"/><preset caption="b2" data="2A610008010223148107AA0D"/></GROUP>)"
             R"(<group caption="Renamed"><preset caption="b1 &amp; co" data="0D0A"/><preset caption="a1" data="01"/><preset caption="a3" data="03"/></group>)"
             R"(<group caption="C"><preset caption="c1" data="05"/></group>)"
             R"(<group caption="D"><preset caption="d1" data="2A610008010223148107AA0D"/></group>)"
             R"(</presets>)"},
            {"remove a group in the settings", [&] { pressInSettings(w, 0, -1, "bGRemove"); }, ""},
            {"store the editor's packet",
             [&] {
                 // The first button of the first tab is now b1 & co, since removing B made Renamed
                 // the first tab; its packet goes into the editor, the SDATA row is replaced, and
                 // the result is stored back into the same preset.
                 popUpOn(w, w.button(0, 0), "miFrameCopy");
                 editor->setRowText(TfrPaket::RowSDATA, u"{$AB}"_s);
                 popUpOn(w, w.button(0, 0), "miStoreFromEditor");
             },
             R"(<presets><note/>)"
             R"(<group caption="Renamed"><preset caption="b1 &amp; co" data="0D0A0006AB37"/><preset caption="a1" data="01"/><preset caption="a3" data="03"/></group>)"
             R"(<group caption="C"><preset caption="c1" data="05"/></group>)"
             R"(<group caption="D"><preset caption="d1" data="2A610008010223148107AA0D"/></group>)"
             R"(</presets>)"},
            {"close the program", [&] { w.window.close(); },
             R"(<presets><note/>)"
             R"(<group caption="Renamed"><preset caption="b1 &amp; co" data="0D0A0006AB37"/><preset caption="a1" data="01"/><preset caption="a3" data="03"/></group>)"
             R"(<group caption="C"><preset caption="c1" data="05"/></group>)"
             R"(<group caption="D"><preset caption="d1" data="2A610008010223148107AA0D"/></group>)"
             R"(</presets>)"},
        };
        for (const Step &step : steps) {
            // Removing the file first lets its existence after the step show whether the step
            // wrote it.
            QFile::remove(u"config.xml"_s);
            step.act();
            const FileOnDisk file = FileOnDisk::read();
            // A cancelled save still writes the file with the presets as they were, while the four
            // settings steps with empty expectations must leave it unwritten.
            QVERIFY2(file.exists == !step.presets.isEmpty(), step.name);
            if (!file.exists)
                continue;
            QCOMPARE(file.presets, step.presets);
            // Closing is the one step whose rest of the file is not compared with what the window
            // loaded.
            if (QByteArrayView(step.name) != "close the program")
                QCOMPARE(file.rest, rest);
        }
        // No program message may have been shown during any step.
        QVERIFY(m_folder.messages.isEmpty());
    }
};

QTEST_MAIN(TestPresetFile)
#include "tst_presetfile.moc"

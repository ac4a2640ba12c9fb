#include "core/byteformat.h"
#include "core/presetstore.h"
#include "ui/packet/framepaket.h"
#include "ui/presets/presetedit.h"
#include "ui/presets/undonote.h"

#include "presetwindow.h"
#include "ui/common/answermodal.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr const char *TwoGroups = R"(<presets><group caption="A">
    <preset caption="p" data="01"/><preset caption="q" data="02"/></group>
    <group caption="B"><preset caption="r" data="2A610008010223148107AA0D"/></group></presets>)";

// The data of the preset of that caption in the config.xml on disk.
QString dataOnDisk(const char *caption)
{
    pugi::xml_document document;
    if (!document.load_file("config.xml"))
        return u"(no config.xml)"_s;
    const std::string xpath = std::string("//preset[@caption='") + caption + "']";
    return QString::fromUtf8(document.select_node(xpath.c_str()).node().attribute("data").value());
}

// The whole presets element on disk, as written.
QByteArray presetsTextOnDisk()
{
    pugi::xml_document document;
    document.load_file("config.xml");
    std::ostringstream text;
    document.document_element().child("presets").print(text, "", pugi::format_raw);
    return QByteArray::fromStdString(text.str());
}

} // namespace

// Editing a preset from its button's pop-up, and taking back removals from
// the bar, all reaching config.xml at once.
class TestPresetEdit : public QObject
{
    Q_OBJECT

    PresetTestFolder m_folder;
    QStringList &m_messages = m_folder.messages;

    static void popUpOn(PresetWindow &w, int sheet, int index, const char *item)
    {
        w.bar.PresetMouseDown(w.button(sheet, index));
        w.window.findChild<QAction *>(QLatin1StringView(item))->trigger();
    }

private slots:
    void initTestCase() { m_folder.captureMessages(); }
    void init()
    {
        m_folder.reset();
        QVERIFY(WriteConfigWithPresets(TwoGroups));
    }

    // Caption, group and data change in one edit; the data is read in the
    // form chosen in the dialog.
    void editReachesConfig_data()
    {
        QTest::addColumn<bool>("notation");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("hex, lower case") << false << u"0d0a"_s << u"0D0A"_s;
        QTest::newRow("brace notation") << true << u"AT{13,$0A}"_s << u"41540D0A"_s;
        QTest::newRow("notation of braces") << true << u"{123}x{125}"_s << u"7B787D"_s;
        // Stored as the rules make it; the one warning is looked at below.
        QTest::newRow("notation with faults") << true << u"A{zz}{BYTE(q)}"_s << u"410000"_s;
    }
    void editReachesConfig()
    {
        QFETCH(bool, notation);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        PresetWindow w;
        QVERIFY(w.show());
        w.tabs->setCurrentIndex(1);
        QString tooltip;
        AnswerModal<TfPresetEdit>([&](TfPresetEdit *dialog) {
            QCOMPARE(dialog->captionEdit()->text(), u"p"_s);
            QCOMPARE(dialog->groupBox()->currentText(), u"A"_s);
            QCOMPARE(dialog->dataEdit()->text(), u"01"_s);
            dialog->captionEdit()->setText(u"p & co"_s);
            dialog->groupBox()->setEditText(u"B"_s);
            if (notation)
                dialog->notationButton()->click();
            dialog->dataEdit()->setText(typed);
            tooltip = dialog->dataEdit()->toolTip();
            dialog->accept();
        });
        popUpOn(w, 0, 0, "miEdit");
        QCOMPARE(w.listing(), u"A[q] B[r,p && co]"_s);
        QCOMPARE(PresetsOnDisk(), u"A[q] B[r,p & co]"_s);
        QCOMPARE(dataOnDisk("p & co"), stored);
        // The tab in front stays in front.
        QCOMPARE(w.tabs->currentIndex(), 1);
        // Items the notation could not read are named while typing and in
        // one warning on saving.
        const QString faults = stored == u"410000"_s
                                   ? u"`{zz}`: není číslo, odesláno jako 00\n"
                                     u"`{BYTE(q)}`: není číslo, odesláno jako 00"_s
                                   : QString();
        QCOMPARE(tooltip, faults);
        QCOMPARE(m_messages, faults.isEmpty() ? QStringList() : QStringList{faults});
    }

    // Switching the form converts the data both ways; data that cannot be
    // read keeps the dialog open and changes nothing.
    void unreadableDataIsRefused()
    {
        PresetWindow w;
        QVERIFY(w.show());
        QStringList shown;
        AnswerModal<TfPresetEdit>([&](TfPresetEdit *dialog) {
            dialog->dataEdit()->setText(u"2A7B0D"_s);
            dialog->notationButton()->click();
            shown << dialog->dataEdit()->text();
            dialog->showAsNotation(false);
            shown << dialog->dataEdit()->text();
            dialog->dataEdit()->setText(u"0G"_s);
            dialog->accept();
            shown << (dialog->isVisible() ? u"open"_s : u"closed"_s);
            QVERIFY(!dialog->showAsNotation(true));
            dialog->groupBox()->setEditText(QString());
            dialog->reject();
        });
        popUpOn(w, 0, 1, "miEdit");
        QCOMPARE(shown, (QStringList{u"*{$7B,$0D}"_s, u"2A7B0D"_s, u"open"_s}));
        QCOMPARE(m_messages.size(), qsizetype(2));
        QCOMPARE(PresetsOnDisk(), u"A[p,q] B[r]"_s);
        QCOMPARE(dataOnDisk("q"), u"02"_s);
    }

    // The editor's packet, changed there, is stored back into the preset,
    // from the pop-up or through the dialog.
    void storeBackFromTheEditor()
    {
        PresetWindow w;
        QVERIFY(w.show());
        auto *editor = w.window.findChild<TfrPaket *>(u"frPaket1"_s);
        popUpOn(w, 1, 0, "miFrameCopy");
        // One data byte instead of two: LEN and SUM stored are those of
        // the changed packet.
        editor->setRowText(TfrPaket::RowSDATA, u"{$AB}"_s);
        popUpOn(w, 0, 0, "miStoreFromEditor");
        QCOMPARE(dataOnDisk("p"), u"2A610006010223AB9D0D"_s);

        editor->setRowText(TfrPaket::RowSDATA, u"{$CD}"_s);
        AnswerModal<TfPresetEdit>([](TfPresetEdit *dialog) {
            dialog->findChild<QPushButton *>(u"bFromEditor"_s)->click();
            dialog->accept();
        });
        popUpOn(w, 0, 1, "miEdit");
        QCOMPARE(dataOnDisk("q"), BytesToHex(editor->GetPacket()));
        QCOMPARE(PresetsOnDisk(), u"A[p,q] B[r]"_s);
        QVERIFY(m_messages.isEmpty());
    }

    // Removals from the bar come back at their places, the last first, with
    // Ctrl+Z or the status-bar note's link; config.xml is as before.
    void removalsAreUndone()
    {
        PresetWindow w;
        QVERIFY(w.show());
        const QByteArray before = presetsTextOnDisk();
        TUndoNote *note = w.window.findChild<TUndoNote *>();
        QVERIFY(note && !note->isVisible());

        popUpOn(w, 0, 0, "miRemove");
        QCOMPARE(PresetsOnDisk(), u"A[q] B[r]"_s);
        QVERIFY(note->isVisible());
        QVERIFY(note->text().contains(u"Odstraněno"_s));
        QCOMPARE(note->hideTimer().interval(), 10'000);
        w.bar.PresetMouseDown(w.bar.sheet(0));
        w.bar.miRemoveClick();
        QCOMPARE(PresetsOnDisk(), u"B[r]"_s);

        w.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QTest::keyClick(&w.window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(PresetsOnDisk(), u"A[q] B[r]"_s);
        QCOMPARE(w.listing(), u"A[q] B[r]"_s);
        emit note->linkActivated(u"undo"_s);
        QVERIFY(!note->isVisible());
        QCOMPARE(presetsTextOnDisk(), before);
        QCOMPARE(w.listing(), u"A[p,q] B[r]"_s);
        // Nothing left to take back.
        QVERIFY(!w.bar.aUndoRemoval->isEnabled());
        QVERIFY(!w.bar.undoRemoval());
        QVERIFY(m_messages.isEmpty());
    }
};

QTEST_MAIN(TestPresetEdit)
#include "tst_presetedit.moc"

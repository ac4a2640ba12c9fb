/*
 * Exercises TLanguage against files in the test data folder and a FixtureWindow that is open
 * during each test. init() builds a fresh window and language for every test. It routes the
 * language's message callback into m_messages and logs each translationStarting and
 * translationFinished signal along with the send button's text at that moment, which shows whether
 * widgets changed before or after each signal. The tests cover text lookup, translating open
 * windows and later dialogs, failures that throw AppError part-way through, missing and malformed
 * files, and paths resolved against the program's folder.
 */
#include "fixturewindow.h"

#include "core/apperror.h"
#include "core/programfolder.h"
#include "ui/lang/language.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Joins the data folder fixed at build time with a name under data/, for example "en.lng.xml". It
// does not check that the file exists, so the missing-file tests use it too.
QString DataFile(const QString &name)
{
    return QStringLiteral(TARVEL_TEST_DATA "/data/") + name;
}

} // namespace

class TestLanguage : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureWindow> m_window;
    // Both this and m_window are rebuilt in init(), so no loaded language or translated caption
    // carries over from one test to the next.
    std::unique_ptr<TLanguage> m_language;
    // Collects the texts the language hands to its showMessage callback.
    QStringList m_messages;
    // What the two signals reported, in order, with the send button's text
    // at that moment.
    QStringList m_events;

    // Makes English the starting point and forgets the signals that load raised, so later checks
    // of m_events see only what the step under test reports.
    void LoadEnglish()
    {
        m_language->LoadLanguageFile(DataFile(u"en.lng.xml"_s));
        m_events.clear();
    }

private slots:
    void init()
    {
        m_window = std::make_unique<FixtureWindow>();
        m_language = std::make_unique<TLanguage>();
        m_messages.clear();
        m_events.clear();
        // Replacing the callback means a not-found report is recorded here instead of being shown
        // to a user.
        m_language->showMessage = [this](const QString &text) { m_messages << text; };
        // The send button's text is read while the signal is emitted, which reveals whether
        // translation has touched the window yet.
        connect(m_language.get(), &TLanguage::translationStarting, this,
                [this] { m_events << u"starting: "_s + m_window->bSend->text(); });
        connect(m_language.get(), &TLanguage::translationFinished, this,
                [this](const QString &name, const QString &flag) {
                    m_events << u"finished %1 %2: %3"_s.arg(name, flag, m_window->bSend->text());
                });
    }

    // The language is released first, while the window it translated still exists.
    void cleanup()
    {
        m_language.reset();
        m_window.reset();
    }

    void getText_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        // GetText returns the default when nothing is loaded, and also when the key has no text,
        // differs only in case, is absent, or sits in a constant section inside the language. An
        // empty text is returned as empty, not replaced by the default.
        QTest::newRow("nothing loaded") << QString() << u"NoActivePort"_s << u"Built-in"_s;
        QTest::newRow("key with text")
            << u"en.lng.xml"_s << u"NoActivePort"_s << u"No active port (English file)"_s;
        QTest::newRow("key without text") << u"en.lng.xml"_s << u"PacketLine"_s << u"Built-in"_s;
        QTest::newRow("empty text") << u"en.lng.xml"_s << u"Preset"_s << QString();
        QTest::newRow("key in another case") << u"en.lng.xml"_s << u"Connecting"_s << u"Built-in"_s;
        QTest::newRow("absent key") << u"en.lng.xml"_s << u"TCPError"_s << u"Built-in"_s;
        QTest::newRow("const inside language")
            << u"constinlanguage.lng.xml"_s << u"NoActivePort"_s << u"Built-in"_s;
        // These two rows read files in different encodings, and the expected German and Czech
        // letters check that each one is decoded to the right characters.
        QTest::newRow("UTF-8 file")
            << u"menus.lng.xml"_s << u"Preset"_s << u"Voreinstellung für Geräte"_s;
        QTest::newRow("Windows-1250 file, CONST in capitals")
            << u"cz1250.lng.xml"_s << u"Connecting"_s << u"Probíhá připojování"_s;
    }
    void getText()
    {
        QFETCH(QString, file);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        if (!file.isEmpty())
            m_language->LoadLanguageFile(DataFile(file));
        QCOMPARE(m_language->GetText(key, u"Built-in"), expected);
    }

    void translatesOpenWindows()
    {
        FixtureWindow &w = *m_window;
        LoadEnglish();
        // The remembered name is the full path that was passed in.
        QCOMPARE(m_language->GetLanguageFileName(), DataFile(u"en.lng.xml"_s));
        QCOMPARE(w.windowTitle(), u"Tarvel Terminal"_s);
        QCOMPARE(w.mimFile->title(), u"File"_s);
        QCOMPARE(w.aSaveData->text(), u"Save data"_s);
        QCOMPARE(w.aSaveData->toolTip(), u"Save the captured data"_s);
        QCOMPARE(w.bSend->text(), u"Send"_s);
        QCOMPARE(w.bSend->toolTip(), u"Send the line"_s);
        QCOMPARE(w.gbSettings->title(), u"Settings"_s);
        QCOMPARE(w.pcPresets->tabText(0), u"Group"_s);
        // Both frames hold a check box named cbSUM, but only the one in frPaket2 is translated;
        // frPaket1's keeps its Czech caption.
        QCOMPARE(w.checksumBox(w.frPaket2)->text(), u"Checksum"_s);
        QCOMPARE(w.checksumBox(w.frPaket1)->text(), u"Součet"_s);
    }

    void laterFileChangesOnlyWhatItNames()
    {
        FixtureWindow &w = *m_window;
        LoadEnglish();
        // The second file is applied on top of the window as the English file left it. Texts it
        // gives replace the English ones, and those it leaves out, such as the action's tool tip,
        // the send button and the title, stay English.
        m_language->LoadLanguageFile(DataFile(u"menus.lng.xml"_s));
        QCOMPARE(m_language->GetLanguageFileName(), DataFile(u"menus.lng.xml"_s));
        QCOMPARE(w.mimFile->title(), u"Datei"_s);
        QCOMPARE(w.aSaveData->text(), u"Daten speichern"_s);
        QCOMPARE(w.aSaveData->toolTip(), u"Save the captured data"_s);
        QCOMPARE(w.bSend->text(), u"Send"_s);
        QCOMPARE(w.windowTitle(), u"Tarvel Terminal"_s);
        // Messages come from the current file only.
        QCOMPARE(m_language->GetText(u"NoActivePort", u"Built-in"), u"Built-in"_s);
    }

    // A caption of deeply nested tables, escaped in the file, shows as its
    // characters: taken for markup, laying it out overflowed the stack.
    void markupCaptionIsPlainText()
    {
        // 3000 repeats of a 15-character opening give 45000 characters of nested markup before the
        // x.
        const QString markup = u"<table><tr><td>"_s.repeated(3000) + u"x"_s;
        QTemporaryDir folder;
        QFile file(folder.filePath(u"deep.lng.xml"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The caption is HTML-escaped so it can sit in an XML attribute. Once parsed, it must come
        // back as the raw markup.
        file.write("<tarvelterminal><language name=\"Deep\"><forms><fMainTarvelTerm>"
                   "<lStatus Caption=\"" +
                   markup.toHtmlEscaped().toUtf8() +
                   "\"/></fMainTarvelTerm></forms></language></tarvelterminal>");
        file.close();

        m_language->LoadLanguageFile(file.fileName());
        // The window is shown and exposed so the label is actually laid out with its new text
        // before it is checked.
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QCOMPARE(m_window->lStatus->text(), markup);
        QCOMPARE(m_window->lStatus->textFormat(), Qt::PlainText);
    }

    // Loading applies every section named "forms" in any case.
    void everyFormsSectionAppliesOnLoad()
    {
        // The expected captions show one control set from a section named forms and another from
        // one named FORMS, and both must appear after one load.
        m_language->LoadLanguageFile(DataFile(u"twosections.lng.xml"_s));
        QCOMPARE(m_window->bSend->text(), u"From forms"_s);
        QCOMPARE(m_window->gbSettings->title(), u"From FORMS"_s);
    }

    void signalsFrameTheTranslation_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("events");

        // The starting event sees the Czech caption and the finished event the translated one. A
        // file without name or flag reports "language" and an empty flag, and a file without forms
        // reports its name and flag but leaves the caption as it was.
        QTest::newRow("named, with flag")
            << u"en.lng.xml"_s
            << QStringList{u"starting: Odeslat"_s, u"finished English FLAG_UK: Send"_s};
        QTest::newRow("no name, no flag")
            << u"constinlanguage.lng.xml"_s
            << QStringList{u"starting: Odeslat"_s, u"finished language : Odeslat"_s};
        QTest::newRow("no forms") << u"cz1250.lng.xml"_s
                                  << QStringList{u"starting: Odeslat"_s,
                                                 u"finished Čeština FLAG_CZ: Odeslat"_s};
    }
    void signalsFrameTheTranslation()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, events);
        m_language->LoadLanguageFile(DataFile(file));
        QCOMPARE(m_events, events);
    }

    void failedTranslationStopsAtTheFault_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("sendButton");
        QTest::addColumn<QString>("settingsBox");

        // Each row gives the expected error and the send button and settings box captions left
        // after the throw, showing how far each file got before its fault.
        QTest::newRow("unknown attribute")
            << u"unknownattribute.lng.xml"_s << u"Property \"Foo\" not found on \"gbSettings\""_s
            << u"Applied"_s << u"Applied"_s;
        QTest::newRow("property the control lacks")
            << u"missingproperty.lng.xml"_s << u"Property \"Caption\" not found on \"eSend\""_s
            << u"Applied"_s << u"Nastavení"_s;
        QTest::newRow("attribute on forms")
            << u"formsattribute.lng.xml"_s << u"Property \"Title\" not found on \"Application\""_s
            << u"Odeslat"_s << u"Nastavení"_s;
    }
    void failedTranslationStopsAtTheFault()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        QFETCH(QString, sendButton);
        QFETCH(QString, settingsBox);
        FixtureWindow &w = *m_window;
        try {
            m_language->LoadLanguageFile(DataFile(file));
            // Reaching this line means LoadLanguageFile returned without throwing.
            QFAIL("no exception");
        } catch (const AppError &error) {
            QCOMPARE(error.message(), message);
        }
        QCOMPARE(w.bSend->text(), sendButton);
        QCOMPARE(w.gbSettings->title(), settingsBox);
        // Controls no row reaches keep their starting values: no tool tip, no line edit text, and
        // the Czech status caption.
        QCOMPARE(w.gbSettings->toolTip(), QString());
        QCOMPARE(w.eSend->text(), QString());
        QCOMPARE(w.lStatus->text(), u"Stav"_s);
        // Even after a failure the file counts as the current one, and translationFinished is
        // still emitted with the button text as the fault left it.
        QCOMPARE(m_language->GetLanguageFileName(), DataFile(file));
        QCOMPARE(m_events, (QStringList{u"starting: Odeslat"_s,
                                        u"finished Faulty FLAG_PL: "_s + sendButton}));
    }

    void missingFileChangesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shownName");

        // A name starting with a backslash is resolved under the program's folder, and the message
        // shows the resolved path with forward slashes.
        QTest::newRow("full name")
            << DataFile(u"absent.lng.xml"_s) << DataFile(u"absent.lng.xml"_s);
        QTest::newRow("in the program's folder")
            << u"\\lng\\absent.lng.xml"_s << ProgramFolder() + u"lng/absent.lng.xml"_s;
    }
    void missingFileChangesNothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, shownName);
        LoadEnglish();
        m_language->LoadLanguageFile(name);
        // A missing file is only reported through showMessage. No signal is raised, and the
        // English file stays current for both the name and the texts.
        QCOMPARE(m_messages, QStringList{u"Language file:\"%1\" not found!"_s.arg(shownName)});
        QCOMPARE(m_events, QStringList());
        QCOMPARE(m_language->GetLanguageFileName(), DataFile(u"en.lng.xml"_s));
        QCOMPARE(m_language->GetText(u"NoActivePort", u"Built-in"),
                 u"No active port (English file)"_s);
    }

    // A remembered file whose folder is gone is taken from the shipped ones
    // under the same name.
    void goneFileFallsBackToTheShippedOne()
    {
        // Copies the English file into tt.files under the program's folder for this test. The
        // guard removes the copy even when a check fails and returns early.
        const QString shipped = ProgramFolder() + u"tt.files/"_s;
        QVERIFY(QDir().mkpath(shipped));
        const auto removeCopy = qScopeGuard([&] { QFile::remove(shipped + u"en.lng.xml"_s); });
        QVERIFY(QFile::copy(DataFile(u"en.lng.xml"_s), shipped + u"en.lng.xml"_s));

        // This path's folder does not exist. The load must still pick up the copy in tt.files
        // without any not-found message.
        m_language->LoadLanguageFile(u"/usr/share/moved-away/tt.files/en.lng.xml"_s);
        QCOMPARE(m_messages, QStringList());
        QCOMPARE(m_language->GetLanguageFileName(), shipped + u"en.lng.xml"_s);
        QCOMPARE(m_window->bSend->text(), u"Send"_s);
    }

    void malformedFileKeepsCurrentLanguage()
    {
        LoadEnglish();
        try {
            // A parse error throws an AppError naming the file and the offset of the fault.
            // Neither signal is emitted, and the English file stays current.
            m_language->LoadLanguageFile(DataFile(u"broken.lng.xml"_s));
            QFAIL("no exception");
        } catch (const AppError &error) {
            QVERIFY2(error.message().contains(u"broken.lng.xml"), qPrintable(error.message()));
            QVERIFY2(error.message().contains(u"at offset"), qPrintable(error.message()));
        }
        QCOMPARE(m_events, QStringList());
        QCOMPARE(m_language->GetLanguageFileName(), DataFile(u"en.lng.xml"_s));
        QCOMPARE(m_language->GetText(u"NoActivePort", u"Built-in"),
                 u"No active port (English file)"_s);
    }

    void translateForm_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("okButton");

        // TranslateForm applies the loaded file to a dialog created afterwards. The window name
        // matches in any case, and in the two-section file only the lower-case forms section
        // reaches the dialog. With no file loaded, or a file without forms, the Czech texts stay.
        QTest::newRow("nothing loaded") << QString() << u"Nové spojení"_s << u"Připojit"_s;
        QTest::newRow("window name in another case")
            << u"en.lng.xml"_s << u"New connection"_s << u"Connect"_s;
        QTest::newRow("only the lower-case forms section")
            << u"twosections.lng.xml"_s << u"Dialog from forms"_s << u"Připojit"_s;
        QTest::newRow("file without forms")
            << u"cz1250.lng.xml"_s << u"Nové spojení"_s << u"Připojit"_s;
    }
    void translateForm()
    {
        QFETCH(QString, file);
        QFETCH(QString, title);
        QFETCH(QString, okButton);
        if (!file.isEmpty())
            m_language->LoadLanguageFile(DataFile(file));
        FixtureDialog dialog;
        m_language->TranslateForm(&dialog);
        QCOMPARE(dialog.windowTitle(), title);
        QCOMPARE(dialog.bOk->text(), okButton);
    }

    void findLanguages_data()
    {
        QTest::addColumn<QString>("pattern");
        // Backslash and slash separators in the pattern must find the same four files.
        QTest::newRow("slashes") << DataFile(u"languages/*.lng.xml"_s);
        QTest::newRow("backslashes") << DataFile(u"languages\\*.lng.xml"_s);
    }
    void findLanguages()
    {
        QFETCH(QString, pattern);
        const QString folder = DataFile(u"languages/"_s);
        // FindLanguages returns how many files it found, and the list is then read back through
        // languageCount and languageAt.
        QCOMPARE(m_language->FindLanguages(pattern), 4);
        QStringList found;
        for (qsizetype i = 0; i < m_language->languageCount(); ++i) {
            const TLanguageItem *item = m_language->languageAt(i);
            // The folder prefix is cut off so entries compare by file name alone. H-UPPER comes
            // after c-unnamed, so the order ignores case, and a file without a name or flag shows
            // "?" for both.
            found << u"%1 %2 %3"_s.arg(item->displayName(), item->flag(),
                                       item->fileName().sliced(folder.size()));
        }
        QCOMPARE(found,
                 (QStringList{u"English FLAG_UK a-english.lng.xml"_s,
                              u"Prefixed FLAG_DE b-prefixed.lng.xml"_s, u"? ? c-unnamed.lng.xml"_s,
                              u"Upper FLAG_US H-UPPER.LNG.XML"_s}));

        // The list is rebuilt, not added to.
        QCOMPARE(m_language->FindLanguages(folder + u"*.none"_s), 0);
        // Index 0 of the now empty list gives nullptr.
        QCOMPARE(m_language->languageAt(0), nullptr);
    }

    void fileInAnotherNamespaceStillLoads()
    {
        // The file's XML namespace differs from the usual one, yet its texts still reach the
        // window.
        m_language->LoadLanguageFile(DataFile(u"othernamespace.lng.xml"_s));
        QCOMPARE(m_window->bSend->text(), u"Other send"_s);
    }

    void namesInTheProgramFolder()
    {
        const QString folder = ProgramFolder();
        QVERIFY(QDir(folder).mkpath(u"lng"_s));
        // The guard removes both copies at the end, even when a check fails early.
        const auto removeCopies = qScopeGuard([&] {
            QDir(folder + u"lng"_s).removeRecursively();
            QFile::remove(folder + u"tst-en.lng.xml"_s);
        });
        QVERIFY(QFile::copy(DataFile(u"en.lng.xml"_s), folder + u"lng/en.lng.xml"_s));
        QVERIFY(QFile::copy(DataFile(u"en.lng.xml"_s), folder + u"tst-en.lng.xml"_s));

        // A leading backslash resolves under the program's folder, and the stored name uses
        // forward slashes.
        m_language->LoadLanguageFile(u"\\lng\\en.lng.xml"_s);
        QCOMPARE(m_language->GetLanguageFileName(), folder + u"lng/en.lng.xml"_s);
        QCOMPARE(m_window->bSend->text(), u"Send"_s);

        // A pattern with a leading backslash is resolved under the program's folder in the same
        // way.
        QCOMPARE(m_language->FindLanguages(u"\\lng\\*.lng.xml"_s), 1);
        QCOMPARE(m_language->languageAt(0)->fileName(), folder + u"lng/en.lng.xml"_s);
        // No pattern: the language files lying in the program's folder itself.
        QCOMPARE(m_language->FindLanguages(QString()), 1);
        QCOMPARE(m_language->languageAt(0)->fileName(), folder + u"tst-en.lng.xml"_s);
    }
};

QTEST_MAIN(TestLanguage)
#include "tst_language.moc"

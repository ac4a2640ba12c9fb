/*
 * Loads a language file into the translator and applies its texts. LoadLanguageFile resolves the
 * name, parses it with LoadXmlFile and keeps the document as the current one, then passes every
 * FORMS section to ApplyFormsToApplication between the two signals. TranslateForm and GetText
 * later read that same kept document, so they find nothing until a load has succeeded.
 * FindLanguages is separate: it parses each matching file into its own TLanguageItem for the menu
 * and leaves the current document alone.
 */
#include "language.h"

#include "applyelement.h"
#include "core/apperror.h"
#include "core/programfolder.h"
#include "languagedocument.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>

namespace {

void ShowMessageBox(const QString &text)
{
    // With no active window the box has no parent.
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, QApplication::activeWindow());
    // Plain text, so a file name containing < or & is shown as written and not read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

// The message box is only the default reporter; assigning showMessage replaces it for every later
// report.
TLanguage::TLanguage(QObject *parent) : QObject(parent), showMessage(ShowMessageBox) {}

TLanguage::~TLanguage() = default;

namespace {

// A remembered file that is gone, because the program was moved or updated
// to another folder, is looked for under its name among the shipped ones.
QString existingLanguageFile(const QString &fullName)
{
    // A file under the resolved name wins. Otherwise the same file name is tried in tt.files/ of
    // the program folder, for example ".../old/tt.lng.en.xml" becomes ProgramFolder() +
    // "tt.files/tt.lng.en.xml". If that is absent too, the first name comes back so the caller
    // reports it.
    if (QFileInfo(fullName).isFile())
        return fullName;
    const QString shipped =
        ProgramFolder() + QStringLiteral("tt.files/") + QFileInfo(fullName).fileName();
    return QFileInfo(shipped).isFile() ? shipped : fullName;
}

} // namespace

void TLanguage::LoadLanguageFile(const QString &fileName)
{
    const QString fullName = existingLanguageFile(ResolveProgramPath(fileName));
    // Returning here leaves m_document and m_fileName as they were.
    if (!QFileInfo(fullName).isFile()) {
        showMessage(QStringLiteral("Language file:\"%1\" not found!").arg(fullName));
        return;
    }
    // LoadXmlFile throws before this assignment on a parse failure, so the old document stays
    // current. From here on the new file is current even if applying it fails.
    m_document = LoadXmlFile(fullName);
    m_fileName = fullName;

    // Emitted only once the file has parsed; the catch below makes sure translationFinished always
    // follows.
    emit translationStarting();
    // Without a `language` child this is a null node: the loop runs zero times and
    // finishTranslation reports "language" and an empty flag.
    const pugi::xml_node language = m_document->document_element().child("language");
    try {
        for (const pugi::xml_node section : language.children()) {
            // Matched in any letter case, so "forms" and "FORMS" both apply here.
            if (IsElementNamed(section, u"FORMS"))
                ApplyFormsToApplication(section);
        }
    } catch (...) {
        // Listeners get translationFinished even on failure, then the exception goes on to the
        // caller unchanged.
        finishTranslation(language);
        throw;
    }
    finishTranslation(language);
}

void TLanguage::finishTranslation(const pugi::xml_node &language)
{
    // Only a missing name falls back to "language"; a present but empty name gives an empty
    // string.
    const pugi::xml_attribute name = language.attribute("name");
    emit translationFinished(name ? QString::fromUtf8(name.value()) : QStringLiteral("language"),
                             QString::fromUtf8(language.attribute("flag").value()));
}

void TLanguage::TranslateForm(QWidget *window) const
{
    // Before any successful load, or for a null window, nothing is translated.
    if (!m_document || !window)
        return;
    // Only a section named exactly "forms" counts here, unlike when a file is
    // loaded; files write it so and then work for both.
    const pugi::xml_node forms = m_document->document_element().child("language").child("forms");
    const QString name = window->objectName();
    // Only the first element matching the object name is applied; a window without an object name
    // matches none.
    for (const pugi::xml_node element : forms.children()) {
        if (IsElementNamed(element, name)) {
            ApplyElement(window, element);
            return;
        }
    }
}

QString TLanguage::GetText(QStringView key, QStringView defaultText) const
{
    if (m_document) {
        // The CONST section is looked for among the root's own children, not inside `language`.
        // For example, <CONST><msgSaved text="Saved"/></CONST> gives "Saved" for the key
        // "msgSaved".
        for (const pugi::xml_node section : m_document->document_element().children()) {
            if (!IsElementNamed(section, u"CONST"))
                continue;
            const pugi::xml_attribute text =
                section.child(key.toUtf8().constData()).attribute("text");
            if (text)
                return QString::fromUtf8(text.value());
            // Only the first CONST section is consulted; a key missing there falls back to the
            // default even if a later section has it.
            break;
        }
    }
    return defaultText.toString();
}

qsizetype TLanguage::FindLanguages(const QString &pattern)
{
    // Cleared first, so a pattern matching no files leaves the list empty.
    m_languages.clear();
    const QFileInfo patternInfo(pattern.isEmpty() ? ProgramFolder() + QStringLiteral("*lng.xml")
                                                  : ResolveProgramPath(pattern));
    const QDir folder = patternInfo.dir();
    // Sorted by file name, so that the menu keeps one order from run to run
    // whatever order the file system lists the folder in.
    const QStringList entries =
        folder.entryList({patternInfo.fileName()}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &entry : entries) {
        const QString fileName = folder.filePath(entry);
        std::unique_ptr<pugi::xml_document> document;
        try {
            // Unreadable or malformed files are skipped without a message; exceptions other than
            // AppError still propagate.
            document = LoadXmlFile(fileName);
        } catch (const AppError &) {
            continue;
        }
        if (IsLanguageDocument(*document))
            m_languages.push_back(std::make_unique<TLanguageItem>(fileName, std::move(document)));
    }
    return languageCount();
}

const TLanguageItem *TLanguage::languageAt(qsizetype index) const
{
    // Also rejects negative values, such as an entry whose data is not a valid index.
    if (index < 0 || index >= languageCount())
        return nullptr;
    return m_languages[std::size_t(index)].get();
}

TLanguage &Language()
{
    // A function-local static: built on the first call and destroyed at program exit.
    static TLanguage language;
    return language;
}

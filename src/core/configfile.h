#pragma once

#include <QString>

#include <pugixml.hpp>

#include <memory>
#include <string>

class QLockFile;

// The full path of the configuration file the program works with: the
// default name in the working folder. For messages of parts that hold no
// ConfigFile.
[[nodiscard]] QString ConfigFilePath();

// The configuration document and its file. Loading never destroys a file it
// cannot read: such a file is moved aside under a new name before anything
// could overwrite it. Saving replaces the file atomically.
//
// Two programs sharing one file would each write their own document over
// the other's: the first to load claims the file with a lock file beside it
// (<name>.lock, held until this object goes), and any other reads it only.
class ConfigFile
{
public:
    enum class LoadResult
    {
        Missing,
        Loaded,
        Unreadable
    };

    static constexpr const char *DefaultName = "config.xml";

    explicit ConfigFile(QString fileName = QString::fromLatin1(DefaultName));
    ~ConfigFile();
    ConfigFile(const ConfigFile &) = delete;
    ConfigFile &operator=(const ConfigFile &) = delete;

    // Claims the file, then reads it. Missing and Unreadable leave a fresh
    // document holding only the root element.
    LoadResult load();

    // Another running program holds the file's lock: this document was read
    // but is never written (save() leaves the file alone), and an unreadable
    // file is not moved aside.
    [[nodiscard]] bool isReadOnly() const { return m_readOnly; }
    // The file's full path, as messages name it.
    [[nodiscard]] QString absoluteFileName() const;

    // After an Unreadable load: the parser's message, and where the
    // unreadable file now is (empty if it could not be moved, in which case
    // save() refuses to overwrite it).
    [[nodiscard]] const QString &errorMessage() const { return m_errorMessage; }
    [[nodiscard]] const QString &keptAs() const { return m_keptAs; }

    // Writes the document; throws AppError, naming the file's full path,
    // when the file cannot be written. Does nothing when read-only.
    void save() const;
    // What save() writes: indented, unless that would make the file more
    // than about twice as large as the document itself.
    [[nodiscard]] std::string text() const;

    [[nodiscard]] pugi::xml_document &document() { return m_document; }
    [[nodiscard]] pugi::xml_node root() const { return m_document.document_element(); }
    // The root's child of that exact name, appended empty when missing.
    pugi::xml_node child(const char *name);

    [[nodiscard]] const QString &fileName() const { return m_fileName; }

    static constexpr const char *RootName = "tarvel_terminal";

private:
    void reset();
    void claim();
    QString keepUnreadableFile();

    QString m_fileName;
    pugi::xml_document m_document;
    QString m_errorMessage;
    QString m_keptAs;
    bool m_mustNotOverwrite = false;
    std::unique_ptr<QLockFile> m_lock;
    bool m_readOnly = false;
};

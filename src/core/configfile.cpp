#include "configfile.h"

#include "apperror.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

#include <sstream>
#include <string_view>

namespace {

constexpr std::string_view Indent = "  ";

// Counts the bytes that indentation adds to a document, and stops as soon as
// they pass a limit. Each element (or other node) starts a line indented by
// its depth; an element with content other than a lone text also ends on a
// line of its own. Text nodes inside mixed content are not indented, so the
// count is an upper bound.
class IndentationCounter : public pugi::xml_tree_walker
{
public:
    explicit IndentationCounter(std::size_t limit) : m_limit(limit) {}

    bool for_each(pugi::xml_node &node) override
    {
        const std::size_t line = std::size_t(depth()) * Indent.size() + 1;
        m_bytes += endsOnALineOfItsOwn(node) ? 2 * line : line;
        return m_bytes <= m_limit;
    }

    [[nodiscard]] bool withinLimit() const { return m_bytes <= m_limit; }

private:
    static bool endsOnALineOfItsOwn(const pugi::xml_node &node)
    {
        const pugi::xml_node first = node.first_child();
        return first && (first.next_sibling() || first.type() != pugi::node_pcdata);
    }

    std::size_t m_limit;
    std::size_t m_bytes = 0;
};

std::string Serialise(const pugi::xml_document &document, unsigned int flags)
{
    std::ostringstream text;
    document.save(text, Indent.data(), flags, pugi::encoding_utf8);
    return text.str();
}

} // namespace

ConfigFile::ConfigFile(QString fileName) : m_fileName(std::move(fileName))
{
    reset();
}

QString ConfigFilePath()
{
    return QFileInfo(QString::fromLatin1(ConfigFile::DefaultName)).absoluteFilePath();
}

ConfigFile::~ConfigFile() = default;

QString ConfigFile::absoluteFileName() const
{
    return QFileInfo(m_fileName).absoluteFilePath();
}

// A lock left by a program that is gone is taken over. A lock that cannot
// be made at all (a folder the user cannot write) claims nothing: saving
// will then tell why it fails.
void ConfigFile::claim()
{
    if (m_lock)
        return;
    auto lock = std::make_unique<QLockFile>(m_fileName + QStringLiteral(".lock"));
    if (lock->tryLock(0))
        m_lock = std::move(lock);
    else
        m_readOnly = lock->error() == QLockFile::LockFailedError;
}

void ConfigFile::reset()
{
    m_document.reset();
    m_document.append_child(RootName);
}

ConfigFile::LoadResult ConfigFile::load()
{
    m_errorMessage.clear();
    m_keptAs.clear();
    m_mustNotOverwrite = false;
    claim();
    if (!QFileInfo::exists(m_fileName)) {
        reset();
        return LoadResult::Missing;
    }
    QFile file(m_fileName);
    QByteArray content;
    if (file.open(QIODevice::ReadOnly))
        content = file.readAll();
    pugi::xml_parse_result result;
    if (file.error() != QFileDevice::NoError) {
        m_errorMessage = file.errorString();
    } else {
        result = m_document.load_buffer(content.constData(), std::size_t(content.size()));
        if (result && m_document.document_element())
            return LoadResult::Loaded;
        m_errorMessage = result ? QStringLiteral("The file has no root element.")
                                : QStringLiteral("%1 (at byte %2)")
                                      .arg(QString::fromUtf8(result.description()))
                                      .arg(result.offset);
    }
    reset();
    // The program holding the file deals with it; it is not taken away
    // from under it.
    if (!m_readOnly)
        m_keptAs = keepUnreadableFile();
    m_mustNotOverwrite = m_keptAs.isEmpty();
    return LoadResult::Unreadable;
}

QString ConfigFile::keepUnreadableFile()
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = m_fileName + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = m_fileName + QStringLiteral(".unreadable-%1-%2").arg(stamp).arg(n);
    return QFile::rename(m_fileName, target) ? target : QString();
}

pugi::xml_node ConfigFile::child(const char *name)
{
    pugi::xml_node rootElement = root();
    pugi::xml_node found = rootElement.child(name);
    return found ? found : rootElement.append_child(name);
}

void ConfigFile::save() const
{
    if (m_readOnly)
        return;
    if (m_mustNotOverwrite)
        throw AppError(QStringLiteral("\"%1\" could not be read and was not replaced.")
                           .arg(absoluteFileName()));
    const std::string bytes = text();

    QSaveFile file(m_fileName);
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size()) &&
                         file.commit();
    if (!written)
        throw AppError(QStringLiteral("Cannot write file \"%1\". %2")
                           .arg(absoluteFileName(), file.errorString()));
}

// The indented form, as long as indentation adds no more bytes than the
// document holds without it. A deeply nested document would otherwise grow
// with the square of its depth; it is written without line breaks instead.
std::string ConfigFile::text() const
{
    const std::string raw = Serialise(m_document, pugi::format_raw);
    IndentationCounter counter(raw.size());
    // The walk loops over the tree; it does not recurse, whatever the depth.
    m_document.root().traverse(counter);
    return counter.withinLimit() ? Serialise(m_document, pugi::format_default) : raw;
}

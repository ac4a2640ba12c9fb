// Fuzz target for reading config.xml. The input is the file. It is loaded as
// the program loads it at start, and read the way the program reads it:
// window placement and view switches, the connection history and the last
// good connection, the preset groups and presets (and reordering them).
//
// Checked: a file is loaded or set aside, never both and never lost; what
// save would write parses back to the same document and stays within a
// small multiple of the document's own size; values that are not numbers
// are reported as conversion errors, nothing else escapes.

#include "core/apperror.h"
#include "core/byteformat.h"
#include "core/configfile.h"
#include "core/presetstore.h"
#include "core/xmlattribute.h"
#include "fuzzcheck.h"
#include "fuzzfile.h"
#include "link/connectionnode.h"

#include <QFile>

#include <cstddef>
#include <cstdint>
#include <sstream>

namespace {

std::string rawText(const pugi::xml_document &document)
{
    std::ostringstream text;
    document.save(text, "", pugi::format_raw, pugi::encoding_utf8);
    return text.str();
}

// Converting may fail with a conversion error, as the program reports it.
template <typename Read>
void readReporting(Read read)
{
    try {
        read();
    } catch (const AppError &) {
    }
}

void readPlacement(const pugi::xml_node &root)
{
    for (const char *name : {"top", "left", "width", "height", "packetFrameWidth"})
        readReporting([&] { (void)VariantToInt(ReadAttribute(root, name, 0)); });
    for (const char *name : {"viewPacket", "viewPresets", "viewCommonicationLog", "viewStatusBar"})
        readReporting([&] { (void)VariantToBool(ReadAttribute(root, name, true)); });
}

void readConnections(const pugi::xml_node &root)
{
    readReporting([&] { (void)Connection::HistoryEntries(root); });
    readReporting([&] { (void)Connection::LastGoodConnection(root); });
    for (const pugi::xml_node &node : root.children()) {
        if (!Connection::IsConnectionNode(node))
            continue;
        const Connection::ConnectionSettings settings = Connection::ReadConnection(node);
        readReporting([&] { Connection::RequireNumbers(settings); });
        readReporting([&] { (void)Connection::HistoryDisplayText(node); });
        // Written again, the settings read back as the same link.
        if (settings.kind != Connection::Kind::Other) {
            pugi::xml_document scratch;
            const pugi::xml_node written = scratch.append_child("connection");
            Connection::WriteConnection(written, settings);
            FUZZ_CHECK(Connection::SameLink(Connection::ReadConnection(written), settings));
            FUZZ_CHECK(Connection::StoredAsWritten(written, settings));
        }
    }
}

void readPresets(const pugi::xml_node &root)
{
    using namespace PresetStore;
    const pugi::xml_node presets = root.child(PresetsName);
    for (pugi::xml_node group : presets.children()) {
        if (!IsElementOfKind(group, GroupName))
            continue;
        const QString caption = Caption(group);
        if (!caption.isEmpty())
            FUZZ_CHECK(!FindGroup(presets, caption).empty());
        for (const pugi::xml_node &preset : group.children()) {
            if (!IsElementOfKind(preset, PresetName))
                continue;
            (void)Caption(preset);
            readReporting(
                [&] { (void)HexToBytes(QByteArrayView(preset.attribute("data").value())); });
        }
    }
    // Reordering keeps every element in the tree.
    if (const pugi::xml_node first = presets.find_child(
            [](const pugi::xml_node &node) { return IsElementOfKind(node, GroupName); })) {
        MoveElement(first, GroupName, 1);
        FUZZ_CHECK(first.parent() == presets);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString fileName = WriteFuzzInput(QByteArrayView(data, static_cast<qsizetype>(size)),
                                            QStringLiteral("config.xml"));
    // One file, claimed once, as by one running program.
    static ConfigFile config(fileName);
    const ConfigFile::LoadResult result = config.load();
    if (result == ConfigFile::LoadResult::Unreadable) {
        FUZZ_CHECK(!config.errorMessage().isEmpty());
        FUZZ_CHECK(!config.keptAs().isEmpty());
        FUZZ_CHECK(!QFile::exists(fileName));
        QFile::remove(config.keptAs());
        return 0;
    }
    FUZZ_CHECK(result == ConfigFile::LoadResult::Loaded);
    FUZZ_CHECK(config.root());

    const std::string raw = rawText(config.document());
    const std::string saved = config.text();
    FUZZ_CHECK(saved.size() <= 3 * raw.size() + 64);
    pugi::xml_document again;
    FUZZ_CHECK(again.load_buffer(saved.data(), saved.size()));
    FUZZ_CHECK(rawText(again) == raw);

    readPlacement(config.root());
    readConnections(config.root());
    readPresets(config.root());
    return 0;
}

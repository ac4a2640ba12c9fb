// Fuzz target for reading a language file. The input is the file, read as
// the language menu and the translator read it: the encoding from the file
// (byte-order mark, declaration, Windows-1250 converted first), then the
// check that the root is in the language namespace, then every element's
// and attribute's name and text as the translator looks them up.
//
// The translator's other half puts the texts on widgets and needs a display;
// this target covers everything up to that point.
//
// Checked: a file is parsed or refused with an error naming it; nothing
// else escapes; texts come out as valid UTF-16 (no lone surrogates).

#include "core/apperror.h"
#include "fuzzcheck.h"
#include "fuzzfile.h"
#include "ui/lang/languagedocument.h"

#include <cstddef>
#include <cstdint>

namespace {

void checkText(const QString &text)
{
    FUZZ_CHECK(text.isValidUtf16());
}

// Visits the tree without recursion, however deep it is.
void readEveryText(const pugi::xml_node &root)
{
    for (pugi::xml_node node = root; node;) {
        checkText(NodeName(node));
        checkText(QString::fromUtf8(node.value()));
        (void)IsElementNamed(node, u"const");
        for (const pugi::xml_attribute &attribute : node.attributes()) {
            checkText(QString::fromUtf8(attribute.name()));
            checkText(QString::fromUtf8(attribute.value()));
        }
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && node != root && !node.next_sibling())
            node = node.parent();
        node = node == root ? pugi::xml_node() : node.next_sibling();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString fileName = WriteFuzzInput(QByteArrayView(data, static_cast<qsizetype>(size)),
                                            QStringLiteral("tt.lng.fuzz.xml"));
    std::unique_ptr<pugi::xml_document> document;
    try {
        document = LoadXmlFile(fileName);
    } catch (const AppError &error) {
        FUZZ_CHECK(error.message().contains(fileName));
        return 0;
    }
    FUZZ_CHECK(document != nullptr);
    (void)IsLanguageDocument(*document);
    if (const pugi::xml_node root = document->document_element())
        readEveryText(root);
    return 0;
}

/*
 * Checks that RemovalUndo takes nodes out of a pugixml document and gives them back. remove
 * detaches a node and records it with a number and a key list. takeLast hands back the newest
 * record, and restoreInto puts its node back under a parent the caller picks. Documents are
 * compared as raw text, so a restore must return the element to its exact place among its
 * siblings.
 */
#include "core/removalundo.h"

#include <QTest>

#include <sstream>

namespace {

// The note between the groups makes position matter: group A put back at the end of presets would
// follow the note and fail the byte comparison.
constexpr const char *Presets = "<root><presets>"
                                "<group caption='A'><preset caption='a1'/><preset caption='a2'/>"
                                "<preset caption='a3'/></group>"
                                "<note/><group caption='B'><preset caption='b1'/></group>"
                                "</presets></root>";

QByteArray text(const pugi::xml_document &document)
{
    std::ostringstream out;
    // Raw output with no declaration has no indentation, so two documents compare equal only when
    // node order and attributes match exactly.
    document.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return QByteArray::fromStdString(out.str());
}

pugi::xml_node select(const pugi::xml_document &document, const char *xpath)
{
    // Takes the first match; a path that matches nothing gives a null node.
    return document.select_node(xpath).node();
}

} // namespace

class TestRemovalUndo : public QObject
{
    Q_OBJECT

private slots:
    // Removals taken back in reverse order give the document back byte for
    // byte, whichever element (first, middle, last, a group holding one
    // removed before) went; each comes back with its keys. Each removal is
    // "element|parent", both as paths.
    void undoRestoresTheSamePlace_data()
    {
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("middle preset") << QStringList{"//preset[@caption='a2']|//group[1]"};
        QTest::newRow("first and last preset") << QStringList{"//preset[@caption='a1']|//group[1]",
                                                              "//preset[@caption='a3']|//group[1]"};
        QTest::newRow("a preset, then its group")
            << QStringList{"//preset[@caption='a2']|//group[1]", "//group[1]|/root/presets"};
        QTest::newRow("last group, then the only child of the root")
            << QStringList{"//group[@caption='B']|/root/presets", "/root/presets|/root"};
    }
    void undoRestoresTheSamePlace()
    {
        QFETCH(QStringList, removed);
        pugi::xml_document document;
        QVERIFY(document.load_string(Presets));
        const QByteArray original = text(document);
        RemovalUndo undo;
        // Numbers start at 1, so the i-th removal carries number i and keys {10i, 10i+1}. For
        // example, the second gets 2 and {20, 21}. The reverse loop checks these to show that the
        // newest record comes out first.
        for (quint64 key = 1; key <= quint64(removed.size()); ++key) {
            const QByteArray element = removed.at(qsizetype(key) - 1).section(u'|', 0, 0).toUtf8();
            QVERIFY(
                undo.remove(select(document, element.constData()), key, {key * 10, key * 10 + 1}));
        }
        // Makes sure the removals really changed the document, so the final comparison cannot pass
        // without any restore.
        QVERIFY(text(document) != original);
        for (quint64 key = quint64(removed.size()); key > 0; --key) {
            const std::unique_ptr<RemovalUndo::Removal> removal = undo.takeLast();
            QVERIFY(removal);
            QCOMPARE(removal->parent, key);
            QCOMPARE(removal->keys, (std::vector<quint64>{key * 10, key * 10 + 1}));
            // Taking the text from the first bar onward gives the parent path. It is looked up
            // only now, after the later removals were undone, so a path such as //group[1] finds
            // the element that was put back.
            const QByteArray parent = removed.at(qsizetype(key) - 1).section(u'|', 1).toUtf8();
            QVERIFY(removal->restoreInto(select(document, parent.constData())));
        }
        QVERIFY(!undo.canUndo());
        QVERIFY(!undo.takeLast());
        QCOMPARE(text(document), original);
    }

    // A parent with fewer children than before takes the element last.
    void fewerChildrenTakeItLast()
    {
        pugi::xml_document document;
        QVERIFY(document.load_string(Presets));
        RemovalUndo undo;
        pugi::xml_node group = select(document, "//group[@caption='A']");
        // a3 was the third child. Once a1 is removed directly, the group holds only a2, so the
        // restore must append a3 after it.
        QVERIFY(undo.remove(group.last_child(), 1, {}));
        group.remove_child(group.first_child());
        undo.takeLast()->restoreInto(group);
        QCOMPARE(text(document), QByteArray("<root><presets><group caption=\"A\">"
                                            "<preset caption=\"a2\"/><preset caption=\"a3\"/>"
                                            "</group><note/><group caption=\"B\">"
                                            "<preset caption=\"b1\"/></group></presets></root>"));
        QVERIFY(!undo.remove(pugi::xml_node(), 0, {}));
        QVERIFY(!undo.remove(document.root(), 0, {}));
    }

    // Only the newest removals are kept.
    void depthIsBounded()
    {
        pugi::xml_document document;
        pugi::xml_node root = document.append_child("root");
        const std::size_t removals = RemovalUndo::Depth + 10;
        for (std::size_t n = 0; n < removals; ++n)
            root.append_child("item");
        RemovalUndo undo;
        quint64 key = 0;
        // Each remove detaches the first child, so the loop ends once all Depth + 10 items are
        // out; the n-th removal carries key n.
        while (root.first_child())
            undo.remove(root.first_child(), 0, {++key});
        std::size_t restored = 0;
        while (const std::unique_ptr<RemovalUndo::Removal> removal = undo.takeLast()) {
            // Newest first: the first record taken has key Depth + 10, then one less each time,
            // and the ten oldest are gone.
            QCOMPARE(removal->keys.front(), quint64(removals - restored));
            ++restored;
        }
        QCOMPARE(restored, RemovalUndo::Depth);
    }
};

QTEST_APPLESS_MAIN(TestRemovalUndo)
#include "tst_removalundo.moc"

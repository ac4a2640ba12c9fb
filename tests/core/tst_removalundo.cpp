#include "core/removalundo.h"

#include <QTest>

#include <sstream>

namespace {

constexpr const char *Presets = "<root><presets>"
                                "<group caption='A'><preset caption='a1'/><preset caption='a2'/>"
                                "<preset caption='a3'/></group>"
                                "<note/><group caption='B'><preset caption='b1'/></group>"
                                "</presets></root>";

QByteArray text(const pugi::xml_document &document)
{
    std::ostringstream out;
    document.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return QByteArray::fromStdString(out.str());
}

pugi::xml_node select(const pugi::xml_document &document, const char *xpath)
{
    return document.select_node(xpath).node();
}

} // namespace

class TestRemovalUndo : public QObject
{
    Q_OBJECT

private slots:
    // Removals taken back in reverse order give the document back byte for
    // byte, whichever element (first, middle, last, a group holding one
    // removed before) went.
    void undoRestoresTheSamePlace_data()
    {
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("middle preset") << QStringList{"//preset[@caption='a2']"};
        QTest::newRow("first and last preset")
            << QStringList{"//preset[@caption='a1']", "//preset[@caption='a3']"};
        QTest::newRow("a preset, then its group")
            << QStringList{"//preset[@caption='a2']", "//group[@caption='A']"};
        QTest::newRow("last group, then the only child of the root")
            << QStringList{"//group[@caption='B']", "/root/presets"};
    }
    void undoRestoresTheSamePlace()
    {
        QFETCH(QStringList, removed);
        pugi::xml_document document;
        QVERIFY(document.load_string(Presets));
        const QByteArray original = text(document);
        RemovalUndo undo;
        for (const QString &xpath : removed)
            QVERIFY(undo.remove(select(document, xpath.toUtf8().constData())));
        QVERIFY(text(document) != original);
        for (qsizetype n = 0; n < removed.size(); ++n)
            QVERIFY(undo.undo(document));
        QVERIFY(!undo.canUndo());
        QCOMPARE(text(document), original);
    }

    // A removal whose parent went meanwhile in a way that cannot be undone
    // (another name now stands there) is dropped, not put somewhere else.
    void goneParentDropsTheRemoval()
    {
        pugi::xml_document document;
        QVERIFY(document.load_string(Presets));
        RemovalUndo undo;
        QVERIFY(undo.remove(select(document, "//preset[@caption='b1']")));
        select(document, "/root/presets").remove_child(select(document, "//group[@caption='B']"));
        QVERIFY(!undo.undo(document));
        QVERIFY(!undo.canUndo());
        QVERIFY(!undo.remove(pugi::xml_node()));
        QVERIFY(!undo.undo(document));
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
        while (root.first_child())
            undo.remove(root.first_child());
        std::size_t restored = 0;
        while (undo.undo(document))
            ++restored;
        QCOMPARE(restored, RemovalUndo::Depth);
    }
};

QTEST_APPLESS_MAIN(TestRemovalUndo)
#include "tst_removalundo.moc"

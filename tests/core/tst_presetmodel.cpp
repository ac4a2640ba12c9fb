/*
 * Tests TPresetModel, which gives the group and preset elements of a configuration document ids
 * and makes every change through the model. Each test builds a fresh ConfigFile whose document is
 * parsed from the Presets text, never read from disk, and loads a new model over its presets
 * element. Results are checked three ways. listing gives the model's view, presetsText prints the
 * presets element raw so the document can be compared byte for byte, and SignalLog records the
 * model's signals in order. Tests reach groups and presets by their position in the model, through
 * group and preset.
 */
#include "core/configfile.h"
#include "core/presetmodel.h"
#include "core/presetstore.h"

#include <QTemporaryDir>
#include <QTest>

#include <sstream>

using namespace Qt::StringLiterals;
using Id = TPresetModel::Id;

namespace {

// Elements of other names and names in other letter cases among the groups
// and presets, as a hand-edited file may have them.
constexpr const char *Presets = "<tarvel_terminal><presets>"
                                "<group caption='A'><preset caption='a1' data='01'/><remark/>"
                                "<Preset caption='a2' data='02'/><preset caption='a3'/></group>"
                                "<note/><GROUP caption='B'><preset caption='b1' data='04'/></GROUP>"
                                "<group/></presets></tarvel_terminal>";

// The model's view: each group by its caption with its presets' captions.
QString listing(const TPresetModel &model)
{
    // For the loaded Presets this builds "A[a1,a2,a3] B[b1] ?[]": each group's caption with its
    // presets in brackets, and ? wherever a caption is missing.
    QStringList groups;
    for (const Id group : model.groups()) {
        QStringList presets;
        for (const Id preset : model.presets(group))
            presets << model.caption(preset, u"?"_s);
        groups << model.caption(group, u"?"_s) + u'[' + presets.join(u',') + u']';
    }
    return groups.join(u' ');
}

// Prints only the presets element with format_raw, without indentation or line breaks, so the
// expected XML in the rows fits on one line.
QByteArray presetsText(ConfigFile &config)
{
    std::ostringstream text;
    config.root().child("presets").print(text, "", pugi::format_raw);
    return QByteArray::fromStdString(text.str());
}

// Every signal of the model as "name:caption" (the caption read when it
// came), in order.
struct SignalLog : QObject
{
    QStringList entries;

    // The log lambda captures each signal's name. The caption is looked up when the signal
    // arrives, so a removed element logs an empty caption, as in "presetRemoved:".
    explicit SignalLog(TPresetModel &model)
    {
        const auto log = [this, &model](const char *name) {
            return [this, &model, name](Id id) {
                entries << QLatin1StringView(name) + u':' + model.caption(id);
            };
        };
        connect(&model, &TPresetModel::groupAdded, this, log("groupAdded"));
        connect(&model, &TPresetModel::presetAdded, this, log("presetAdded"));
        connect(&model, &TPresetModel::groupRemoved, this, log("groupRemoved"));
        connect(&model, &TPresetModel::presetRemoved, this, log("presetRemoved"));
        connect(&model, &TPresetModel::groupMoved, this, log("groupMoved"));
        connect(&model, &TPresetModel::presetMoved, this, log("presetMoved"));
        connect(&model, &TPresetModel::groupChanged, this, log("groupChanged"));
        connect(&model, &TPresetModel::presetChanged, this, log("presetChanged"));
        // modelReset carries no id, so it logs the bare word reset.
        connect(&model, &TPresetModel::modelReset, this, [this] { entries << u"reset"_s; });
    }
    // std::exchange empties entries as it returns them, so the next take sees only later signals.
    QString take() { return std::exchange(entries, {}).join(u' '); }
};

} // namespace

// The presets of a configuration document under ids that stay with their
// elements, changed only through the model.
class TestPresetModel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared before m_model, so it is destroyed after the model that was built over it.
    std::unique_ptr<ConfigFile> m_config;
    std::unique_ptr<TPresetModel> m_model;

    // QList::value gives a default-constructed Id for an index out of range instead of failing.
    Id group(int index) const { return m_model->groups().value(index); }
    Id preset(int groupIndex, int index) const
    {
        return m_model->presets(group(groupIndex)).value(index);
    }

private slots:
    void init()
    {
        m_config = std::make_unique<ConfigFile>(m_dir.filePath(u"config.xml"_s));
        // The file path is never read; the document comes straight from Presets, and the test
        // stops if that text does not parse.
        QVERIFY(m_config->document().load_string(Presets));
        m_model = std::make_unique<TPresetModel>(*m_config);
        m_model->load(m_config->root().child("presets"));
    }

    // Only groups and presets get ids, whatever the letter case of their
    // names; a caption or data that is missing reads as asked.
    void loadingIndexesGroupsAndPresets()
    {
        QVERIFY(m_model->isLoaded());
        // The third group has no caption, so listing shows the fallback ?.
        QCOMPARE(listing(*m_model), u"A[a1,a2,a3] B[b1] ?[]"_s);
        // Without a fallback argument, a missing caption reads as an empty string.
        QCOMPARE(m_model->caption(group(2)), QString());
        QCOMPARE(m_model->data(preset(0, 1)), u"02"_s);
        QCOMPARE(m_model->data(preset(0, 2)), QString());
        QCOMPARE(m_model->groupOf(preset(1, 0)), group(1));
        QVERIFY(m_model->isGroup(group(1)) && !m_model->isPreset(group(1)));
        QVERIFY(m_model->isPreset(preset(1, 0)) && !m_model->isGroup(preset(1, 0)));
        // A group belongs to no group, so groupOf gives NoId.
        QCOMPARE(m_model->groupOf(group(0)), TPresetModel::NoId);
        QCOMPARE(m_model->findGroup(u"B"_s), group(1));
        // findGroup matches the caption exactly, letter case included, and an empty caption does
        // not find the caption-less group.
        QCOMPARE(m_model->findGroup(u"b"_s), TPresetModel::NoId);
        QCOMPARE(m_model->findGroup(QString()), TPresetModel::NoId);
        QVERIFY(!m_model->contains(TPresetModel::NoId));
    }

    // Each operation changes the document as the preset actions always
    // did, keeps the ids, and says what changed once it has.
    void operationsSignalTheirChange_data()
    {
        // Each row gives an operation, the signals it must log and the raw presets element it must
        // leave. The operation returns true when it behaved as the row expects.
        QTest::addColumn<std::function<bool(TestPresetModel &)>>("operation");
        QTest::addColumn<QString>("signalled");
        QTest::addColumn<QByteArray>("presets");
        using Op = std::function<bool(TestPresetModel &)>;
        QTest::newRow("append to a group")
            << Op([](TestPresetModel &t) {
                   // B is found even though its element is spelt GROUP, and the new preset goes
                   // after b1, caption before data.
                   return t.m_model->appendPreset(u"B"_s, u"b2"_s, u"0D"_s);
               })
            << u"presetAdded:b2"_s
            << QByteArray(
                   R"(<presets><group caption="A"><preset caption="a1" data="01"/><remark/><Preset caption="a2" data="02"/><preset caption="a3"/></group><note/><GROUP caption="B"><preset caption="b1" data="04"/><preset caption="b2" data="0D"/></GROUP><group/></presets>)");
        QTest::newRow("append to a new group")
            << Op([](TestPresetModel &t) {
                   // No group C exists, so a lower-case group is appended after the caption-less
                   // one, and it is signalled before its preset.
                   return t.m_model->appendPreset(u"C"_s, u"c1"_s, u"0D"_s);
               })
            << u"groupAdded:C presetAdded:c1"_s
            << QByteArray(
                   R"(<presets><group caption="A"><preset caption="a1" data="01"/><remark/><Preset caption="a2" data="02"/><preset caption="a3"/></group><note/><GROUP caption="B"><preset caption="b1" data="04"/></GROUP><group/><group caption="C"><preset caption="c1" data="0D"/></group></presets>)");
        QTest::newRow("edit within its group")
            << Op([](TestPresetModel &t) {
                   // The group is unchanged, so the element is edited in place and only
                   // presetChanged fires.
                   return t.m_model->setPreset(t.preset(0, 0), u"x"_s, u"A"_s, u"FF"_s);
               })
            << u"presetChanged:x"_s
            << QByteArray(
                   R"(<presets><group caption="A"><preset caption="x" data="FF"/><remark/><Preset caption="a2" data="02"/><preset caption="a3"/></group><note/><GROUP caption="B"><preset caption="b1" data="04"/></GROUP><group/></presets>)");
        QTest::newRow("edit into another group")
            << Op([](TestPresetModel &t) {
                   // The change is signalled before the move, and the element goes from A to the
                   // end of B.
                   return t.m_model->setPreset(t.preset(0, 0), u"x"_s, u"B"_s, u"FF"_s);
               })
            << u"presetChanged:x presetMoved:x"_s
            << QByteArray(
                   R"(<presets><group caption="A"><remark/><Preset caption="a2" data="02"/><preset caption="a3"/></group><note/><GROUP caption="B"><preset caption="b1" data="04"/><preset caption="x" data="FF"/></GROUP><group/></presets>)");
        QTest::newRow("edit into a new group")
            << Op([](TestPresetModel &t) {
                   // The new group N is signalled first; B is left empty and prints as a
                   // self-closing element.
                   return t.m_model->setPreset(t.preset(1, 0), u"b1"_s, u"N"_s, u"04"_s);
               })
            << u"groupAdded:N presetChanged:b1 presetMoved:b1"_s
            << QByteArray(
                   R"(<presets><group caption="A"><preset caption="a1" data="01"/><remark/><Preset caption="a2" data="02"/><preset caption="a3"/></group><note/><GROUP caption="B"/><group/><group caption="N"><preset caption="b1" data="04"/></group></presets>)");
        QTest::newRow("rename a group")
            << Op([](TestPresetModel &t) { return t.m_model->renameGroup(t.group(2), u"R"_s); })
            << u"groupChanged:R"_s
            << QByteArray(
                   R"(<presets><group caption="A"><preset caption="a1" data="01"/><remark/><Preset caption="a2" data="02"/><preset caption="a3"/></group><note/><GROUP caption="B"><preset caption="b1" data="04"/></GROUP><group caption="R"/></presets>)");
        // B moves to just before A, the nearest group; the note between them stays after A.
        QTest::newRow("move a group over another name")
            << Op([](TestPresetModel &t) { return t.m_model->move(t.group(1), -1); })
            << u"groupMoved:B"_s
            << QByteArray(
                   R"(<presets><GROUP caption="B"><preset caption="b1" data="04"/></GROUP><group caption="A"><preset caption="a1" data="01"/><remark/><Preset caption="a2" data="02"/><preset caption="a3"/></group><note/><group/></presets>)");
        // a1 moves past the remark to just after a2, the nearest preset in any letter case, while
        // the remark stays first.
        QTest::newRow("move a preset over another name")
            << Op([](TestPresetModel &t) { return t.m_model->move(t.preset(0, 0), 1); })
            << u"presetMoved:a1"_s
            << QByteArray(
                   R"(<presets><group caption="A"><remark/><Preset caption="a2" data="02"/><preset caption="a1" data="01"/><preset caption="a3"/></group><note/><GROUP caption="B"><preset caption="b1" data="04"/></GROUP><group/></presets>)");
        // a3 is the last preset, so move fails. The lambda negates that result, and the row
        // expects no signal and an unchanged document.
        QTest::newRow("no move past the last")
            << Op([](TestPresetModel &t) { return !t.m_model->move(t.preset(0, 2), 1); })
            << QString()
            << QByteArray(
                   R"(<presets><group caption="A"><preset caption="a1" data="01"/><remark/><Preset caption="a2" data="02"/><preset caption="a3"/></group><note/><GROUP caption="B"><preset caption="b1" data="04"/></GROUP><group/></presets>)");
        QTest::newRow("remove a preset")
            << Op([](TestPresetModel &t) { return t.m_model->remove(t.preset(0, 1)); })
            << u"presetRemoved:"_s
            << QByteArray(
                   R"(<presets><group caption="A"><preset caption="a1" data="01"/><remark/><preset caption="a3"/></group><note/><GROUP caption="B"><preset caption="b1" data="04"/></GROUP><group/></presets>)");
        // Removing a group removes all it holds, the remark included.
        QTest::newRow("remove a group")
            << Op([](TestPresetModel &t) { return t.m_model->remove(t.group(0)); })
            << u"groupRemoved:"_s
            << QByteArray(
                   R"(<presets><note/><GROUP caption="B"><preset caption="b1" data="04"/></GROUP><group/></presets>)");
    }
    void operationsSignalTheirChange()
    {
        QFETCH(std::function<bool(TestPresetModel &)>, operation);
        QFETCH(QString, signalled);
        QFETCH(QByteArray, presets);
        // The ids are taken before the operation, so the check below also covers elements it
        // removed or moved.
        const QList<Id> before{group(0), preset(0, 0), preset(0, 1), preset(0, 2),
                               group(1), preset(1, 0), group(2)};
        SignalLog log(*m_model);
        QVERIFY(operation(*this));
        QCOMPARE(log.take(), signalled);
        QCOMPARE(presetsText(*m_config), presets);
        // What is still there is known by the id it had.
        QSet<Id> now;
        for (const Id g : m_model->groups()) {
            now << g;
            for (const Id p : m_model->presets(g))
                now << p;
        }
        // Each id from before either still resolves and appears in the walk, or does neither.
        for (const Id id : before)
            QCOMPARE(now.contains(id), m_model->contains(id));
    }

    // A removed element's id no longer resolves, also once its memory
    // holds other elements, and no id is given twice.
    void removedIdsNeverResolveAgain()
    {
        const Id removed = preset(0, 1);
        QVERIFY(m_model->remove(removed));
        QVERIFY(!m_model->contains(removed));
        // Every operation on a removed id fails or falls back: remove, setPreset and move return
        // false, caption gives the fallback and data is empty.
        QVERIFY(!m_model->remove(removed));
        QVERIFY(!m_model->setPreset(removed, u"x"_s, u"A"_s, u"00"_s));
        QVERIFY(!m_model->move(removed, -1));
        QCOMPARE(m_model->caption(removed, u"gone"_s), u"gone"_s);
        QCOMPARE(m_model->data(removed), QString());
        // After the removal preset(0, 1) is a3, so given holds every live id. A new id equal to
        // the removed one would be caught by contains below.
        QSet<Id> given{group(0), preset(0, 0), preset(0, 1), group(1), preset(1, 0), group(2)};
        for (int n = 0; n < 100; ++n) {
            const Id added = m_model->appendPreset(u"A"_s, u"new"_s, u"00"_s);
            QVERIFY(!given.contains(added));
            given << added;
            QVERIFY(!m_model->contains(removed));
        }
    }

    // Removals come back at their places, the last first, with the ids they
    // had: a preset and then its group, so that the preset finds its group.
    // The document is as before, byte for byte.
    void undoBringsElementsBackWithTheirIds()
    {
        const QByteArray original = presetsText(*m_config);
        const Id a = group(0);
        const Id a2 = preset(0, 1);
        const Id a3 = preset(0, 2);
        QVERIFY(m_model->remove(a2));
        // Removes a2 first and then A, so undo must bring back A before a2 can rejoin it.
        QVERIFY(m_model->remove(a));
        SignalLog log(*m_model);
        QVERIFY(m_model->undoRemoval());
        QVERIFY(m_model->undoRemoval());
        QVERIFY(!m_model->canUndo());
        QVERIFY(!m_model->undoRemoval());
        // The group comes back before its preset, one signal per undo.
        QCOMPARE(log.take(), u"groupAdded:A presetAdded:a2"_s);
        QCOMPARE(presetsText(*m_config), original);
        QCOMPARE(group(0), a);
        // a2 is back between a1 and a3 under its old id.
        QCOMPARE(m_model->presets(a), (QList<Id>{preset(0, 0), a2, a3}));
        QCOMPARE(m_model->groupOf(a2), a);
    }

    // A preset comes back into its own group even after the groups were
    // reordered. Loading the presets again forgets the removals.
    void undoFollowsTheGroupNotThePlace()
    {
        QVERIFY(m_model->remove(preset(0, 0)));
        QVERIFY(m_model->move(group(1), -1));
        // B now sits where A was, yet a1 goes back into A as its first preset.
        QVERIFY(m_model->undoRemoval());
        QCOMPARE(listing(*m_model), u"B[b1] A[a1,a2,a3] ?[]"_s);

        // After the move group(0) is B, so B is the group removed here.
        QVERIFY(m_model->remove(group(0)));
        SignalLog log(*m_model);
        // Reloading gives a single reset signal and clears the undo history, and the listing shows
        // the document without B.
        m_model->load(m_config->root().child("presets"));
        QCOMPARE(log.take(), u"reset"_s);
        QVERIFY(!m_model->canUndo());
        QCOMPARE(listing(*m_model), u"A[a1,a2,a3] ?[]"_s);
    }

    // Without a presets element loaded at start, the first preset added
    // makes it, at the end of the root.
    void firstPresetMakesTheElement()
    {
        ConfigFile fresh(m_dir.filePath(u"other.xml"_s));
        QVERIFY(fresh.document().load_string("<tarvel_terminal><language/></tarvel_terminal>"));
        TPresetModel model(fresh);
        // A null node stands for a missing presets element, so the model loads empty and reports
        // not loaded.
        model.load({});
        QVERIFY(!model.isLoaded());
        QVERIFY(model.groups().isEmpty());
        QVERIFY(!fresh.root().child("presets"));
        // The first append creates presets at the end of the root, after language, holding group G
        // and preset p.
        const Id added = model.appendPreset(u"G"_s, u"p"_s, u"0D"_s);
        QVERIFY(model.isPreset(added));
        // Creating the element does not mark the model as loaded.
        QVERIFY(!model.isLoaded());
        std::ostringstream text;
        fresh.root().print(text, "", pugi::format_raw);
        QCOMPARE(
            QByteArray::fromStdString(text.str()),
            QByteArray(R"(<tarvel_terminal><language/><presets><group caption="G">)"
                       R"(<preset caption="p" data="0D"/></group></presets></tarvel_terminal>)"));
    }
};

QTEST_GUILESS_MAIN(TestPresetModel)
#include "tst_presetmodel.moc"

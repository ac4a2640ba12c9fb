#include "core/sendhistory.h"
#include "core/xmlattribute.h"

#include <QTest>

#include <sstream>

using namespace Qt::StringLiterals;

namespace {

// Steps `count` times older (positive) or newer (negative) and lists what
// each step showed, "-" for a step that went nowhere.
QString steps(SendHistory &history, const QString &typed, const QList<int> &moves)
{
    QStringList shown;
    for (const int move : moves) {
        QString line;
        const bool moved = move > 0 ? history.older(typed, line) : history.newer(line);
        shown << (moved ? line : u"-"_s);
    }
    return shown.join(u' ');
}

SendHistory historyOf(const QStringList &sent)
{
    SendHistory history;
    for (const QString &line : sent)
        history.add(line);
    return history;
}

} // namespace

class TestSendHistory : public QObject
{
    Q_OBJECT

private slots:
    void order_data()
    {
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("newest first")
            << QStringList{u"a"_s, u"b"_s, u"c"_s} << QStringList{u"c"_s, u"b"_s, u"a"_s};
        QTest::newRow("a duplicate at its newest place")
            << QStringList{u"a"_s, u"b"_s, u"a"_s, u"c"_s} << QStringList{u"c"_s, u"a"_s, u"b"_s};
        QTest::newRow("empty lines are not kept")
            << QStringList{u"a"_s, QString(), u"b"_s} << QStringList{u"b"_s, u"a"_s};
        QTest::newRow("case counts")
            << QStringList{u"at"_s, u"AT"_s} << QStringList{u"AT"_s, u"at"_s};
    }
    void order()
    {
        QFETCH(QStringList, sent);
        QFETCH(QStringList, kept);
        QCOMPARE(historyOf(sent).lines(), kept);
    }

    // Only the newest 100 stay; a line sent again is not pushed out by the
    // lines it had been older than.
    void limit()
    {
        SendHistory history;
        for (int n = 0; n < 150; ++n)
            history.add(QString::number(n));
        QCOMPARE(history.lines().size(), SendHistory::Limit);
        QCOMPARE(history.lines().front(), u"149"_s);
        QCOMPARE(history.lines().back(), u"50"_s);
        history.add(u"50"_s);
        QCOMPARE(history.lines().size(), SendHistory::Limit);
        QCOMPARE(history.lines().front(), u"50"_s);
        QCOMPARE(history.lines().back(), u"51"_s);
    }

    // Up goes to older lines and stops at the oldest; Down comes back to
    // the line being typed, and further Down does nothing.
    void stepping_data()
    {
        QTest::addColumn<QList<int>>("moves");
        QTest::addColumn<QString>("shown");
        QTest::newRow("up to the oldest and past it") << QList<int>{1, 1, 1, 1} << u"c b a -"_s;
        QTest::newRow("down back to the typed line")
            << QList<int>{1, 1, -1, -1, -1} << u"c b c typed -"_s;
        QTest::newRow("down without stepping") << QList<int>{-1, 1} << u"- c"_s;
    }
    void stepping()
    {
        QFETCH(QList<int>, moves);
        QFETCH(QString, shown);
        SendHistory history = historyOf({u"a"_s, u"b"_s, u"c"_s});
        QCOMPARE(steps(history, u"typed"_s, moves), shown);
    }

    // Sending ends stepping: the next Up starts at the newest line again.
    void sendingStartsOver()
    {
        SendHistory history = historyOf({u"a"_s, u"b"_s});
        QCOMPARE(steps(history, u"x"_s, {1, 1}), u"b a"_s);
        history.add(u"a"_s);
        QCOMPARE(steps(history, u"y"_s, {1, -1}), u"a y"_s);
        QCOMPARE(history.lines(), (QStringList{u"a"_s, u"b"_s}));
    }

    // Written and read back through the document, with the characters an
    // attribute must escape and lines of any length; a hand-edited element
    // with duplicates, foreign children and too many lines keeps the rules.
    void roundTripThroughTheDocument()
    {
        const QString longLine = QString(u'x').repeated(SendHistory::MaxLineLength);
        const QStringList sent{u"<\"&'>"_s, u"Žluťoučký {13}"_s, longLine, u"\t{$0D,10}"_s};
        pugi::xml_document document;
        pugi::xml_node element = document.append_child(SendHistory::ElementName);
        historyOf(sent).save(element);
        historyOf({u"gone"_s}).save(element);
        historyOf(sent).save(element);

        std::ostringstream text;
        document.save(text);
        pugi::xml_document reread;
        QVERIFY(reread.load_string(text.str().c_str()));
        SendHistory loaded;
        loaded.load(reread.child(SendHistory::ElementName));
        QCOMPARE(loaded.lines(), historyOf(sent).lines());
    }

    void handEditedElement()
    {
        pugi::xml_document document;
        std::string text = "<sendhistory><line text='new'/><note text='x'/><line text='mid'/>"
                           "<line text='new'/><line/>";
        for (int n = 0; n < 120; ++n)
            text += "<line text='" + std::to_string(n) + "'/>";
        text += "</sendhistory>";
        QVERIFY(document.load_string(text.c_str()));
        SendHistory history;
        history.load(document.first_child());
        QCOMPARE(history.lines().size(), SendHistory::Limit);
        QCOMPARE(history.lines().mid(0, 3), (QStringList{u"new"_s, u"mid"_s, u"0"_s}));
        history.load(pugi::xml_node());
        QVERIFY(history.lines().isEmpty());
    }

    // A line over the length limit is not remembered, from the send line
    // or from the document; trimming leaves the element with what is kept.
    void overlongLinesAreNotRemembered()
    {
        const QString overlong = QString(u'x').repeated(SendHistory::MaxLineLength + 1);
        SendHistory history;
        history.add(u"kept"_s);
        history.add(overlong);
        QCOMPARE(history.lines(), QStringList{u"kept"_s});

        pugi::xml_document document;
        pugi::xml_node element = document.append_child(SendHistory::ElementName);
        for (int n = 0; n < 300; ++n)
            WriteAttribute(element.append_child("line"), "text", QString::number(n));
        WriteAttribute(element.prepend_child("line"), "text", overlong);
        history.loadAndTrim(element);
        QCOMPARE(history.lines().size(), SendHistory::Limit);
        QCOMPARE(std::distance(element.children().begin(), element.children().end()),
                 std::ptrdiff_t(SendHistory::Limit));
        QCOMPARE(QString::fromUtf8(element.first_child().attribute("text").value()), u"0"_s);
    }
};

QTEST_APPLESS_MAIN(TestSendHistory)
#include "tst_sendhistory.moc"

/*
 * Checks that SetPropertyByName puts a text given under a loosely cased property name (Caption,
 * Hint, Text) where the user actually sees it on each kind of widget in a FixtureWindow. It also
 * checks that markup stays literal, that a tab page's caption changes only its own tab, and that
 * an unsupported name throws AppError with a fixed message. Shown maps a "where" key either to a
 * special accessor (tab bar, menu action, combo box item) or to a plain Qt property read by name,
 * and Rendered with FormatOf turns that into the characters a user would read. Find resolves a
 * row's object name through FindComponent, and the last test checks FindComponent's matching and
 * scope.
 */
#include "fixturewindow.h"

#include "core/apperror.h"
#include "ui/lang/applyelement.h"
#include "ui/lang/propertybyname.h"

#include <QTest>
#include <QTextDocumentFragment>

using namespace Qt::StringLiterals;

class TestPropertyByName : public QObject
{
    Q_OBJECT

    // The text the user sees where the property shows.
    static QString Shown(FixtureWindow &window, QObject *object, const QString &where)
    {
        // A tab page's caption and hint show on the tab bar of pcPresets rather than on the page
        // widget, so they are read from the first tab.
        if (where == u"tab text")
            return window.pcPresets->tabText(0);
        if (where == u"tab tool tip")
            return window.pcPresets->tabToolTip(0);
        // A menu's caption shows as the text of its action in the menu bar; the cast assumes a
        // QMenu, so this key only goes with menu rows.
        if (where == u"menu bar")
            return qobject_cast<QMenu *>(object)->menuAction()->text();
        if (where == u"menu bar tool tip")
            return qobject_cast<QMenu *>(object)->menuAction()->toolTip();
        // The mimView row sets the property on the object found by that name but checks viewMenu's
        // title, so the value has to reach the menu through that object.
        if (where == u"view menu title")
            return window.viewMenu->title();
        // For a combo box that only lists items, setting Text has to select a matching item, and
        // what the user sees is the current item's text.
        if (where == u"current item")
            return window.cbParity->currentText();
        // Any other key is a Qt property read by name, e.g. "windowTitle"; it is converted to
        // Latin-1 because property() takes a char pointer.
        return object->property(where.toLatin1().constData()).toString();
    }

    // The characters the user sees for a text shown in that format.
    static QString Rendered(const QString &text, Qt::TextFormat format)
    {
        // AutoText counts as rich only when Qt::mightBeRichText guesses so; the table markup used
        // below starts with a tag, so a label left in AutoText would turn it into a table and no
        // longer match the markup.
        const bool rich =
            format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
        return rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    }

    static Qt::TextFormat FormatOf(const QObject *object)
    {
        // Only a QLabel carries a text format of its own here; tool tips, tab texts and titles are
        // judged as AutoText, the way Qt guesses for them.
        const auto *label = qobject_cast<const QLabel *>(object);
        return label ? label->textFormat() : Qt::AutoText;
    }

    static QObject *Find(FixtureWindow &window, const QString &name)
    {
        // The window is not one of its own descendants, so its name is compared first; the window
        // rows depend on this.
        return name == window.objectName() ? &window : FindComponent(&window, name);
    }

private slots:
    void setsWhereTheUserSeesIt_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("where");

        // The property names are deliberately cased in different ways: Caption, hint, CAPTION and
        // Text must each reach the same setter.
        QTest::newRow("button Caption") << u"bSend"_s << u"Caption"_s << u"text"_s;
        QTest::newRow("button hint, lower case") << u"bSend"_s << u"hint"_s << u"toolTip"_s;
        QTest::newRow("label CAPTION") << u"lStatus"_s << u"CAPTION"_s << u"text"_s;
        QTest::newRow("line edit Text") << u"eSend"_s << u"Text"_s << u"text"_s;
        QTest::newRow("list-only combo Text") << u"cbParity"_s << u"Text"_s << u"current item"_s;
        QTest::newRow("group box Caption") << u"gbSettings"_s << u"Caption"_s << u"title"_s;
        QTest::newRow("tab page Caption") << u"tsGroup1"_s << u"Caption"_s << u"tab text"_s;
        QTest::newRow("tab page Hint") << u"tsGroup1"_s << u"Hint"_s << u"tab tool tip"_s;
        QTest::newRow("menu Caption") << u"mimFile"_s << u"Caption"_s << u"menu bar"_s;
        QTest::newRow("menu Hint") << u"mimFile"_s << u"Hint"_s << u"menu bar tool tip"_s;
        QTest::newRow("menu-bar item by its action")
            << u"mimView"_s << u"Caption"_s << u"view menu title"_s;
        QTest::newRow("action Caption") << u"aSaveData"_s << u"Caption"_s << u"text"_s;
        QTest::newRow("action Hint") << u"aSaveData"_s << u"Hint"_s << u"toolTip"_s;
        QTest::newRow("window Caption") << u"fMainTarvelTerm"_s << u"Caption"_s << u"windowTitle"_s;
    }
    void setsWhereTheUserSeesIt()
    {
        QFETCH(QString, object);
        QFETCH(QString, property);
        QFETCH(QString, where);
        FixtureWindow window;
        QObject *target = Find(window, object);
        // Stops the row early if the fixture has no object of that name.
        QVERIFY(target);

        // "None" is also an item of the parity list, so a combo box can show it.
        SetPropertyByName(target, property, u"None"_s);
        QCOMPARE(Shown(window, target, where), u"None"_s);
    }

    // Markup in a language file shows as the characters it is made of,
    // wherever the text lands; laying out nested tables could take minutes.
    void markupStaysPlainText_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("where");

        QTest::newRow("label Caption") << u"lStatus"_s << u"Caption"_s << u"text"_s;
        QTest::newRow("label Text") << u"lStatus"_s << u"Text"_s << u"text"_s;
        QTest::newRow("button Hint") << u"bSend"_s << u"Hint"_s << u"toolTip"_s;
        QTest::newRow("action Hint") << u"aSaveData"_s << u"Hint"_s << u"toolTip"_s;
        QTest::newRow("tab page Hint") << u"tsGroup1"_s << u"Hint"_s << u"tab tool tip"_s;
        QTest::newRow("menu Hint") << u"mimFile"_s << u"Hint"_s << u"menu bar tool tip"_s;
    }
    void markupStaysPlainText()
    {
        QFETCH(QString, object);
        QFETCH(QString, property);
        QFETCH(QString, where);
        FixtureWindow window;
        QObject *target = Find(window, object);
        // The double blank, the entity and the nested table check that nothing is collapsed,
        // decoded or laid out: the text shown must give back exactly these characters.
        const QString markup = u"<table><tr><td>a &amp;  <b>b</b></td></tr></table>"_s;

        SetPropertyByName(target, property, markup);
        // Rendered applies the widget's own format, so a label that showed this as rich text would
        // yield the cell words and fail.
        QCOMPARE(Rendered(Shown(window, target, where), FormatOf(target)), markup);
    }

    // A tab page is a window-less widget: its caption belongs on the tab, not
    // in a title nobody sees, and the other pages' tabs stay as they were.
    void tabPageCaptionLeavesOtherTabs()
    {
        FixtureWindow window;
        // The page is added after the fixture is built, and SetPropertyByName is given the page
        // itself, not the tab widget, so it has to find the tab that holds this page.
        auto *second = new QWidget;
        second->setObjectName(u"tsGroup2"_s);
        window.pcPresets->addTab(second, u"Druhá"_s);
        SetPropertyByName(second, u"Caption"_s, u"Second"_s);
        // The first tab keeps the caption it had in the fixture.
        QCOMPARE(window.pcPresets->tabText(0), u"Skupina"_s);
        QCOMPARE(window.pcPresets->tabText(1), u"Second"_s);
    }

    void unknownPropertyThrows_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("property");

        QTest::newRow("name no object has") << u"bSend"_s << u"Foo"_s;
        // Each row pairs a name with a kind of widget that has no place for it, so whether a name
        // is accepted depends on the object's kind as well as on the name.
        QTest::newRow("Caption of a line edit") << u"eSend"_s << u"Caption"_s;
        QTest::newRow("Caption of a plain frame") << u"frPaket1"_s << u"Caption"_s;
        QTest::newRow("Text of a group box") << u"gbSettings"_s << u"Text"_s;
        QTest::newRow("Text of a menu") << u"mimFile"_s << u"Text"_s;
        // The message quotes the property and object names exactly as they were passed, lower case
        // included.
        QTest::newRow("Text of a window") << u"fMainTarvelTerm"_s << u"text"_s;
    }
    void unknownPropertyThrows()
    {
        QFETCH(QString, object);
        QFETCH(QString, property);
        FixtureWindow window;
        try {
            SetPropertyByName(Find(window, object), property, u"x"_s);
            // Reached only if nothing was thrown; an exception of another type escapes the catch
            // and fails the test as well.
            QFAIL("no exception");
        } catch (const AppError &error) {
            QCOMPARE(error.message(),
                     u"Property \"%1\" not found on \"%2\""_s.arg(property, object));
        }
    }

    // Names match in any case, the nearest descendant first, and a search
    // from a frame stays inside it.
    void findsComponentsAmongDescendants()
    {
        FixtureWindow window;
        // Both frames hold a box that matches this name in any case; searching from the window
        // gives frPaket1's, searching from frPaket2 gives its own.
        QCOMPARE(FindComponent(&window, u"CBSUM"), window.checksumBox(window.frPaket1));
        QCOMPARE(FindComponent(window.frPaket2, u"cbsum"), window.checksumBox(window.frPaket2));
        // A trailing blank means no match: names are compared whole, not trimmed.
        QCOMPARE(FindComponent(&window, u"bSend "), nullptr);
    }
};

QTEST_MAIN(TestPropertyByName)
#include "tst_propertybyname.moc"

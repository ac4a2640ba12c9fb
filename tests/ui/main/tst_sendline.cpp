#include "core/sendhistory.h"
#include "ui/main/mainwindow.h"
#include "ui/main/sendline.h"

#include "mainwindowfolder.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <pugixml.hpp>

using namespace Qt::StringLiterals;

namespace {

// The lines of the send history in the config.xml on disk, newest first.
QStringList historyOnDisk()
{
    pugi::xml_document document;
    if (!document.load_file("config.xml"))
        return {u"(no config.xml)"_s};
    SendHistory history;
    history.load(document.document_element().child(SendHistory::ElementName));
    return history.lines();
}

} // namespace

// The send line of the real window: Up and Down recall the lines sent
// before, which config.xml keeps from run to run, and a line may be longer
// than a line edit usually takes.
class TestSendLine : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    static QLineEdit *showLine(TfMainTarvelTerm &window)
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return nullptr;
        auto *line = child<QLineEdit>(window, "Edit1");
        window.activateWindow();
        line->setFocus();
        return line;
    }

    static void typeAndSend(QLineEdit *line, const QString &text)
    {
        line->clear();
        QTest::keyClicks(line, text);
        QTest::keyClick(line, Qt::Key_Return);
    }

    // What the line shows after each key.
    static QString afterKeys(QLineEdit *line, const QList<Qt::Key> &keys)
    {
        QStringList shown;
        for (const Qt::Key key : keys) {
            QTest::keyClick(line, key);
            shown << line->text();
        }
        return shown.join(u' ');
    }

private slots:
    void init() { enterEmptyFolder(m_dir); }

    void upAndDownRecallSentLines()
    {
        {
            TfMainTarvelTerm window;
            QLineEdit *line = showLine(window);
            QVERIFY(line);
            for (const QString &text : {u"one"_s, u"two"_s, u"one"_s})
                typeAndSend(line, text);
            line->clear();
            QTest::keyClicks(line, u"draft"_s);
            QCOMPARE(afterKeys(line, {Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Down,
                                      Qt::Key_Down, Qt::Key_Down}),
                     u"one two two one draft draft"_s);
            // A recalled line edited and sent goes to the front.
            QTest::keyClick(line, Qt::Key_Up);
            QTest::keyClicks(line, u"!"_s);
            QTest::keyClick(line, Qt::Key_Return);
            QCOMPARE(afterKeys(line, {Qt::Key_Up, Qt::Key_Up}), u"one! one"_s);
            window.close();
        }
        QCOMPARE(historyOnDisk(), (QStringList{u"one!"_s, u"one"_s, u"two"_s}));

        // The next run recalls them too.
        TfMainTarvelTerm window;
        QLineEdit *line = showLine(window);
        QVERIFY(line);
        line->clear();
        QCOMPARE(afterKeys(line, {Qt::Key_Up, Qt::Key_Up, Qt::Key_Up}), u"one! one two"_s);
    }

    // Longer than the 32,767 characters a line edit takes by default; it is
    // sent and kept whole.
    void longLineIsKeptWhole()
    {
        const QString text = u"{13}"_s + QString(u'x').repeated(40'000);
        TfMainTarvelTerm window;
        QLineEdit *line = showLine(window);
        QVERIFY(line);
        line->setText(text);
        QTest::keyClick(line, Qt::Key_End);
        QTest::keyClicks(line, u"y"_s);
        QCOMPARE(line->text().size(), text.size() + 1);
        QTest::keyClick(line, Qt::Key_Return);
        window.close();
        QCOMPARE(historyOnDisk().value(0).size(), text.size() + 1);
    }

    // A config.xml holding a huge history (hand-made, or from an older
    // version) is saved back with only what the history keeps.
    void aHugeHistoryIsNotSavedBackWhole()
    {
        {
            pugi::xml_document document;
            pugi::xml_node history =
                document.append_child("config").append_child(SendHistory::ElementName);
            history.append_child("line").append_attribute("text") =
                std::string(1'000'000, 'x').c_str();
            for (int n = 0; n < 20'000; ++n)
                history.append_child("line").append_attribute("text") = n;
            QVERIFY(document.save_file("config.xml"));
        }
        {
            TfMainTarvelTerm window;
            QVERIFY(showLine(window));
            window.close();
        }
        pugi::xml_document saved;
        QVERIFY(saved.load_file("config.xml"));
        const pugi::xml_node history = saved.document_element().child(SendHistory::ElementName);
        QCOMPARE(std::distance(history.children().begin(), history.children().end()),
                 std::ptrdiff_t(SendHistory::Limit));
        QVERIFY(QFileInfo(u"config.xml"_s).size() < 100'000);
    }
};

QTEST_MAIN(TestSendLine)
#include "tst_sendline.moc"

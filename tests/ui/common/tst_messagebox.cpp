/*
 * Drives ShowMessage, ShowWarning and ShowError through one data-driven test. AnswerModal answers
 * each box from its exec() loop, recording the box's icon, text and text format before accepting
 * it. Each row pairs an index into the three functions with the icon its box must carry.
 */
#include "answermodal.h"
#include "ui/common/messagebox.h"

#include <QMessageBox>
#include <QTest>

// The boxes the program tells the user through: each kind with its icon,
// the text as plain text.
class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void eachKindHasItsIcon_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("icon");
        QTest::newRow("message") << 0 << int(QMessageBox::Information);
        QTest::newRow("warning") << 1 << int(QMessageBox::Warning);
        QTest::newRow("error") << 2 << int(QMessageBox::Critical);
    }
    void eachKindHasItsIcon()
    {
        QFETCH(int, kind);
        QFETCH(int, icon);
        int shownIcon = -1;
        QString shownText;
        Qt::TextFormat format = Qt::AutoText;
        // This is set up before the call, because the show function does not return until the
        // box's exec() ends when the answer accepts it.
        AnswerModal<QMessageBox>([&](QMessageBox *box) {
            shownIcon = int(box->icon());
            shownText = box->text();
            format = box->textFormat();
            box->accept();
        });
        // The text holds markup, so finding it unchanged in a plain-text box shows the tags are
        // not rendered.
        const QString text = QStringLiteral("<b>3</b> musí být v rozmezí od 1 do 2!");
        const std::array show{&ShowMessage, &ShowWarning, &ShowError};
        show[std::size_t(kind)](nullptr, text);
        QCOMPARE(shownIcon, icon);
        QCOMPARE(shownText, text);
        QCOMPARE(format, Qt::PlainText);
    }
};

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"

#include "ui/common/answermodal.h"

#include <QDialog>
#include <QTest>

// The helper that answers a test's modal dialogs from its exec() loop.
class TestAnswerModal : public QObject
{
    Q_OBJECT

private slots:
    // An answer that stops early, as a failed check does, must not leave
    // exec() waiting: the dialog is turned down.
    void aDialogTheAnswerLeavesOpenIsRejected()
    {
        QDialog dialog;
        bool answered = false;
        AnswerModal<QDialog>([&answered](QDialog *) { answered = true; });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(answered);
    }

    void anAnswersOwnClosingStands()
    {
        QDialog dialog;
        AnswerModal<QDialog>([](QDialog *open) { open->accept(); });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    }

    // A dialog that opens after the scope has ended is left to others.
    void theLookingEndsWithItsScope()
    {
        bool answered = false;
        {
            QObject scope;
            AnswerModal<QDialog>(
                [&answered](QDialog *open) {
                    answered = true;
                    open->accept();
                },
                &scope);
        }
        QDialog dialog;
        QTimer::singleShot(100, &dialog, &QDialog::reject);
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(!answered);
    }
};

QTEST_MAIN(TestAnswerModal)
#include "tst_answermodal.moc"

#include "ui/lang/localelanguage.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The shipped language file a first start picks from the user's locale.
class TestLocaleLanguage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;

private slots:
    void initTestCase()
    {
        for (const char *code : {"en", "cs"}) {
            QFile file(m_folder.filePath(QStringLiteral("tt.lng.%1.xml").arg(code)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }

    void pick_data()
    {
        QTest::addColumn<QStringList>("uiLanguages");
        QTest::addColumn<QString>("code"); // empty: the built-in texts

        QTest::newRow("English") << QStringList{"en-US", "en"} << "en";
        QTest::newRow("Czech") << QStringList{"cs-CZ"} << "cs";
        QTest::newRow("underscore form") << QStringList{"cs_CZ"} << "cs";
        QTest::newRow("first with a file wins") << QStringList{"de-DE", "cs", "en"} << "cs";
        // A language without a file of its own falls back on English; only
        // the C and POSIX locales keep the built-in texts.
        QTest::newRow("no file") << QStringList{"de-DE", "fr"} << "en";
        QTest::newRow("Polish") << QStringList{"pl-PL"} << "en";
        QTest::newRow("none") << QStringList{} << QString();
        QTest::newRow("C locale") << QStringList{"C"} << QString();
        QTest::newRow("POSIX locale") << QStringList{"POSIX"} << QString();
    }
    void pick()
    {
        QFETCH(QStringList, uiLanguages);
        QFETCH(QString, code);
        const QString expected =
            code.isEmpty() ? QString() : m_folder.filePath("tt.lng." + code + ".xml");
        QCOMPARE(LocaleLanguageFile(uiLanguages, m_folder.path()), expected);
    }
};

QTEST_GUILESS_MAIN(TestLocaleLanguage)
#include "tst_localelanguage.moc"

#include "link/injectionserver.h"
#include "session/terminalsession.h"
#include "ui/main/startupwarning.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Two programs started in one folder: the second is told, plainly and with
// the full path, that it only reads config.xml, and why injected bytes go
// to the first.
class TestStartupWarning : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QDir::setCurrent(m_dir.path()); }

    void secondProgramInTheFolderIsTold()
    {
        const QString socket = m_dir.filePath("inject.sock");
        TTerminalSession first;
        first.config().load();
        QVERIFY(first.StartInjectionServer(socket));
        QCOMPARE(StartupWarning(first, true), QString());

        TTerminalSession second;
        second.config().load();
        const bool injectable = second.StartInjectionServer(socket);
        QVERIFY(!injectable);
        const QStringList told = StartupWarning(second, injectable).split("\n\n");
        QCOMPARE(told.size(), 2);
        QCOMPARE(told[0], QString("Soubor \"%1\" používá jiný spuštěný Tarvel Terminal. Toto okno "
                                  "jej jen čte: nastavení, spojení a předvolby změněné zde se "
                                  "neuloží.")
                              .arg(QDir(m_dir.path()).absoluteFilePath("config.xml")));
        QCOMPARE(told[1], second.injectionServer()->errorString());
    }
};

QTEST_MAIN(TestStartupWarning)
#include "tst_startupwarning.moc"

#include "core/apperror.h"
#include "core/configfile.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <iterator>
#include <memory>

namespace {
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A root holding `chains` chains of `depth` nested elements each.
QByteArray nestedConfig(int chains, int depth)
{
    const QByteArray chain = QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
    return "<tarvel_terminal>" + chain.repeated(chains) + "</tarvel_terminal>";
}

int depthBelow(pugi::xml_node node)
{
    int depth = 0;
    for (node = node.first_child(); node; node = node.first_child())
        ++depth;
    return depth;
}
} // namespace

class TestConfigFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath("config.xml"); }

private slots:
    void init()
    {
        for (const QString &name : QDir(m_dir.path()).entryList(QDir::Files))
            QFile::remove(m_dir.filePath(name));
    }

    void missingFileGivesAFreshRoot()
    {
        ConfigFile config(path());
        QCOMPARE(config.load(), ConfigFile::LoadResult::Missing);
        QCOMPARE(QString::fromUtf8(config.root().name()), QString("tarvel_terminal"));
        QVERIFY(!config.root().first_child());
        QVERIFY(!QFile::exists(path()));
    }

    void loadsAndSavesTheTree()
    {
        writeFile(path(), "<?xml version=\"1.0\"?><tarvel_terminal top=\"5\"><connection "
                          "type=\"tcp\"/></tarvel_terminal>");
        ConfigFile config(path());
        QCOMPARE(config.load(), ConfigFile::LoadResult::Loaded);
        QCOMPARE(config.root().attribute("top").as_int(), 5);
        // Looking up a missing child creates it at the end; an existing one is reused.
        config.child("language").append_attribute("lngFileName") = "x";
        QCOMPARE(config.child("language").attribute("lngFileName").value(), std::string("x"));
        config.save();

        ConfigFile again(path());
        QCOMPARE(again.load(), ConfigFile::LoadResult::Loaded);
        QCOMPARE(std::string(again.root().last_child().name()), std::string("language"));
        QCOMPARE(std::string(again.root().first_child().name()), std::string("connection"));
        // No temporary file is left; the lock lies beside while the file is claimed.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files),
                 (QStringList{"config.xml", "config.xml.lock"}));
    }

    // A file that cannot be parsed is moved aside, never overwritten.
    void unreadableFileIsKeptAside()
    {
        const QByteArray broken = "<tarvel_terminal><connection status=\"ok\"></tarvel_terminal>";
        writeFile(path(), broken);
        ConfigFile config(path());
        QCOMPARE(config.load(), ConfigFile::LoadResult::Unreadable);
        QVERIFY(!config.errorMessage().isEmpty());
        QVERIFY(config.keptAs().startsWith(path() + ".unreadable-"));
        QCOMPARE(readFile(config.keptAs()), broken);
        QVERIFY(!config.root().first_child());

        config.save();
        QCOMPARE(readFile(config.keptAs()), broken);
        QVERIFY(readFile(path()).contains("<tarvel_terminal"));
    }

    // The usual shallow file is written indented, two blanks a level.
    void ordinaryFileKeepsItsForm()
    {
        const QByteArray indented = "<?xml version=\"1.0\"?>\n"
                                    "<tarvel_terminal top=\"5\">\n"
                                    "  <connection type=\"TCP\" port=\"80\" />\n"
                                    "  <presets>\n"
                                    "    <group caption=\"g\">\n"
                                    "      <preset caption=\"p\" data=\"01\" />\n"
                                    "    </group>\n"
                                    "  </presets>\n"
                                    "  <language lngFileName=\"en\">text</language>\n"
                                    "</tarvel_terminal>\n";
        writeFile(path(), QByteArray(indented).replace("\n", "").replace("  ", ""));
        ConfigFile config(path());
        QCOMPARE(config.load(), ConfigFile::LoadResult::Loaded);
        config.save();
        QCOMPARE(readFile(path()), indented);
    }

    // Indentation grows with depth; nesting of any shape must not blow the
    // file up on save, and nothing of it is lost.
    void nestingKeepsTheSaveSmall_data()
    {
        QTest::addColumn<int>("chains");
        QTest::addColumn<int>("depth");
        QTest::newRow("one deep chain") << 1 << 5000;
        QTest::newRow("many medium chains") << 500 << 100;
    }
    void nestingKeepsTheSaveSmall()
    {
        QFETCH(int, chains);
        QFETCH(int, depth);
        const QByteArray content = nestedConfig(chains, depth);
        writeFile(path(), content);
        ConfigFile config(path());
        QCOMPARE(config.load(), ConfigFile::LoadResult::Loaded);
        config.save();
        QCOMPARE_LE(readFile(path()).size(), 3 * content.size());

        ConfigFile again(path());
        QCOMPARE(again.load(), ConfigFile::LoadResult::Loaded);
        QCOMPARE(depthBelow(again.root()), depth);
        const auto tops = again.root().children("a");
        QCOMPARE(std::distance(tops.begin(), tops.end()), chains);
    }

    // The message names the full path, also of a file given relative to the
    // working folder.
    void saveFailureNamesTheFullPath()
    {
        const QString previous = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        ConfigFile config("no/such/folder/config.xml");
        config.load();
        QString message;
        try {
            config.save();
        } catch (const AppError &error) {
            message = error.message();
        }
        QDir::setCurrent(previous);
        QVERIFY2(message.startsWith(QString("Cannot write file \"%1\"")
                                        .arg(m_dir.filePath("no/such/folder/config.xml"))),
                 qPrintable(message));
    }

    // A second program in the same folder reads the file but never writes
    // it: what the first stored stays. Once the first is gone, the next
    // program owns the file again.
    void secondUserReadsOnly()
    {
        auto first = std::make_unique<ConfigFile>(path());
        first->load();
        QVERIFY(!first->isReadOnly());
        ConfigFile second(path());
        second.load();
        QVERIFY(second.isReadOnly());

        first->root().append_child("presets").append_child("group");
        first->save();
        second.root().append_child("language");
        second.save();
        QVERIFY(readFile(path()).contains("<group"));
        QVERIFY(!readFile(path()).contains("<language"));

        first.reset();
        ConfigFile third(path());
        third.load();
        QVERIFY(!third.isReadOnly());
        QVERIFY(third.root().child("presets"));
    }

    // A lock left by a program that died does not keep the file read-only.
    void staleLockIsTakenOver()
    {
        writeFile(path() + ".lock",
                  "4194303\ngone\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        ConfigFile config(path());
        config.load();
        QVERIFY(!config.isReadOnly());
    }
};

QTEST_GUILESS_MAIN(TestConfigFile)
#include "tst_configfile.moc"

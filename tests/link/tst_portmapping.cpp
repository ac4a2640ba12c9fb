/*
 * Tests how COM numbers map to serial device paths. A folder, taken from TARVEL_COM_DIR or else
 * from the user's configuration folder, holds COMn entries that are symbolic links or files naming
 * a path, and these win over a fixed table for numbers 1 to 128. Every test runs with
 * TARVEL_COM_DIR set to one temporary folder, which init sets and cleanup empties, so no entries
 * pass from one test to the next. The tests cover resolving a number, listing the 200 ports with
 * whether each device exists, stable device names, and giving devices numbers from 129 on,
 * including reported failures.
 */
#include "link/portmapping.h"
#include "link/scopedenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {
void writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    // A failed QVERIFY here marks the test failed but returns only from this helper, so the
    // calling test goes on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}
} // namespace

class TestPortMapping : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;

private slots:
    void init()
    {
        // The temporary folder is made once for the whole test object and is reused by every test.
        QVERIFY(m_folder.isValid());
        qputenv("TARVEL_COM_DIR", QFile::encodeName(m_folder.path()));
    }
    void cleanup()
    {
        // QTemporaryDir deletes its folder only when destroyed, so the folder is emptied and made
        // again here to keep its path valid for the next test.
        QDir(m_folder.path()).removeRecursively();
        QDir().mkpath(m_folder.path());
        // Some tests point the variable elsewhere; unsetting it here lets init set it again for
        // the next test.
        qunsetenv("TARVEL_COM_DIR");
    }

    // The folder follows the user's configuration folder and is not made
    // by merely looking at the ports.
    void folder()
    {
        QCOMPARE(PortMappingFolder(), m_folder.path());
        // With the variable unset, the folder falls back to XDG_CONFIG_HOME.
        qunsetenv("TARVEL_COM_DIR");
        QTemporaryDir config;
        {
            const ScopedEnvironment configFolder("XDG_CONFIG_HOME",
                                                 QFile::encodeName(config.path()));
            QCOMPARE(PortMappingFolder(), config.path() + "/tarvel-terminal/ports");
            // Listing the ports reads the folder; the next check shows that it does not create it.
            QCOMPARE(AvailablePorts().size(), 200);
            QVERIFY(!QFileInfo::exists(config.path() + "/tarvel-terminal"));
        }
        // With XDG_CONFIG_HOME given no value, the folder falls back to .config under the home
        // folder.
        const ScopedEnvironment noConfigFolder("XDG_CONFIG_HOME", QByteArray());
        QCOMPARE(PortMappingFolder(), QDir::homePath() + "/.config/tarvel-terminal/ports");
    }

    // Without entries in the folder the fixed table decides, at the edges of
    // its ranges and beyond it.
    void fixedTable_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("path");
        QTest::newRow("COM0") << 0 << QString();
        QTest::newRow("COM1") << 1 << "/dev/ttyS0";
        QTest::newRow("COM32") << 32 << "/dev/ttyS31";
        // Each range counts from its first number: COM64 is 64 - 33 = 31, so /dev/ttyUSB31.
        QTest::newRow("COM33") << 33 << "/dev/ttyUSB0";
        QTest::newRow("COM64") << 64 << "/dev/ttyUSB31";
        QTest::newRow("COM65") << 65 << "/dev/ttyACM0";
        QTest::newRow("COM96") << 96 << "/dev/ttyACM31";
        QTest::newRow("COM97") << 97 << "/dev/ttyAMA0";
        QTest::newRow("COM112") << 112 << "/dev/ttyAMA15";
        QTest::newRow("COM113") << 113 << "/dev/rfcomm0";
        QTest::newRow("COM128") << 128 << "/dev/rfcomm15";
        // Numbers 129 to 200 have nothing in the table; only folder entries give them a path.
        QTest::newRow("COM129") << 129 << QString();
        QTest::newRow("COM200") << 200 << QString();
        QTest::newRow("COM201") << 201 << QString();
        QTest::newRow("COM-1") << -1 << QString();
    }
    void fixedTable()
    {
        QFETCH(int, number);
        QFETCH(QString, path);
        QCOMPARE(SerialPortPath(number), path);
    }

    // Entries of the folder come before the table and reach numbers the
    // table does not have.
    void folderEntries()
    {
        const QDir folder(m_folder.path());
        const QString device = folder.filePath("device");
        writeFile(device, {});
        // An absolute link and a relative one, resolved against the folder, both give the same
        // absolute device path.
        QVERIFY(QFile::link(device, folder.filePath("COM1")));
        QVERIFY(QFile::link("device", folder.filePath("COM2"))); // relative link
        // A file entry's contents are trimmed; COM151's relative name is resolved against the
        // folder.
        writeFile(folder.filePath("COM150"), "/dev/pts/7\n");
        writeFile(folder.filePath("COM151"), "  device  \n");
        writeFile(folder.filePath("COM3"), "\n"); // empty: the table decides
        QVERIFY(folder.mkdir("COM4"));            // a folder is no entry

        QCOMPARE(SerialPortPath(1), device);
        QCOMPARE(SerialPortPath(2), device);
        QCOMPARE(SerialPortPath(150), "/dev/pts/7");
        QCOMPARE(SerialPortPath(151), device);
        QCOMPARE(SerialPortPath(3), "/dev/ttyS2");
        QCOMPARE(SerialPortPath(4), "/dev/ttyS3");
        // COM152 has no entry and lies beyond the table, so it resolves to nothing.
        QCOMPARE(SerialPortPath(152), QString());
    }

    void availablePorts()
    {
        const QDir folder(m_folder.path());
        writeFile(folder.filePath("device"), {});
        QVERIFY(QFile::link(folder.filePath("device"), folder.filePath("COM140")));
        // A dangling link still names its target as the path, but the port is marked as not
        // present.
        QVERIFY(QFile::link(folder.filePath("gone"), folder.filePath("COM141")));

        const QList<PortListEntry> ports = AvailablePorts();
        QCOMPARE(ports.size(), 200);
        for (int i = 0; i < ports.size(); ++i)
            QCOMPARE(ports[i].number, i + 1);
        QCOMPARE(ports[139].path, folder.filePath("device"));
        QVERIFY(ports[139].present);
        QCOMPARE(ports[140].path, folder.filePath("gone"));
        QVERIFY(!ports[140].present);
        QVERIFY(ports[141].path.isEmpty());
        QVERIFY(!ports[141].present);
        QCOMPARE(ports[0].path, "/dev/ttyS0");

        // Present devices come first, each part in number order.
        const QList<PortListEntry> ordered = PresentFirst(ports);
        QCOMPARE(ordered.size(), 200);
        // Everything from the first absent entry on must be absent, so the list is split in two
        // parts.
        const auto firstAbsent = std::find_if(ordered.begin(), ordered.end(),
                                              [](const PortListEntry &p) { return !p.present; });
        QVERIFY(std::all_of(firstAbsent, ordered.end(),
                            [](const PortListEntry &p) { return !p.present; }));
        const auto byNumber = [](const PortListEntry &a, const PortListEntry &b) {
            return a.number < b.number;
        };
        QVERIFY(std::is_sorted(ordered.begin(), firstAbsent, byNumber));
        QVERIFY(std::is_sorted(firstAbsent, ordered.end(), byNumber));
        QVERIFY(std::any_of(ordered.begin(), firstAbsent,
                            [](const PortListEntry &p) { return p.number == 140; }));
    }

    // Only links whose device exists name it; the first name wins.
    void stableDeviceNames()
    {
        QTemporaryDir byId;
        const QDir names(byId.path());
        const QDir folder(m_folder.path());
        writeFile(folder.filePath("device"), {});
        // Two links point to one device; the expected result is the name if00, which sorts before
        // if01.
        QVERIFY(QFile::link(folder.filePath("device"), names.filePath("usb-Maker_Adapter-if00")));
        QVERIFY(QFile::link(folder.filePath("device"), names.filePath("usb-Maker_Adapter-if01")));
        // The dangling link and the plain file that follow are both left out, leaving one entry
        // keyed by the device's canonical path.
        QVERIFY(QFile::link(folder.filePath("gone"), names.filePath("usb-Gone")));
        writeFile(names.filePath("plain"), {});

        const QHash<QString, QString> found = StableDeviceNames(byId.path());
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.value(QFileInfo(folder.filePath("device")).canonicalFilePath()),
                 "usb-Maker_Adapter-if00");
        // A folder that does not exist gives an empty result rather than an error.
        QVERIFY(StableDeviceNames(byId.filePath("missing")).isEmpty());
    }

    // A number that resolves to the device already is kept: by the same
    // path, by another name of the same device, or by the fixed table.
    void knownDeviceKeepsItsNumber_data()
    {
        // The "@" is replaced in place when the test runs, because QString::replace changes typed
        // itself.
        QTest::addColumn<QString>("typed"); // "@" stands for the test folder
        QTest::addColumn<int>("number");
        QTest::newRow("folder entry") << "@/device" << 7;
        QTest::newRow("another name of it") << "@/alias" << 7;
        QTest::newRow("unclean path") << "@//./device" << 7;
        // From the table: COM33 is ttyUSB0, so ttyUSB3 is 33 + 3 = 36.
        QTest::newRow("fixed table") << "/dev/ttyUSB3" << 36;
        QTest::newRow("relative to /dev") << "ttyACM0" << 65;
        // COM1 is redirected to /dev/elsewhere, so /dev/ttyS0 has no number and gets the first
        // free one, 129.
        QTest::newRow("table overridden by the folder") << "/dev/ttyS0" << 129;
    }
    void knownDeviceKeepsItsNumber()
    {
        QFETCH(QString, typed);
        QFETCH(int, number);
        const QDir folder(m_folder.path());
        writeFile(folder.filePath("device"), {});
        QVERIFY(QFile::link(folder.filePath("device"), folder.filePath("alias")));
        QVERIFY(QFile::link(folder.filePath("device"), folder.filePath("COM7")));
        // This entry makes the table's COM1 answer for /dev/ttyS0 no longer count.
        writeFile(folder.filePath("COM1"), "/dev/elsewhere\n");

        const DevicePortNumber result = PortNumberForDevice(typed.replace('@', folder.path()));
        QCOMPARE(result.number, number);
        QCOMPARE(result.failure, DevicePortNumber::Failure::None);
    }

    // New devices get the first number from 129 on without an entry, as a
    // link written in one step; the folder is made when first needed.
    void newDevicesGetFreeNumbers()
    {
        // This folder does not exist yet; the first assignment has to create it, parent folders
        // included.
        const QString folder = m_folder.filePath("not/yet");
        qputenv("TARVEL_COM_DIR", QFile::encodeName(folder));
        const QString first = m_folder.filePath("first");
        const QString second = m_folder.filePath("second");
        writeFile(first, {});

        QCOMPARE(PortNumberForDevice(first).number, 129);
        // The entry is a link to the device's absolute path, so it resolves straight back to it.
        QCOMPARE(QFileInfo(folder + "/COM129").symLinkTarget(), first);
        QCOMPARE(SerialPortPath(129), first);
        // Asking again finds the existing entry and returns 129 again instead of making a second
        // one.
        QCOMPARE(PortNumberForDevice(first).number, 129);
        // A device that is not there yet can be named as well.
        QCOMPARE(PortNumberForDevice(second).number, 130);
        // A gone device's entry still holds its number.
        QVERIFY(QFile::link(m_folder.filePath("gone"), folder + "/COM131"));
        // COM131's dangling link keeps that number taken, so the next device skips it and gets
        // 132.
        QCOMPARE(PortNumberForDevice(m_folder.filePath("third")).number, 132);
        // QDir::System is needed so that dangling links such as COM131 are listed; the list proves
        // one entry per device and nothing else.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                        QDir::NoDotAndDotDot),
                 (QStringList{"COM129", "COM130", "COM131", "COM132"}));
    }

    void failuresAreReported()
    {
        const QDir folder(m_folder.path());
        writeFile(folder.filePath("device"), {});
        // All 72 numbers from 129 to 200 are taken, so no free number is left and the result
        // number is 0.
        for (int number = 129; number <= 200; ++number)
            writeFile(folder.filePath(QStringLiteral("COM%1").arg(number)), "/dev/null\n");
        DevicePortNumber result = PortNumberForDevice(folder.filePath("device"));
        QCOMPARE(result.failure, DevicePortNumber::Failure::NoFreeNumber);
        QCOMPARE(result.number, 0);

        // A folder that cannot be made: a file stands in its way.
        writeFile(folder.filePath("file"), {});
        // A regular file lies in the path, so the folder cannot be created; the error text starts
        // with that folder path.
        qputenv("TARVEL_COM_DIR", QFile::encodeName(folder.filePath("file/ports")));
        result = PortNumberForDevice(folder.filePath("device"));
        QCOMPARE(result.failure, DevicePortNumber::Failure::FolderNotWritable);
        QCOMPARE(result.number, 0);
        QVERIFY(result.error.startsWith(folder.filePath("file/ports") + ": "));
    }
};

QTEST_GUILESS_MAIN(TestPortMapping)
#include "tst_portmapping.moc"

/*
 * Checks how a FieldSeries reads a number from a bus frame's data and how it is kept in an XML
 * element. frame() builds the bytes through BusFrame, and series() makes a series on address 5,
 * the address every test frame carries, so each test changes only the type, the offset, the
 * filters or the frame. Values are read with valueOf from a Datagram marked as received and valid.
 */
#include "capture/busframe.h"
#include "capture/datagram.h"
#include "capture/fieldseries.h"
#include "capture/fieldseriesnode.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QByteArray frame(quint8 adr, quint8 sig, quint8 inst, const QByteArray &data)
{
    // Takes SIG and INST before the data, but BusFrame takes the data second.
    return BusFrame(adr, data, sig, inst);
}

FieldSeries series(FieldType type, int offset = 0)
{
    FieldSeries s;
    s.name = u"field"_s;
    s.adr = 5;
    s.dataOffset = offset;
    s.type = type;
    return s;
}

} // namespace

class TestFieldSeries : public QObject
{
    Q_OBJECT

private slots:
    void values_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("offset");
        QTest::addColumn<double>("value");
        QTest::newRow("u8") << QByteArray::fromHex("FF") << int(FieldType::U8) << 0 << 255.0;
        QTest::newRow("s8") << QByteArray::fromHex("FF") << int(FieldType::S8) << 0 << -1.0;
        // Multi-byte types read high byte first: 01 02 gives 1*256+2 = 258, FFFE as s16 gives -2,
        // and at offset 1 the AA is skipped, so 00010000 gives 65536.
        QTest::newRow("u16 high byte first")
            << QByteArray::fromHex("0102") << int(FieldType::U16) << 0 << 258.0;
        QTest::newRow("s16") << QByteArray::fromHex("FFFE") << int(FieldType::S16) << 0 << -2.0;
        QTest::newRow("u32 at an offset")
            << QByteArray::fromHex("AA00010000") << int(FieldType::U32) << 1 << 65536.0;
        QTest::newRow("s32") << QByteArray::fromHex("FFFFFFFF") << int(FieldType::S32) << 0 << -1.0;
        // DALLAS reads a signed 16-bit count of 1/32 °C: 0x0320 = 800 gives 25.0, and 0xFFF0 = -16
        // gives -0.5.
        QTest::newRow("DALLAS, 1/32 °C")
            << QByteArray::fromHex("0320") << int(FieldType::Dallas) << 0 << 25.0;
        QTest::newRow("DALLAS below zero")
            << QByteArray::fromHex("FFF0") << int(FieldType::Dallas) << 0 << -0.5;
    }
    void values()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, type);
        QFETCH(int, offset);
        QFETCH(double, value);
        const QByteArray bytes = frame(5, 2, 0x23, data);
        const std::optional<double> read =
            series(FieldType(type), offset).valueOf(Datagram{Direction::Rx, bytes, true, 0});
        QVERIFY(read);
        QCOMPARE(*read, value);
    }

    // Only valid received frames of the address (and the SIG and INST when
    // given) with data long enough count; scale and offset apply.
    void whichFramesCount()
    {
        FieldSeries s = series(FieldType::U16);
        s.scale = 0.5;
        s.offset = -1;
        // Data 000A is 10, and scale 0.5 with offset -1 gives 10*0.5-1 = 4.0.
        const QByteArray answer = frame(5, 2, 0x23, QByteArray::fromHex("000A"));
        const auto value = [&s](const QByteArray &bytes, Direction direction = Direction::Rx) {
            return s.valueOf(Datagram{direction, bytes, true, 0});
        };
        QCOMPARE(value(answer), std::optional<double>(4.0));
        QVERIFY(!value(answer, Direction::Tx));
        QVERIFY(!value(frame(6, 2, 0x23, QByteArray::fromHex("000A"))));
        QVERIFY(!value(frame(5, 2, 0x23, QByteArray::fromHex("0A"))));
        QByteArray corrupted = answer;
        // The Datagram is still marked valid, so valueOf itself must catch the changed byte before
        // the last.
        corrupted[corrupted.size() - 2] = char(corrupted[corrupted.size() - 2] + 1);
        QVERIFY(!value(corrupted));
        // A SIG or INST set on the series must equal the frame's, which here are 2 and 0x23.
        s.sig = 3;
        QVERIFY(!value(answer));
        s.sig = 2;
        s.inst = 0x23;
        QVERIFY(value(answer));
    }

    // Kept in config.xml and read back; a value it cannot take drops the series.
    void keptInAnElement()
    {
        FieldSeries s = series(FieldType::Dallas, 3);
        s.colour = u"#112233"_s;
        s.sig = 0x10;
        s.scale = 0.1;
        s.offset = 273.15;
        pugi::xml_document document;
        WriteFieldSeries(document.append_child("series"), s);
        QCOMPARE(ReadFieldSeries(document.child("series")), std::optional<FieldSeries>(s));
        // An unknown type drops the whole element.
        document.child("series").attribute("type").set_value("u64");
        QVERIFY(!ReadFieldSeries(document.child("series")));
        // The type is set back so that only INST is at fault. set_value does nothing when the
        // element has no inst attribute, so one is also appended; 300 is beyond the quint8 a
        // frame's INST holds.
        document.child("series").attribute("type").set_value("s16");
        document.child("series").attribute("inst").set_value("300");
        document.child("series").append_attribute("inst") = "300";
        QVERIFY(!ReadFieldSeries(document.child("series")));
    }
};

QTEST_GUILESS_MAIN(TestFieldSeries)
#include "tst_fieldseries.moc"

/*
 * Checks the conversions between bytes and text: plain hex both ways, the ConversionError messages
 * for pairs that are not hex, the spaced pairs and brace group of a row, the brace group read back
 * through TextToBytes, and one byte as eight bits with the nibbles spaced. Data-driven rows feed
 * most cases, and every byte value makes a hex round trip.
 */
#include "core/apperror.h"
#include "core/byteformat.h"
#include "core/bytenotation.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestByteFormat : public QObject
{
    Q_OBJECT

private slots:
    void bytesToHex()
    {
        // Hex output is upper case, with two digits per byte, leading zeros kept.
        QCOMPARE(BytesToHex(QByteArray("\x00\x0A\xFF", 3)), u"000AFF"_s);
        QCOMPARE(BytesToHex(QByteArray()), QString());
    }

    void hexToBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // An odd trailing digit is dropped, so "0a0" gives only 0x0A.
        QTest::newRow("lower case, odd length") << u"0a0"_s << QByteArray("\x0A");
        QTest::newRow("upper case") << u"2A61FF"_s << QByteArray("\x2A\x61\xFF");
        QTest::newRow("empty") << QString() << QByteArray();
        QTest::newRow("single char") << u"F"_s << QByteArray();
        // The pair 41 gives 'A'; the unpaired "G" after it is ignored, not rejected.
        QTest::newRow("bad trailing char ignored") << u"41G"_s << QByteArray("A");
    }
    void hexToBytes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(HexToBytes(text), bytes);
        // The view overload must agree with the QString one.
        QCOMPARE(HexToBytes(QByteArrayView(text.toLatin1())), bytes);
    }

    void hexToBytesRejectsNonHexPairs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // The message quotes the failing pair with a $ in front: for "41G1" it is "G1", the second
        // pair.
        QTest::newRow("letter") << u"41G1"_s << u"'$G1' is not a valid integer value"_s;
        QTest::newRow("blank") << u" 1"_s << u"'$ 1' is not a valid integer value"_s;
        QTest::newRow("sign") << u"-1"_s << u"'$-1' is not a valid integer value"_s;
        // A non-Latin character fails like any other non-hex digit.
        QTest::newRow("non-latin") << u"4\u010D"_s << u"'$4\u010D' is not a valid integer value"_s;
    }
    void hexToBytesRejectsNonHexPairs()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        try {
            (void)HexToBytes(text);
            // Reaching this line means HexToBytes did not throw.
            QFAIL("no conversion error");
        } catch (const ConversionError &error) {
            QCOMPARE(error.message(), message);
        }
    }

    void allByteValuesRoundTrip()
    {
        QByteArray all;
        for (int i = 0; i < 256; ++i)
            all.append(char(i));
        const QString hex = BytesToHex(all);
        // 256 bytes × 2 digits = 512 characters.
        QCOMPARE(hex.size(), 512);
        QCOMPARE(HexToBytes(hex), all);
        // Lower-case digits read back to the same bytes.
        QCOMPARE(HexToBytes(hex.toLower()), all);
    }

    // The log's spaced pairs and the brace group of a copied row; the group
    // reads back through the send line's notation to the same bytes.
    void spacedHexAndBraceGroup_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("spaced");
        QTest::addColumn<QString>("group");
        // Empty bytes give empty spaced text but the group "{}".
        QTest::newRow("none") << QByteArray() << QString() << QStringLiteral("{}");
        QTest::newRow("one") << QByteArray("\x2A", 1) << QStringLiteral("2A")
                             << QStringLiteral("{$2A}");
        QTest::newRow("edge values") << QByteArray("\x00\xFF\x0D", 3) << QStringLiteral("00 FF 0D")
                                     << QStringLiteral("{$00,$FF,$0D}");
    }
    void spacedHexAndBraceGroup()
    {
        QFETCH(QByteArray, bytes);
        QTEST(BytesToSpacedHex(bytes), "spaced");
        QTEST(BytesToBraceGroup(bytes), "group");
        // The empty row is skipped, so "{}" is not read back.
        if (!bytes.isEmpty())
            QCOMPARE(TextToBytes(BytesToBraceGroup(bytes)), bytes);
    }

    void byteToBin_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<QString>("bits");
        // 42 = 0b00101010, written as two nibbles split by a space.
        QTest::newRow("42") << 42 << u"0010 1010"_s;
        QTest::newRow("0") << 0 << u"0000 0000"_s;
        QTest::newRow("255") << 255 << u"1111 1111"_s;
        QTest::newRow("128") << 128 << u"1000 0000"_s;
        QTest::newRow("1") << 1 << u"0000 0001"_s;
    }
    void byteToBin()
    {
        QFETCH(int, byte);
        QFETCH(QString, bits);
        // The int from the data column is narrowed to quint8 to match ByteToBin's parameter.
        QCOMPARE(ByteToBin(quint8(byte)), bits);
    }
};

QTEST_GUILESS_MAIN(TestByteFormat)
#include "tst_byteformat.moc"

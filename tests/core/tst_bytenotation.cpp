/*
 * Checks the byte notation. ParseNumber and ReadNumber read one integer, in decimal or in several
 * hex forms. TextToBytes turns text into bytes, expanding braced groups of numbers and sized
 * calls. Failures are reported by a beep or, through a fault list, by their place in the text. The
 * beep handler is replaced by a counter once and zeroed before each row, so each row sees only its
 * own beeps.
 */
#include "core/beep.h"
#include "core/bytenotation.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Lets NotationFault, and with it QList<NotationFault>, be used as a QTest data column and read
// back with QFETCH.
Q_DECLARE_METATYPE(NotationFault)

class TestByteNotation : public QObject
{
    Q_OBJECT

    int m_beeps = 0;

private slots:
    void initTestCase()
    {
        // Every beep made by the code under test lands here instead of sounding, so the rows can
        // count them.
        SetBeepHandler([this] { ++m_beeps; });
    }
    // Runs before each test function and before each of its data rows, so a count never carries
    // over.
    void init() { m_beeps = 0; }

    void parseNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("beeps");

        // A failed parse returns this value itself, so the failing rows compare against it.
        const int failed = ParseNumberFailed;
        QTest::newRow("decimal") << u"13"_s << 13 << false;
        QTest::newRow("blanks and controls around") << u" \t13\r "_s << 13 << false;
        QTest::newRow("plus sign") << u"+7"_s << 7 << false;
        QTest::newRow("-1") << u"-1"_s << -1 << false;
        QTest::newRow("$0D") << u"$0D"_s << 13 << false;
        QTest::newRow("0x0D") << u"0x0D"_s << 13 << false;
        QTest::newRow("0X0d") << u"0X0d"_s << 13 << false;
        QTest::newRow("10h") << u"10h"_s << 16 << false;
        QTest::newRow("0DH") << u"0DH"_s << 13 << false;
        QTest::newRow("$0Dh") << u"$0Dh"_s << 13 << false;
        QTest::newRow("$$10") << u"$$10"_s << 16 << false;
        QTest::newRow("-$10") << u"-$10"_s << -16 << false;
        QTest::newRow("x1F") << u"x1F"_s << 31 << false;
        // Hex text is read as a 32-bit pattern, so eight F digits give -1. Nine digits, in the hex
        // overflow row, fail.
        QTest::newRow("32-bit pattern") << u"$FFFFFFFF"_s << -1 << false;
        QTest::newRow("int max") << u"2147483647"_s << 2147483647 << false;
        QTest::newRow("int min") << u"-2147483648"_s << int(-2147483647 - 1) << false;
        QTest::newRow("h alone") << u"h"_s << failed << true;
        QTest::newRow("0x alone") << u"0x"_s << failed << true;
        // A minus sign is accepted with the $ form but not with a trailing h.
        QTest::newRow("-10h") << u"-10h"_s << failed << true;
        QTest::newRow("empty") << QString() << failed << true;
        QTest::newRow("decimal overflow") << u"2147483648"_s << failed << true;
        QTest::newRow("hex overflow") << u"$100000000"_s << failed << true;
        QTest::newRow("trailing garbage") << u"12a"_s << failed << true;
        QTest::newRow("inner blank") << u"1 2"_s << failed << true;
        QTest::newRow("decimal point") << u"2.5"_s << failed << true;
    }
    void parseNumber()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QFETCH(bool, beeps);
        QCOMPARE(ParseNumber(text), value);
        // Compares only whether any beep came, not how many.
        QCOMPARE(m_beeps > 0, beeps);

        // ReadNumber reads the same, and tells a failure without a beep.
        m_beeps = 0;
        // On failure ReadNumber gives an empty optional rather than ParseNumberFailed.
        QCOMPARE(ReadNumber(text), beeps ? std::nullopt : std::optional<qint32>(value));
        QCOMPARE(m_beeps, 0);
    }

    void textToBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("beeps");

        QTest::newRow("AT{13}") << u"AT{13}"_s << QByteArray("AT\r") << 0;
        QTest::newRow("{13,10}") << u"{13,10}"_s << QByteArray("\r\n") << 0;
        for (const char *form : {"{0Dh}", "{$0D}", "{0x0D}", "{0X0d}", "{$0Dh}", "{ 13 }"})
            QTest::newRow(form) << QString::fromLatin1(form) << QByteArray("\r") << 0;
        // Only the low byte of a plain number goes out. 256 gives a single zero byte, and
        // BYTE(300) gives 300 - 256 = 44, which is 0x2C.
        QTest::newRow("{256}") << u"{256}"_s << QByteArray(1, '\0') << 0;
        QTest::newRow("{BYTE(300)}") << u"{BYTE(300)}"_s << QByteArray("\x2C") << 0;
        // WORD and LONGWORD write the high byte first: 1000 is 0x03E8, sent as 0x03 then 0xE8.
        QTest::newRow("{WORD(1000)}") << u"{WORD(1000)}"_s << QByteArray("\x03\xE8") << 0;
        QTest::newRow("{LONGWORD($12345678)}")
            << u"{LONGWORD($12345678)}"_s << QByteArray("\x12\x34\x56\x78") << 0;
        QTest::newRow("{word(-1)}") << u"{word(-1)}"_s << QByteArray("\xFF\xFF") << 0;
        // The rows fit DALLAS as the value times 32 in two bytes, high byte first. 25.5 gives 816,
        // which is 0x0330; -10 gives -320, which is 0xFEC0.
        QTest::newRow("{DALLAS(25.5)}") << u"{DALLAS(25.5)}"_s << QByteArray("\x03\x30") << 0;
        QTest::newRow("{DALLAS(-10)}") << u"{DALLAS(-10)}"_s << QByteArray("\xFE\xC0") << 0;
        // Ties round to even: 0.015625 times 32 is 0.5, which goes to 0, and 0.046875 times 32 is
        // 1.5, which goes to 2.
        QTest::newRow("DALLAS tie to even down")
            << u"{DALLAS(0.015625)}"_s << QByteArray(2, '\0') << 0;
        QTest::newRow("DALLAS tie to even up")
            << u"{DALLAS(0.046875)}"_s << QByteArray("\x00\x02", 2) << 0;
        QTest::newRow("DALLAS exponent") << u"{dallas(2.55e1)}"_s << QByteArray("\x03\x30") << 0;
        QTest::newRow("{DALLAS(abc)}") << u"{DALLAS(abc)}"_s << QByteArray() << 0;
        QTest::newRow("{DALLAS(25,5)}") << u"{DALLAS(25,5)}"_s << QByteArray(1, '\0') << 1;
        // An out-of-range DALLAS empties the whole output, including the bytes of the groups
        // around it, without a beep.
        QTest::newRow("DALLAS overflow empties all")
            << u"AT{13}{DALLAS(1e9)}{10}"_s << QByteArray() << 0;
        QTest::newRow("DALLAS beyond double") << u"X{DALLAS(1e999)}"_s << QByteArray() << 0;
        QTest::newRow("DALLAS below the range") << u"{DALLAS(-67108865)}"_s << QByteArray() << 0;
        QTest::newRow("{}") << u"{}"_s << QByteArray() << 0;
        // An empty item inside a group gives no byte.
        QTest::newRow("{1,,2}") << u"{1,,2}"_s << QByteArray("\x01\x02") << 0;
        QTest::newRow("{FOO(5)}") << u"{FOO(5)}"_s << QByteArray() << 0;
        // The argument of an unknown name is still read, so a bad one beeps even though the call
        // sends nothing.
        QTest::newRow("{FOO(x)} still beeps") << u"{FOO(x)}"_s << QByteArray() << 1;
        // A blank before the name, or between the name and its bracket, keeps the call from being
        // recognised.
        QTest::newRow("{ WORD(5)}") << u"{ WORD(5)}"_s << QByteArray() << 0;
        QTest::newRow("{WORD (5)}") << u"{WORD (5)}"_s << QByteArray() << 0;
        QTest::newRow("comma splits a call") << u"{WORD(1,2)}"_s << QByteArray(1, '\0') << 1;
        // Braces that do not form a group pass through as plain text.
        QTest::newRow("a{b") << u"a{b"_s << QByteArray("a{b") << 0;
        QTest::newRow("}{") << u"}{"_s << QByteArray("}{") << 0;
        // The group runs from the first { to the first }. Its content {13 fails, so the failure
        // value's low byte goes out, followed by the leftover }.
        QTest::newRow("{{13}}") << u"{{13}}"_s
                                << QByteArray(1, char(ParseNumberFailed)) + QByteArray("}") << 1;
        QTest::newRow("group after stray brace") << u"{a{13}"_s << QByteArray(1, '\0') << 1;
        // Text outside groups goes through a code page, so č, Ř and € each become one byte.
        QTest::newRow("Czech letters use the code page")
            << u"č{13}Ř€"_s << QByteArray("\xE8\r\xD8\x80") << 0;
        // A character the code page cannot hold becomes one ?. The emoji, a surrogate pair, also
        // gives a single ?.
        QTest::newRow("unencodable becomes ?")
            << u"A\u4E2D\U0001F600B"_s << QByteArray("A??B") << 0;
    }
    void textToBytes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(int, beeps);
        QCOMPARE(TextToBytes(text), bytes);
        QCOMPARE(m_beeps, beeps);
    }

    // The items the notation could not read as meant, where they stand and
    // what went out for them; the bytes are the same as without the list.
    void faults_data()
    {
        using Reason = NotationFault::Reason;
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<NotationFault>>("faults");
        QTest::newRow("none") << u"A{1,$2,WORD(3),DALLAS(1.5)}"_s << QList<NotationFault>{};
        // A fault holds the position, length, reason and the bytes sent. Here the span starts at {
        // (index 1) and its 7 characters cover {hello}.
        QTest::newRow("word in braces")
            << u"X{hello}Y"_s
            << QList<NotationFault>{{1, 7, Reason::NotANumber, QByteArray(1, '\0')}};
        // A call without its ) is read as a number and fails. The span is the whole group
        // {WORD(70000}, 12 characters from index 2.
        QTest::newRow("call without its bracket")
            << u"AT{WORD(70000}"_s
            << QList<NotationFault>{{2, 12, Reason::NotANumber, QByteArray(1, '\0')}};
        // In a group of several items each fault spans only its own item, and a failed WORD still
        // sends its two zero bytes.
        QTest::newRow("items of a group")
            << u"{1,zz,WORD(q)}"_s
            << QList<NotationFault>{{3, 2, Reason::NotANumber, QByteArray(1, '\0')},
                                    {6, 7, Reason::NotANumber, QByteArray(2, '\0')}};
        QTest::newRow("unknown name")
            << u"{FOO(1)}"_s << QList<NotationFault>{{0, 8, Reason::UnknownName, {}}};
        QTest::newRow("DALLAS not a number")
            << u"{DALLAS(x)}"_s << QList<NotationFault>{{0, 11, Reason::NotANumber, {}}};
        QTest::newRow("DALLAS out of range")
            << u"A{DALLAS(1e20)}"_s << QList<NotationFault>{{1, 14, Reason::OutOfRange, {}}};
    }
    void faults()
    {
        QFETCH(QString, text);
        QFETCH(QList<NotationFault>, faults);
        // The list starts with a bogus entry, so the check shows that TextToBytes replaces the
        // list's contents rather than adding to them.
        QList<NotationFault> found{{99, 1, NotationFault::Reason::UnknownName, {}}};
        QCOMPARE(TextToBytes(text, found), TextToBytes(text));
        QCOMPARE(found, faults);
        // Looking at the text while it is typed does not beep.
        const int beeps = m_beeps;
        QCOMPARE(NotationFaults(text), faults);
        // Compared with the count taken just before, because the two TextToBytes calls above may
        // already have beeped.
        QCOMPARE(m_beeps, beeps);
    }
};

QTEST_GUILESS_MAIN(TestByteNotation)
#include "tst_bytenotation.moc"

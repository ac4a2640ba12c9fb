/*
 * Checks how TcpHost turns what was typed in the connection dialog into a host: it trims blanks,
 * normalizes a dotted IPv4 address and keeps valid host names. Refusals yield no value and a
 * reason that quotes the typed text.
 */
#include "link/tcphost.h"

#include <QTest>

using namespace Qt::StringLiterals;

// What a TCP link accepts as its host, as typed in the connection dialog.
class TestTcpHost : public QObject
{
    Q_OBJECT

private slots:
    void host_data()
    {
        QTest::addColumn<QString>("typed");
        // An empty expected host marks a row where TcpHost must return no value.
        QTest::addColumn<QString>("host"); // empty: refused
        QTest::newRow("address") << u"10.0.0.7"_s << u"10.0.0.7"_s;
        // The blanks are trimmed and "07" becomes "7" in the accepted address.
        QTest::newRow("address with blanks and a leading zero")
            << u" 10.0.0.07 "_s << u"10.0.0.7"_s;
        QTest::newRow("localhost") << u"localhost"_s << u"localhost"_s;
        QTest::newRow("name with a domain") << u"converter.lab"_s << u"converter.lab"_s;
        QTest::newRow("name with digits and hyphens")
            << u"rs485-gw2.bench"_s << u"rs485-gw2.bench"_s;
        QTest::newRow("three numbers") << u"10.0.0"_s << QString();
        QTest::newRow("number out of range") << u"10.0.0.300"_s << QString();
        QTest::newRow("hexadecimal address") << u"0x7f.0.0.1"_s << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("blank inside") << u"conv erter"_s << QString();
        QTest::newRow("empty label") << u"converter..lab"_s << QString();
        QTest::newRow("hyphen at a label's end") << u"converter-.lab"_s << QString();
        // 64 letters is one more than a DNS label may hold.
        QTest::newRow("label of 64") << QString(64, u'a') << QString();
        QTest::newRow("IPv6") << u"::1"_s << QString();
    }
    void host()
    {
        QFETCH(QString, typed);
        QFETCH(QString, host);
        QString why;
        const std::optional<QString> taken = TcpHost(typed, &why);
        QCOMPARE(taken.value_or(QString()), host);
        // The reason is filled exactly when the text is refused and stays empty when a host is
        // returned.
        QCOMPARE(why.isEmpty(), taken.has_value());
        if (!taken)
            QCOMPARE(why, u"'%1' is neither a numeric IPv4 address nor a host name"_s.arg(typed));
    }
};

QTEST_GUILESS_MAIN(TestTcpHost)
#include "tst_tcphost.moc"

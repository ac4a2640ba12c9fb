/*
 * Checks FormatUtcTime against QDateTime's ISO text with milliseconds in UTC, and checks that
 * ParseUtcTime turns that text back into the same millisecond count. Text in any other form must
 * parse to nullopt.
 */
#include "core/utctime.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QTest>
#include <QTimeZone>

class TestUtcTime : public QObject
{
    Q_OBJECT

private slots:
    void formatsAsQtDoes_data()
    {
        QTest::addColumn<qint64>("msecs");
        QTest::newRow("epoch") << qint64(0);
        // -1 ms is 1969-12-31T23:59:59.999Z, so negative counts must round down into the previous
        // second and day.
        QTest::newRow("before the epoch") << qint64(-1);
        QTest::newRow("leap day") << QDateTime::fromString("2024-02-29T23:59:59.999Z",
                                                           Qt::ISODateWithMs)
                                         .toMSecsSinceEpoch();
        // 2100 is divisible by 100 but not by 400, so its February has 28 days and this is the day
        // after the 28th.
        QTest::newRow("century not leap")
            << QDateTime::fromString("2100-03-01T00:00:00.000Z", Qt::ISODateWithMs)
                   .toMSecsSinceEpoch();
        QTest::newRow("typical") << QDateTime::fromString("2026-12-12T21:14:03.517Z",
                                                          Qt::ISODateWithMs)
                                        .toMSecsSinceEpoch();
    }
    void formatsAsQtDoes()
    {
        QFETCH(qint64, msecs);
        // The expected text comes from Qt, so any difference in padding or zone suffix fails.
        const QByteArray expected =
            QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC).toString(Qt::ISODateWithMs).toLatin1();
        QCOMPARE(FormatUtcTime(msecs), expected);
        QCOMPARE(ParseUtcTime(expected.toStdString()), std::optional<qint64>(msecs));
    }

    void roundTripsAcrossCenturies()
    {
        // A fixed seed makes every run draw the same times.
        QRandomGenerator random(7);
        const qint64 from =
            QDateTime::fromString("1900-01-01T00:00:00Z", Qt::ISODate).toMSecsSinceEpoch();
        const qint64 to =
            QDateTime::fromString("2200-01-01T00:00:00Z", Qt::ISODate).toMSecsSinceEpoch();
        qint64 previous = from;
        for (int i = 0; i < 20000; ++i) {
            // Every other time falls in the second just formatted.
            const qint64 msecs =
                i % 2 ? random.bounded(from, to) : previous + random.bounded(0, 1500);
            previous = msecs;
            const QByteArray text = FormatUtcTime(msecs);
            QCOMPARE(text, QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC)
                               .toString(Qt::ISODateWithMs)
                               .toLatin1());
            QCOMPARE(ParseUtcTime(text.toStdString()), std::optional<qint64>(msecs));
        }
    }

    void refusesOtherForms_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("no milliseconds") << QByteArray("2026-12-12T21:14:03Z");
        QTest::newRow("offset instead of Z") << QByteArray("2026-12-12T21:14:03.517+01:00");
        QTest::newRow("no zone") << QByteArray("2026-12-12T21:14:03.517");
        // 2023 is not divisible by 4, so whether a day is valid must depend on the year.
        QTest::newRow("29 February of a common year") << QByteArray("2023-02-29T00:00:00.000Z");
        QTest::newRow("month 13") << QByteArray("2026-13-01T00:00:00.000Z");
        QTest::newRow("hour 24") << QByteArray("2026-12-12T24:00:00.000Z");
        QTest::newRow("letter in digits") << QByteArray("2026-12-1xT21:14:03.517Z");
    }
    void refusesOtherForms()
    {
        QFETCH(QByteArray, text);
        // A refused text must give nullopt rather than throw.
        QCOMPARE(ParseUtcTime(text.toStdString()), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestUtcTime)
#include "tst_utctime.moc"

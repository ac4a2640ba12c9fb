#include "capture/busframe.h"
#include "session/sessionlinks.h"
#include "ui/devices/devicespanel.h"
#include "ui/devices/devicestablemodel.h"
#include "ui/main/logfindbar.h"
#include "ui/main/mainwindow.h"
#include "ui/main/terminallogview.h"
#include "ui/packet/packetwindow.h"
#include "ui/plot/plotwidget.h"
#include "ui/plot/plotwindow.h"

#include "mainwindowfolder.h"
#include "tcplink.h"

#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

QByteArray frame(quint8 adr)
{
    return BusFrame(adr);
}

QTableView *devicesTable(QWidget &window)
{
    return child<QTableView>(window, "tvDevices");
}

QString cell(QWidget &window, int row, int column)
{
    return devicesTable(window)->model()->index(row, column).data().toString();
}

} // namespace

// The devices panel in the main window: it follows what the log holds,
// shows live latencies of a real peer, filters the log to a device, and is
// remembered.
class TestDevices : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void init() { enterEmptyFolder(m_dir); }

    // A TCP peer answers address 1 after 60 ms and address 2 after 200 ms,
    // and address 3 not at all.
    void liveLatenciesOfARealPeer()
    {
        TfMainTarvelTerm window;
        child<QAction>(window, "mimViewDevices")->trigger();
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QTcpSocket *peer = OpenTcpLink(window, server);
        QVERIFY(peer);
        const QHash<char, int> delays{{1, 60}, {2, 200}};
        connect(peer, &QTcpSocket::readyRead, peer, [peer, &delays] {
            const QByteArray request = peer->readAll();
            for (qsizetype at = 0; at + 9 <= request.size(); at += 9) {
                const char adr = request[at + 4];
                if (delays.contains(adr))
                    QTimer::singleShot(delays[adr], peer, [peer, adr] {
                        peer->write(frame(quint8(adr)));
                        peer->flush();
                    });
            }
        });
        for (int round = 0; round < 3; ++round) {
            for (const quint8 adr : {1, 2, 3})
                window.session().SendData(frame(adr), false);
            QTest::qWait(300);
        }
        using C = TDevicesTableModel;
        QTRY_COMPARE_WITH_TIMEOUT(cell(window, 0, C::Answered), u"3"_s, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(cell(window, 2, C::TimedOut), u"3"_s, 5000);
        const int fastMin = cell(window, 0, C::LatencyMin).toInt();
        const int fastMax = cell(window, 0, C::LatencyMax).toInt();
        const int slowMin = cell(window, 1, C::LatencyMin).toInt();
        QVERIFY2(fastMin >= 55 && fastMax < 200, qPrintable(u"%1..%2"_s.arg(fastMin).arg(fastMax)));
        QVERIFY2(slowMin >= 195, qPrintable(QString::number(slowMin)));
        QCOMPARE(cell(window, 2, C::Answered), u"0"_s);
        QCOMPARE(cell(window, 2, C::LatencyMedian), u"—"_s);
    }

    // Clear empties it, Undo brings the rows back; a double-click on a
    // device's row filters the log to its address.
    void followsTheLogAndFiltersIt()
    {
        TfMainTarvelTerm window;
        for (const quint8 adr : {1, 2})
            ReceiveDatagram(window.session(), frame(adr));
        auto *panel = child<TDevicesPanel>(window, "pDevices");
        // Hidden, it takes nothing; shown, it counts the log from the first.
        panel->refresh();
        QCOMPARE(devicesTable(window)->model()->rowCount(), 0);
        child<QAction>(window, "mimViewDevices")->trigger();
        ReceiveDatagram(window.session(), frame(1));
        Receive(window.session(), "AT\r");
        panel->refresh();
        QCOMPARE(devicesTable(window)->model()->rowCount(), 2);
        QCOMPARE(cell(window, 0, TDevicesTableModel::Rx), u"2"_s);

        window.bClearClick();
        panel->refresh();
        QCOMPARE(devicesTable(window)->model()->rowCount(), 0);
        window.session().UndoClear();
        panel->refresh();
        QCOMPARE(devicesTable(window)->model()->rowCount(), 2);

        QTableView *table = devicesTable(window);
        emit table->doubleClicked(table->model()->index(0, 0));
        QVERIFY(window.findBar()->isVisibleTo(&window));
        QCOMPARE(child<QLineEdit>(window, "eFilterAdr")->text(), u"1"_s);
        QCOMPARE(window.logView()->shownRowCount(), 2u);
    }

    // The Δt column shows an answer's latency and "—" for a request that
    // timed out; it is remembered.
    void deltaColumn()
    {
        {
            TfMainTarvelTerm window;
            window.show();
            child<QAction>(window, "mimViewDelta")->trigger();
            QVERIFY(window.logView()->deltaShown());
            ReceiveDatagram(window.session(), "AT\r");
            window.session().SendData(frame(1), false);
            QTest::qWait(20);
            ReceiveDatagram(window.session(), frame(1));
            window.session().SendData(frame(3), false);
            TTerminalLogView *log = window.logView();
            QCOMPARE(log->rowCount(), 4u);
            const RowPairing answer = log->pairingOf(2);
            QCOMPARE(answer.role, RowPairing::Role::Answer);
            QCOMPARE(answer.partner, 1u);
            QVERIFY(answer.latencyMs >= 20);
            QCOMPARE(TTerminalLogView::deltaText(answer),
                     QString::number(answer.latencyMs) + u" ms"_s);
            QCOMPARE(log->pairingOf(0).role, RowPairing::Role::None);
            // The packet window and the Ctrl hint name the paired row.
            const QString answerText = u"odpověď na řádek 1 po %1 ms"_s.arg(answer.latencyMs);
            QCOMPARE(log->pairingText(2), answerText);
            QCOMPARE(log->pairingText(1), u"dotaz řádku 2"_s);
            QCOMPARE(log->pairingText(0), QString());
            emit log->rowActivated(2);
            QWidget *packet = FindPacketWindow(2);
            QVERIFY(packet);
            QCOMPARE(packet->findChild<QLabel *>(u"lbPairing"_s)->text(), answerText);
            // Left unanswered, the request times out as the time passes.
            child<TDevicesPanel>(window, "pDevices")->setTimeoutMs(100);
            log->setAnswerTimeoutMs(100);
            QTRY_COMPARE(log->pairingOf(3).role, RowPairing::Role::TimedOutRequest);
            QCOMPARE(TTerminalLogView::deltaText(log->pairingOf(3)), u"—"_s);
            window.close();
        }
        TfMainTarvelTerm again;
        again.show();
        QVERIFY(again.logView()->deltaShown());
    }

    // The filter shows only timed-out requests, or unsolicited answers, or
    // both; a request that times out later comes into view then.
    void filterByPairing()
    {
        TfMainTarvelTerm window;
        TTerminalLogView *log = window.logView();
        log->setAnswerTimeoutMs(300);
        window.session().SendData(frame(1), false);  // 0: answered
        ReceiveDatagram(window.session(), frame(1)); // 1: its answer
        window.session().SendData(frame(3), false);  // 2: timed out by the next
        window.session().SendData(frame(3), false);  // 3: open, times out later
        ReceiveDatagram(window.session(), frame(2)); // 4: unsolicited
        const auto shownRows = [log] {
            QList<quint64> rows;
            for (quint64 position = 0; position < log->shownRowCount(); ++position)
                rows << log->shownRows().rowAt(position);
            return rows;
        };
        QAction *timedOut = window.findChild<QAction *>(u"aFilterTimedOut"_s);
        QAction *unsolicited = window.findChild<QAction *>(u"aFilterUnsolicited"_s);
        timedOut->setChecked(true);
        QCOMPARE(shownRows(), QList<quint64>{2});
        QTRY_COMPARE(shownRows(), (QList<quint64>{2, 3}));
        unsolicited->setChecked(true);
        QCOMPARE(shownRows(), (QList<quint64>{2, 3, 4}));
        timedOut->setChecked(false);
        QCOMPARE(shownRows(), QList<quint64>{4});
        window.findBar()->clearFilter();
        QCOMPARE(log->shownRowCount(), 5u);
    }

    // On one capture with known times, the panel and the Δt column agree:
    // each device's answers are the rows Δt marks as its answers, with the
    // same latencies, and its timeouts the rows marked "—".
    void panelAndDeltaAgree()
    {
        TfMainTarvelTerm window;
        child<QAction>(window, "mimViewDevices")->trigger();
        window.logView()->setDeltaShown(true);
        const qint64 t0 = 1'797'110'043'517;
        // Requests and answers of three devices, interleaved; ADR 3 answers
        // late once and is asked again before it answers once.
        const QList<std::tuple<Direction, quint8, qint64>> steps{
            {Direction::Tx, 1, 0},    {Direction::Tx, 2, 5},    {Direction::Rx, 2, 25},
            {Direction::Rx, 1, 40},   {Direction::Tx, 3, 50},   {Direction::Rx, 3, 1200},
            {Direction::Tx, 3, 1300}, {Direction::Tx, 3, 1310}, {Direction::Rx, 3, 1320},
            {Direction::Tx, 1, 2000}, {Direction::Rx, 1, 2999}, {Direction::Rx, 2, 3000}};
        for (const auto &[direction, adr, at] : steps)
            window.session().LoadData(frame(adr), direction, t0 + at);
        auto *panel = child<TDevicesPanel>(window, "pDevices");
        panel->refresh();
        TTerminalLogView *log = window.logView();
        QCOMPARE(log->rowCount(), quint64(steps.size()));
        for (const DeviceStatistics *device : panel->statistics().devices()) {
            std::map<qint64, quint64> latencies;
            quint64 timeouts = 0;
            for (quint64 row = 0; row < log->rowCount(); ++row) {
                if (quint8(log->row(row).data[4]) != device->adr)
                    continue;
                const RowPairing pairing = log->pairingOf(row);
                if (pairing.role == RowPairing::Role::Answer)
                    ++latencies[pairing.latencyMs];
                timeouts += TTerminalLogView::deltaText(pairing) == u"—"_s ? 1 : 0;
            }
            QCOMPARE(latencies, device->latencyCounts);
            QCOMPARE(timeouts, device->timeouts);
        }
        QCOMPARE(panel->statistics().devices().size(), 3u);
    }

    // Zobrazení shows and hides it; shown or not and the timeout are kept in
    // an element of their own.
    void remembered()
    {
        {
            TfMainTarvelTerm window;
            window.show();
            auto *dock = child<QDockWidget>(window, "dwDevices");
            QVERIFY(dock->isHidden());
            child<QAction>(window, "mimViewDevices")->trigger();
            QVERIFY(!dock->isHidden());
            child<TDevicesPanel>(window, "pDevices")->setTimeoutMs(250);
            window.close();
        }
        QFile config(u"config.xml"_s);
        QVERIFY(config.open(QIODevice::ReadOnly));
        QVERIFY2(config.readAll().contains(R"(<devices shown="True" timeoutMs="250")"),
                 "the devices element");
        TfMainTarvelTerm again;
        again.show();
        QVERIFY(!child<QDockWidget>(again, "dwDevices")->isHidden());
        QCOMPARE(child<TDevicesPanel>(again, "pDevices")->timeoutMs(), 250);
    }

    // The plot's series, and whether it shows, are kept in an element of their
    // own; the plot follows the log's readings and Clear.
    void plotRemembersItsSeries()
    {
        FieldSeries level;
        level.name = u"level"_s;
        level.colour = u"#2ca02c"_s;
        level.adr = 4;
        level.sig = 2;
        level.type = FieldType::S16;
        level.scale = 0.5;
        {
            TfMainTarvelTerm window;
            window.show();
            child<QAction>(window, "mimViewPlot")->trigger();
            auto *plot = child<TfPlot>(window, "fPlot");
            QVERIFY(plot->isVisible());
            plot->setFieldSeries({level});
            const auto exportedLines = [plot, this] {
                const QString csv = m_dir.filePath(u"plot.csv"_s);
                plot->ExportCsv(csv, false);
                QFile file(csv);
                return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : -1;
            };
            ReceiveDatagram(window.session(), "+021.5C\r");
            QCOMPARE(exportedLines(), 2);
            // A series added takes its values from what the log holds.
            ReceiveDatagram(window.session(), BusFrame(4, QByteArray::fromHex("0010")));
            plot->setFieldSeries({});
            emit plot->fieldSeriesChanged();
            QCOMPARE(exportedLines(), 2);
            plot->setFieldSeries({level});
            emit plot->fieldSeriesChanged();
            QCOMPARE(exportedLines(), 3);
            window.bClearClick();
            QCOMPARE(exportedLines(), 1);
            window.close();
        }
        TfMainTarvelTerm again;
        again.show();
        auto *plot = child<TfPlot>(again, "fPlot");
        QVERIFY(plot->isVisible());
        QCOMPARE(plot->fieldSeries(), QList<FieldSeries>{level});
    }
};

QTEST_MAIN(TestDevices)
#include "tst_devices.moc"

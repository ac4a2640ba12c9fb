#include "core/beep.h"
#include "core/repeatsender.h"
#include "ui/common/messagebox.h"
#include "ui/main/mainwindow.h"
#include "ui/main/terminallogview.h"
#include "ui/presets/presetbar.h"
#include "ui/presets/repeatsend.h"

#include "mainwindowfolder.h"
#include "tcplink.h"
#include "ui/common/answermodal.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using std::chrono::milliseconds;

namespace {

// One preset whose data is the single byte "P".
constexpr const char *OnePreset = R"(<?xml version="1.0"?><tarvel_terminal><presets>
    <group caption="G"><preset caption="poll" data="50"/></group></presets></tarvel_terminal>)";

// Answers the repeat dialog the next time it is open.
void answerRepeatDialog(const RepeatSettings &settings)
{
    AnswerModal<TfRepeatSend>([settings](TfRepeatSend *dialog) {
        dialog->setSettings(settings);
        dialog->okButton()->click();
    });
}

// What a peer receives, with the time each byte arrived (bytes that come
// together share a time).
struct Arrivals
{
    QElapsedTimer clock;
    QList<qint64> times;
    QByteArray bytes;

    explicit Arrivals(QTcpSocket *peer)
    {
        clock.start();
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [this, peer] {
            const qint64 now = clock.nsecsElapsed();
            const QByteArray arrived = peer->readAll();
            bytes += arrived;
            for (qsizetype n = arrived.size(); n > 0; --n)
                times << now;
        });
    }

    // The mean time between byte arrivals minus the period, in ms.
    [[nodiscard]] double meanPeriodError(milliseconds period) const
    {
        if (times.size() < 2)
            return 0;
        const double mean = double(times.back() - times.front()) / double(times.size() - 1);
        return mean / 1e6 - double(period.count());
    }
};

} // namespace

// Sending again and again from the send line and from a preset, measured
// at a TCP peer on 127.0.0.1.
class TestRepeatSend : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QStringList m_messages;

    struct Link
    {
        TfMainTarvelTerm window;
        QTcpServer server;
        QTcpSocket *peer = nullptr;
        std::unique_ptr<Arrivals> arrivals;

        bool open()
        {
            window.show();
            if (!QTest::qWaitForWindowExposed(&window) || !server.listen(QHostAddress::LocalHost))
                return false;
            peer = OpenTcpLink(window, server);
            if (peer)
                arrivals = std::make_unique<Arrivals>(peer);
            return peer != nullptr;
        }
        [[nodiscard]] QPushButton *presetButton() const
        {
            return window.presets().buttons(window.presets().sheet(0)).value(0);
        }
    };

    // Starts repeating the send line (without CR) through its dialog.
    static void repeatLine(TfMainTarvelTerm &window, const RepeatSettings &settings,
                           const QString &line = u"L"_s)
    {
        child<QLineEdit>(window, "Edit1")->setText(line);
        child<QCheckBox>(window, "cbCR")->setChecked(false);
        answerRepeatDialog(settings);
        child<QPushButton>(window, "bRepeat")->click();
    }

    // Starts repeating the preset through its pop-up and dialog.
    static void repeatPreset(Link &link, const RepeatSettings &settings)
    {
        TPresetBar &bar = link.window.presets();
        bar.PresetMouseDown(link.presetButton());
        answerRepeatDialog(settings);
        link.window.findChild<QAction *>(u"miRepeat"_s)->trigger();
    }

private slots:
    void initTestCase()
    {
        SetMessagePresenter([this](QWidget *, const QString &text) { m_messages << text; });
    }
    void init()
    {
        enterEmptyFolder(m_dir);
        writeConfig(OnePreset);
        m_messages.clear();
    }
    void cleanup() { QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n'))); }

    // Exactly the count asked for arrives, one period apart on average;
    // then the repeating ends by itself and the controls look idle again.
    void countIsRespected_data()
    {
        QTest::addColumn<bool>("fromPreset");
        QTest::newRow("send line") << false;
        QTest::newRow("preset") << true;
    }
    void countIsRespected()
    {
        QFETCH(bool, fromPreset);
        const RepeatSettings settings{milliseconds(10), 100};
        Link link;
        QVERIFY(link.open());
        if (fromPreset)
            repeatPreset(link, settings);
        else
            repeatLine(link.window, settings);
        QPushButton *control =
            fromPreset ? link.presetButton() : child<QPushButton>(link.window, "bRepeat");
        QVERIFY(control->isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(link.arrivals->times.size(), qsizetype(settings.count), 10'000);
        QTRY_VERIFY(!control->isChecked());
        QTest::qWait(100);
        QCOMPARE(link.arrivals->times.size(), qsizetype(settings.count));
        const double error = link.arrivals->meanPeriodError(settings.period);
        qInfo("%s: mean period error at 10 ms: %.3f ms", fromPreset ? "preset" : "send line",
              error);
        // A sanity bound only; the figure itself comes from the benchmark.
        QVERIFY2(qAbs(error) < 5, qPrintable(QString::number(error)));
    }

    // Closing the link, from either end, stops every repeating at once.
    void linkClosingStopsAll_data()
    {
        QTest::addColumn<bool>("byPeer");
        QTest::newRow("closed here") << false;
        QTest::newRow("closed by the peer") << true;
    }
    void linkClosingStopsAll()
    {
        QFETCH(bool, byPeer);
        Link link;
        QVERIFY(link.open());
        repeatLine(link.window, {milliseconds(10), 0});
        repeatPreset(link, {milliseconds(10), 0});
        QTRY_VERIFY(link.arrivals->times.size() >= 20);
        if (byPeer)
            link.peer->close();
        else
            link.window.session().Disconnect();
        QTRY_VERIFY(!link.window.session().isLinkOpen());
        QVERIFY(!link.window.lineRepeater().isRunning());
        QVERIFY(!child<QPushButton>(link.window, "bRepeat")->isChecked());
        QVERIFY(!link.window.presets().isRepeating(link.presetButton()));
        QVERIFY(!link.presetButton()->isChecked());
    }

    // Removing a repeating preset stops its repeating: nothing more is sent,
    // also once the removal is undone.
    void removingAPresetStopsItsRepeating()
    {
        Link link;
        QVERIFY(link.open());
        repeatPreset(link, {milliseconds(10), 0});
        QTRY_VERIFY(link.arrivals->times.size() >= 10);
        TPresetBar &bar = link.window.presets();
        bar.PresetMouseDown(link.presetButton());
        link.window.findChild<QAction *>(u"miRemove"_s)->trigger();
        // At once, not at the next firing: until then the repeater would
        // hold a node that no longer exists.
        for (const TRepeatSender *sender : bar.findChildren<TRepeatSender *>())
            QVERIFY(!sender->isRunning());
        QVERIFY(bar.undoRemoval());
        QTest::qWait(100);
        const qsizetype arrived = link.arrivals->times.size();
        QTest::qWait(100);
        QCOMPARE(link.arrivals->times.size(), arrived);
        QVERIFY(!bar.isRepeating(link.presetButton()));
    }

    // Data that cannot be sent stops the repeating with a single message.
    void unreadableDataStops()
    {
        writeConfig(R"(<?xml version="1.0"?><tarvel_terminal><presets>
            <group caption="G"><preset caption="bad" data="0G"/></group></presets>
            </tarvel_terminal>)");
        TfMainTarvelTerm window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TPresetBar &bar = window.presets();
        QPushButton *button = bar.buttons(bar.sheet(0)).value(0);
        bar.startRepeating(button, {milliseconds(10), 0});
        QTRY_VERIFY(!bar.isRepeating(button));
        QTest::qWait(50);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(!button->isChecked());
        m_messages.clear();
    }

    // A repeated line is read from the notation once: a number that cannot
    // be read beeps once, however often the line is sent.
    void lineIsReadOnce()
    {
        int beeps = 0;
        SetBeepHandler([&beeps] { ++beeps; });
        TfMainTarvelTerm window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        repeatLine(window, {milliseconds(10), 5}, u"A{zz}"_s);
        QTRY_VERIFY(!window.lineRepeater().isRunning());
        SetBeepHandler({});
        QCOMPARE(beeps, 1);
        QTRY_COMPARE(window.logView()->rowCount(), 5u);
        for (quint64 row = 0; row < 5; ++row)
            QCOMPARE(window.logView()->row(row).data, QByteArray("A\0", 2));
    }

    // A repeating preset whose data is edited sends the new data from then on.
    void editedPresetSendsItsNewData()
    {
        Link link;
        QVERIFY(link.open());
        repeatPreset(link, {milliseconds(10), 0});
        QTRY_VERIFY(link.arrivals->bytes.size() >= 3);
        TPresetBar &bar = link.window.presets();
        QVERIFY(
            bar.applyPresetEdit(bar.presetOf(link.presetButton()), {u"poll"_s, u"G"_s, u"51"_s}));
        QVERIFY(bar.isRepeating(link.presetButton()));
        QTRY_VERIFY(link.arrivals->bytes.endsWith("QQQ"));
        const QByteArray sent = link.arrivals->bytes;
        QVERIFY(sent.startsWith('P'));
        QCOMPARE(sent.indexOf('P', sent.indexOf('Q')), -1);
        bar.stopAllRepeating();
    }

    // A click on a repeating button stops it and sends nothing more.
    void clickStops_data()
    {
        QTest::addColumn<bool>("onPreset");
        QTest::newRow("send line") << false;
        QTest::newRow("preset") << true;
    }
    void clickStops()
    {
        QFETCH(bool, onPreset);
        Link link;
        QVERIFY(link.open());
        if (onPreset)
            repeatPreset(link, {milliseconds(10), 0});
        else
            repeatLine(link.window, {milliseconds(10), 0});
        QTRY_VERIFY(link.arrivals->times.size() >= 10);
        QPushButton *control =
            onPreset ? link.presetButton() : child<QPushButton>(link.window, "bRepeat");
        QTest::mouseClick(control, Qt::LeftButton);
        QVERIFY(!control->isChecked());
        // Bytes sent before the click may still be on their way.
        QTest::qWait(200);
        const qsizetype arrived = link.arrivals->times.size();
        QTest::qWait(100);
        QCOMPARE(link.arrivals->times.size(), arrived);
        QVERIFY(link.window.session().isLinkOpen());
        // A preset button sends once again on a click, as before.
        if (onPreset) {
            QTest::mouseClick(control, Qt::LeftButton);
            QTRY_COMPARE(link.arrivals->times.size(), arrived + 1);
            QVERIFY(!control->isChecked());
        }
    }
};

QTEST_MAIN(TestRepeatSend)
#include "tst_repeatsend.moc"

#include "ui/main/rxbufferbox.h"

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The bytes a splitter keeps pending, as the box's source; it counts how
// often the box reads them.
struct PendingBytes
{
    QByteArray bytes;
    quint64 offset = 0;
    int reads = 0;

    void grow(QByteArrayView more) { bytes.append(more); }
    // Datagrams cut from the start.
    void cut(qsizetype count)
    {
        bytes.remove(0, count);
        offset += quint64(count);
    }
    void clear() { cut(bytes.size()); }

    [[nodiscard]] TRxBufferBox::Source source()
    {
        return [this] {
            ++reads;
            return TRxBufferBox::Pending{bytes, offset};
        };
    }
};

class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// A shown box on its source.
struct BoxFixture
{
    PendingBytes pending;
    TRxBufferBox box;
    PaintCounter counter;

    BoxFixture()
    {
        box.resize(400, 100);
        box.setSource(pending.source());
        box.viewport()->installEventFilter(&counter);
        box.show();
    }
    // Shown and active: a window that becomes active is drawn again.
    [[nodiscard]] bool ready()
    {
        return QTest::qWaitForWindowExposed(&box) && QTest::qWaitForWindowActive(&box);
    }
    [[nodiscard]] QScrollBar *bar() const { return box.verticalScrollBar(); }
    // The bytes handed over in `chunks` hand-overs.
    void handOver(const QByteArray &bytes, int chunks = 1)
    {
        const qsizetype chunk = (bytes.size() + chunks - 1) / chunks;
        for (qsizetype at = 0; at < bytes.size(); at += chunk) {
            pending.grow(QByteArrayView(bytes).sliced(at, std::min(chunk, bytes.size() - at)));
            box.markChanged();
        }
    }
    // Whether the window shows what the box draws afresh now, wherever it
    // redrew only in part. The edges are left out: the focus outline lies
    // over them.
    [[nodiscard]] bool showsItsBytes() const
    {
        QWidget *view = box.viewport();
        const QRect inner = view->rect().adjusted(1, 1, -1, -1);
        const QPoint at = view->mapTo(&box, inner.topLeft());
        const QImage shown =
            box.screen()
                ->grabWindow(box.winId(), at.x(), at.y(), inner.width(), inner.height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        const QImage drawn = view->grab(inner).toImage().convertToFormat(QImage::Format_RGB32);
        return !shown.isNull() && shown == drawn;
    }
    // Paints asked for so far have been made.
    static void settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
};

QByteArray counting(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(i % 251);
    return bytes;
}

} // namespace

// The receive-buffer box on a source of its own, shown under the platform
// the tests run on.
class TestRxBufferBox : public QObject
{
    Q_OBJECT

private slots:
    // A long run of hand-overs between two refreshes reads no byte and
    // costs one redraw, whatever waits already.
    void handOversBetweenRefreshesCostOneRedraw()
    {
        BoxFixture f;
        QVERIFY(f.ready());
        // A long frame waits for its end.
        f.handOver(counting(27'000));
        QTRY_VERIFY(f.bar()->maximum() > 0);
        BoxFixture::settle();
        f.pending.reads = 0;
        f.counter.paints = 0;

        f.handOver(counting(27'000), 1000);
        QCOMPARE(f.pending.reads, 0);
        QCOMPARE(f.counter.paints, 0);
        QTRY_COMPARE(f.counter.paints, 1);
        BoxFixture::settle();
        QCOMPARE(f.counter.paints, 1);
        QCOMPARE(f.box.bytes().size(), 54'000);
        QCOMPARE(f.bar()->value(), f.bar()->maximum());
        QVERIFY(f.showsItsBytes());
    }

    // Bytes that arrive below a view scrolled up change its scroll range
    // only; bytes cut at the start change what it shows.
    void growthBelowTheViewIsNotDrawn()
    {
        BoxFixture f;
        QVERIFY(f.ready());
        f.handOver(counting(27'000));
        QTRY_VERIFY(f.bar()->maximum() > 0);
        f.bar()->setValue(0);
        BoxFixture::settle();
        f.counter.paints = 0;

        const int maximum = f.bar()->maximum();
        f.handOver(counting(27'000), 100);
        QTRY_VERIFY(f.bar()->maximum() > maximum);
        BoxFixture::settle();
        QCOMPARE(f.counter.paints, 0);
        QCOMPARE(f.bar()->value(), 0);

        f.pending.cut(1);
        f.box.markChanged();
        QTRY_VERIFY(f.counter.paints > 0);
        QTRY_VERIFY(f.showsItsBytes());
    }

    // After each step the window shows the source's bytes, though the box
    // redraws only the lines that changed.
    void picturesFollowTheBytes_data()
    {
        using Step = std::function<void(BoxFixture &)>;
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<QString>("text");
        const auto grow = [](const QByteArray &bytes, int chunks = 1) {
            return Step([=](BoxFixture &f) { f.handOver(bytes, chunks); });
        };
        const auto cut = [](qsizetype count) {
            return Step([=](BoxFixture &f) {
                f.pending.cut(count);
                f.box.markChanged();
            });
        };
        const Step clear = [](BoxFixture &f) {
            f.pending.clear();
            f.box.markChanged();
        };
        const Step scrollUp = [](BoxFixture &f) { f.bar()->setValue(0); };
        QTest::newRow("growth within a line") << QList{grow("ab"), grow("c")} << u"61 62 63 "_s;
        QTest::newRow("growth over many lines")
            << QList{grow(QByteArray(3000, 'A'), 300), grow("B")}
            << QString(u"41 "_s.repeated(3000) + u"42 "_s);
        QTest::newRow("cut at the start")
            << QList{grow("abcdef"), cut(4), grow("g")} << u"65 66 67 "_s;
        QTest::newRow("cut and grown back to the same size")
            << QList{grow("abc"), cut(3), grow("xyz")} << u"78 79 7A "_s;
        QTest::newRow("cleared") << QList{grow(QByteArray(500, 'A')), clear} << QString();
        QTest::newRow("growth below a view scrolled up")
            << QList{grow(QByteArray(3000, 'A')), scrollUp, grow(QByteArray(3000, 'B'), 30),
                     cut(2999)}
            << QString(u"41 "_s + u"42 "_s.repeated(3000));
    }
    void picturesFollowTheBytes()
    {
        using Step = std::function<void(BoxFixture &)>;
        QFETCH(QList<Step>, steps);
        QFETCH(QString, text);
        BoxFixture f;
        QVERIFY(f.ready());
        for (const Step &step : steps) {
            step(f);
            // The refresh has come once every byte is in the scroll range.
            QTRY_VERIFY(f.showsItsBytes());
        }
        QCOMPARE(f.box.text(), text);
    }

    // Part of the buffer is selected by dragging and copied. More bytes keep
    // the selection; bytes cut at the start end it.
    void selectionIsCopied()
    {
        BoxFixture f;
        QVERIFY(f.ready());
        TRxBufferBox &box = f.box;
        f.handOver(QByteArray::fromHex("2A61000801"));
        const int pair = box.fontMetrics().horizontalAdvance(u"00 "_s);
        const int y = 2 + box.fontMetrics().height() / 2;
        QTest::mousePress(box.viewport(), Qt::LeftButton, {}, QPoint(2 + pair + 1, y));
        const int intoThirdPair = 2 + 3 * pair + pair / 2 + 2;
        const QPointF across(intoThirdPair, y);
        QMouseEvent move(QEvent::MouseMove, across, box.viewport()->mapToGlobal(across),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box.viewport(), &move);
        QCOMPARE(box.selectedText(), u"61 00 08"_s);
        QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), u"61 00 08"_s);

        f.handOver("A");
        QCOMPARE(box.selectedText(), u"61 00 08"_s);
        QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(box.selectedText(), u"2A 61 00 08 01 41"_s);
        QTRY_VERIFY(f.showsItsBytes());

        f.pending.cut(5);
        f.box.markChanged();
        QVERIFY(box.selectedText().isEmpty());
        QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), u"41 "_s);
        // Shift+click does not reach back into bytes that are gone.
        QTest::mousePress(box.viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(2 + pair, y));
        QVERIFY(box.selectedText().isEmpty());
        QTRY_VERIFY(f.showsItsBytes());
    }
};

QTEST_MAIN(TestRxBufferBox)
#include "tst_rxbufferbox.moc"

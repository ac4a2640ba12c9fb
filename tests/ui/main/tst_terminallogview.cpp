/*
 * Tests the log view that shows captured datagrams as rows of hex digits and characters, driving
 * it through a fixture that joins a splitter, a capture and a shown view as the main window does.
 * Rows arrive either through the parser and the capture's appended signal, or straight in the
 * shared store followed by a call to AddPacketRow. Each test then flushes the pending scroll and
 * repaint and sends mouse, wheel and key events to the viewport. It checks the focused row, the
 * byte under the mouse, the emitted signals, the hint window and grabbed pixels. Positions come
 * from the view's LogLayout, so the checks follow the font and width rather than fixed
 * coordinates.
 */
#include "capture/capture.h"
#include "capture/tarvelparser.h"
#include "ui/common/contrast.h"
#include "ui/main/bytehintwindow.h"
#include "ui/main/terminallogview.h"

#include <QAction>
#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A valid format-97 frame: 2A 61 00 08 01 02 23 14 81 07 AA 0D.
const QByteArray Frame = QByteArray::fromHex("2A610008010223148107AA0D");

// A real splitter feeding a capture and a shown view, as in the main window.
struct LogFixture
{
    TTarvelParser parser;
    TCapture capture;
    // Members are built in declaration order, so capture must stay above store and store above
    // view: the view is constructed from the capture's store.
    std::shared_ptr<DatagramStore> store = capture.store();
    TTerminalLogView view{store};

    // The 300-pixel default height is what lets 60 one-line rows push row 0 out of sight in the
    // follow test; each test builds its own fixture, so no rows carry over.
    explicit LogFixture(QSize size = QSize(700, 300))
    {
        // Only datagrams appended through the capture reach the view by this connection; addRow
        // and the gutter test call AddPacketRow themselves after writing to the store directly.
        QObject::connect(&capture, &TCapture::appended, &view, &TTerminalLogView::AddPacketRow);
        view.resize(size);
        // Showing the view gives the viewport a real size, so rowRect, rowAt and grab work on
        // laid-out rows.
        view.show();
    }

    // Each pass parses one copy of Frame as received bytes and appends the batch taken from the
    // builder, so sendFrames(60) yields 60 rows, as the follow test checks.
    void sendFrames(int count)
    {
        DatagramBatchBuilder cut;
        for (int i = 0; i < count; ++i) {
            parser.ProcessData(Frame, Direction::Rx, false, cut);
            capture.Append(cut.take());
        }
    }

    // Adds a datagram as it stands, also one the splitter would not cut.
    void addRow(Direction direction, const QByteArray &bytes, bool valid)
    {
        // The valid flag lets a test make rows the splitter would reject, such as the pink invalid
        // row in paintsRowColours.
        store->append(direction, bytes, valid);
        view.AddPacketRow();
    }

    // Applies the pending scroll and repaint now instead of on the timer.
    void settle()
    {
        // An empty begin/end pair is enough: the tests rely on endUpdate doing the deferred work.
        view.beginUpdate();
        view.endUpdate();
    }

    [[nodiscard]] bool rowVisible(quint64 row) const
    {
        // A row counts as visible only when its whole rectangle lies in the viewport; a row cut
        // off at an edge counts as hidden.
        return view.viewport()->rect().contains(view.rowRect(row));
    }

    // The point inside the two hex digits, or the character cell, of a byte.
    [[nodiscard]] QPoint hexPoint(quint64 row, int index) const
    {
        const LogLayout &layout = view.logLayout();
        const int line = index / layout.bytesPerLine();
        const int column = index % layout.bytesPerLine();
        return QPoint(layout.hexX(column) + 2, view.rowRect(row).top() + 16 * line + 6);
    }
    [[nodiscard]] QPoint charPoint(quint64 row, int index) const
    {
        const LogLayout &layout = view.logLayout();
        const int line = index / layout.bytesPerLine();
        const int column = index % layout.bytesPerLine();
        // Same arithmetic as hexPoint, but on the character column, so both points name the same
        // byte.
        return QPoint(layout.charX(column) + 2, view.rowRect(row).top() + 16 * line + 6);
    }

    void moveMouse(QPoint pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // No button is held, so this is a hover move; the modifiers carry Ctrl for the hint tests.
        QMouseEvent event(QEvent::MouseMove, QPointF(pos),
                          QPointF(view.viewport()->mapToGlobal(pos)), Qt::NoButton, Qt::NoButton,
                          modifiers);
        // sendEvent delivers synchronously, so the view has updated its byte under the mouse
        // before moveMouse returns.
        QCoreApplication::sendEvent(view.viewport(), &event);
    }
};

bool isOrange(QRgb pixel)
{
    // Exact match only, so antialiased edge pixels do not count; callers test the outline's corner
    // pixels.
    return pixel == qRgb(255, 128, 0);
}

// Some pixel of the rectangle is drawn mostly in the colour, whatever the
// font's antialiasing does to the edges of the glyphs.
bool hasTextIn(const QImage &image, const QRect &rect, QColor colour)
{
    // QRect's bottom and right are inclusive, hence the <= bounds.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // A tolerance of 60 per channel accepts glyph pixels blended with the background but
            // rejects the other direction's colour, e.g. blue (0,0,255) against green (0,128,0).
            if (std::abs(pixel.red() - colour.red()) < 60 &&
                std::abs(pixel.green() - colour.green()) < 60 &&
                std::abs(pixel.blue() - colour.blue()) < 60)
                return true;
        }
    return false;
}

} // namespace

class TestTerminalLogView : public QObject
{
    Q_OBJECT

private slots:
    void followsTrafficWhileLastRowFocused()
    {
        LogFixture log;
        QCOMPARE(log.view.objectName(), u"vstTerminal"_s);
        // With no rows there is no focused row.
        QCOMPARE(log.view.focusedRow(), -1);

        log.sendFrames(1);
        // The first row is focused as it arrives, and focus on the last row keeps moving to each
        // new one.
        QCOMPARE(log.view.focusedRow(), 0);
        log.sendFrames(59);
        QCOMPARE(log.view.rowCount(), 60u);
        QCOMPARE(log.view.focusedRow(), 59);
        // The scroll follows on the repaint timer.
        QTRY_VERIFY(log.rowVisible(59));
        QVERIFY(!log.rowVisible(0));

        // Clicking an earlier row stops the following.
        const QPoint onRow(100, log.view.viewport()->height() / 2);
        // The row in the middle of the viewport is earlier than 59, as the next check confirms, so
        // clicking it leaves the last row.
        const qint64 clicked = log.view.rowAt(onRow.y());
        QVERIFY(clicked >= 0 && clicked < 59);
        QTest::mouseClick(log.view.viewport(), Qt::LeftButton, Qt::NoModifier, onRow);
        QCOMPARE(log.view.focusedRow(), clicked);
        const int scroll = log.view.verticalScrollBar()->value();
        log.sendFrames(30);
        // Flushing here makes sure any scroll that was going to happen has happened before the
        // scroll bar is compared.
        log.settle();
        QCOMPARE(log.view.focusedRow(), clicked);
        QCOMPARE(log.view.verticalScrollBar()->value(), scroll);
        QVERIFY(log.rowVisible(quint64(clicked)));

        // Focusing the last row resumes it.
        QTest::keyClick(&log.view, Qt::Key_End);
        // 60 + 30 rows makes 90, so End focuses row 89.
        QCOMPARE(log.view.focusedRow(), 89);
        log.sendFrames(5);
        log.settle();
        // Five more frames make 95 rows, and focus has followed to the last, row 94.
        QCOMPARE(log.view.focusedRow(), 94);
        QVERIFY(log.rowVisible(94));
    }

    void measuresRowsAndRewrapsOnResize()
    {
        LogFixture log(QSize(700, 600));
        // Sizes from one byte to a hundred give rows of one line and of several lines.
        const QList<int> sizes = {1, 12, 38, 100, 7};
        for (int size : sizes)
            log.addRow(Direction::Rx, QByteArray(size, 'x'), true);
        log.settle();

        // Rows must tile the viewport with no gap or overlap: each starts one pixel below the last
        // one's bottom, its height comes from the layout for its byte count, and rowAt maps both
        // edges back to it.
        const auto checkRows = [&] {
            const LogLayout &layout = log.view.logLayout();
            QCOMPARE(layout.clientWidth(), log.view.viewport()->width());
            int top = log.view.rowRect(0).top();
            for (int row = 0; row < sizes.size(); ++row) {
                const QRect rect = log.view.rowRect(row);
                QCOMPARE(rect.top(), top);
                QCOMPARE(rect.height(), int(layout.rowHeight(sizes[row])));
                QCOMPARE(log.view.rowAt(rect.top()), row);
                QCOMPARE(log.view.rowAt(rect.bottom()), row);
                top = rect.bottom() + 1;
            }
            // The first pixel below the last row belongs to no row.
            QCOMPARE(log.view.rowAt(top), -1);
        };
        checkRows();
        const int wideHeight = log.view.rowRect(3).height();

        // A narrower view fits fewer bytes per line, so the 100-byte row wraps onto more lines and
        // grows taller.
        log.view.resize(300, 600);
        QVERIFY(log.view.logLayout().bytesPerLine() < 19);
        checkRows();
        QVERIFY(log.view.rowRect(3).height() > wideHeight);
    }

    void pointsAtBytes()
    {
        LogFixture log;
        // The two frames become rows 0 and 1, so the forty-byte row is row 2.
        log.sendFrames(2);
        const QByteArray forty = QByteArray::fromHex("000102030405060708090A0B0C0D0E0F1011121314"
                                                     "15161718191A1B1C1D1E1F2021222324252627");
        log.addRow(Direction::Tx, forty, false);
        log.settle();
        QSignalSpy changed(&log.view, &TTerminalLogView::mouseCursorItemChanged);
        QSignalSpy selected(&log.view, &TTerminalLogView::byteSelected);

        // A byte on the second line of the long row, by its hex digits.
        const LogLayout &layout = log.view.logLayout();
        // Byte i of forty holds the value i, so the expected ByteValue equals the index.
        const int index = layout.bytesPerLine() + 1;
        log.moveMouse(log.hexPoint(2, index));
        TMouseCursorItem item = log.view.mouseCursorItem();
        QCOMPARE(item.Row, 2);
        QCOMPARE(item.Index, index);
        QCOMPARE(item.Line, 1);
        QCOMPARE(item.Column, 1);
        QVERIFY(item.Valid);
        QCOMPARE(item.ByteValue, quint8(index));
        const int rowTop = log.view.rowRect(2).top();
        QCOMPARE(item.HexRect, layout.hexRect(1, 1, rowTop));
        QCOMPARE(item.CharRect, layout.charRect(1, 1, rowTop));
        // One hover over a new byte emits both a cursor change and a byteSelected with the byte's
        // value.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.front().front().value<quint8>(), quint8(index));

        // The same byte by its character: nothing changes.
        log.moveMouse(log.charPoint(2, index));
        QCOMPARE(changed.size(), 1);

        // The gutter keeps the byte.
        log.moveMouse(QPoint(10, log.hexPoint(0, 0).y()));
        QCOMPARE(log.view.mouseCursorItem(), item);
        QCOMPARE(changed.size(), 1);

        // Past the last byte of the row: no byte, and the status bar is told.
        log.moveMouse(log.charPoint(2, forty.size()));
        QVERIFY(!log.view.mouseCursorItem().Valid);
        QCOMPARE(log.view.mouseCursorItem().Row, 2);
        QCOMPARE(changed.size(), 2);
        QCOMPARE(selected.size(), 1);

        // Below the last row.
        log.moveMouse(QPoint(100, log.view.rowRect(2).bottom() + 20));
        // Below every row, the row becomes -1.
        QCOMPARE(log.view.mouseCursorItem().Row, -1);
        QVERIFY(!log.view.mouseCursorItem().Valid);
    }

    void outlinesTheByteUnderTheMouse()
    {
        LogFixture log;
        log.sendFrames(3);
        log.settle();
        log.moveMouse(log.hexPoint(1, 4));
        const TMouseCursorItem first = log.view.mouseCursorItem();
        QImage image = log.view.viewport()->grab().toImage();
        // Both corners of both cells are orange, so the outline is drawn in the hex cell and the
        // character cell.
        QVERIFY(isOrange(image.pixel(first.HexRect.topLeft())));
        QVERIFY(isOrange(image.pixel(first.HexRect.bottomRight())));
        QVERIFY(isOrange(image.pixel(first.CharRect.topLeft())));
        QVERIFY(isOrange(image.pixel(first.CharRect.bottomRight())));
        // Only the outline: the inside keeps the column's colour.
        QCOMPARE(image.pixel(first.HexRect.topLeft() + QPoint(1, 1)), qRgb(255, 251, 240));

        // Moving to another byte must erase the old outline, not only draw the new one.
        log.moveMouse(log.charPoint(0, 0));
        image = log.view.viewport()->grab().toImage();
        QVERIFY(isOrange(image.pixel(log.view.mouseCursorItem().HexRect.topLeft())));
        QVERIFY(!isOrange(image.pixel(first.HexRect.topLeft())));
        QVERIFY(!isOrange(image.pixel(first.CharRect.topLeft())));
    }

    void wheelMovesTheByteUnderTheMouse()
    {
        LogFixture log;
        log.sendFrames(100);
        // Focusing row 0 stops following and scrolls to the top, so rows start at the top of the
        // viewport.
        log.view.setFocusedRow(0);
        QCOMPARE(log.view.verticalScrollBar()->value(), 0);
        const QPoint pos = log.hexPoint(2, 5);
        log.moveMouse(pos);
        QCOMPARE(log.view.mouseCursorItem().Row, 2);
        QSignalSpy changed(&log.view, &TTerminalLogView::mouseCursorItemChanged);

        // An angle delta of (0, -120) is one wheel notch scrolling down.
        QWheelEvent wheel(QPointF(pos), QPointF(log.view.viewport()->mapToGlobal(pos)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(log.view.viewport(), &wheel);
        const int scrolled = log.view.verticalScrollBar()->value();
        QVERIFY(scrolled > 0);
        const TMouseCursorItem &item = log.view.mouseCursorItem();
        QCOMPARE(item.Row, log.view.rowAt(pos.y()));
        // The scroll bar counts rows here because each frame fits on one line: a value of 3 would
        // put row 5 under the point that showed row 2.
        QCOMPARE(item.Row, 2 + scrolled);
        QCOMPARE(item.Index, 5);
        QVERIFY(item.Valid);
        QCOMPARE(item.HexRect,
                 log.view.logLayout().hexRect(5, 0, log.view.rowRect(item.Row).top()));
        // The wheel alone, with no mouse move, must update the byte under the mouse and emit a
        // change.
        QVERIFY(!changed.empty());
    }

    void ctrlShowsTheByteHint()
    {
        LogFixture log;
        log.sendFrames(2);
        log.settle();
        ByteHintWindow *hint = log.view.byteHintWindow();
        QVERIFY(hint);

        const QPoint pos = log.hexPoint(1, 0);
        log.moveMouse(pos);
        // Hovering alone does not show the hint; Ctrl is needed.
        QVERIFY(!hint->isVisible());

        QTest::keyPress(&log.view, Qt::Key_Control);
        QVERIFY(hint->isVisible());
        // The field and value, then the time since the row before.
        const QStringList lines = hint->text().split(u'\n');
        // The hint gives the field name, a blank line, then the value in decimal, hex and binary.
        QCOMPARE(lines.first(5), QStringList({u"PRE"_s, QString(), u"DEC: 42"_s, u"HEX: 2A"_s,
                                              u"BIN: 0010 1010"_s}));
        QCOMPARE(lines.size(), 7);
        // Frames sent back to back are well under a second apart, so the time since the row before
        // starts with "+0.".
        QVERIFY2(lines.last().startsWith(u"+0."_s) && lines.last().endsWith(u" s"_s),
                 qPrintable(lines.last()));
        // The expected size is the text wrapped to 150 pixels in the hint's font.
        const QRect text = QFontMetrics(hint->font())
                               .boundingRect(QRect(0, 0, 150, 1000),
                                             Qt::AlignLeft | Qt::TextWordWrap, hint->text());
        // The hint sits 12 right and 20 down from the cursor, padded by 6 by 2 pixels around its
        // text.
        QCOMPARE(hint->geometry(), QRect(log.view.viewport()->mapToGlobal(pos) + QPoint(12, 20),
                                         text.size() + QSize(6, 2)));
        QCOMPARE(hint->palette().color(QPalette::Window), QColor(255, 255, 128));

        // Moving with Ctrl held follows the byte.
        log.moveMouse(log.hexPoint(1, 7), Qt::ControlModifier);
        // The hint follows the byte as the mouse moves with Ctrl held; the expected field names
        // come from the format of Frame.
        QCOMPARE(hint->text().section(u'\n', 0, 0), u"DATA [1]"_s);
        log.moveMouse(log.charPoint(1, 10), Qt::ControlModifier);
        QCOMPARE(hint->text().section(u'\n', 0, 0), u"SUM"_s);
        log.moveMouse(log.charPoint(1, 11), Qt::ControlModifier);
        QCOMPARE(hint->text().section(u'\n', 0, 0), u"CR"_s);
        QCOMPARE(hint->text().section(u'\n', 2, 2), u"DEC: 13"_s);

        // Off the bytes the hint goes, with Ctrl still held.
        log.moveMouse(log.charPoint(1, 12), Qt::ControlModifier);
        QVERIFY(!hint->isVisible());
        log.moveMouse(log.charPoint(1, 11), Qt::ControlModifier);
        QVERIFY(hint->isVisible());

        // Releasing Ctrl hides the hint.
        QTest::keyRelease(&log.view, Qt::Key_Control);
        QVERIFY(!hint->isVisible());
    }

    void paintsRowColours()
    {
        LogFixture log(QSize(600, 200));
        // Row 0 is valid Rx, row 1 invalid Tx and row 2 the last, focused row.
        log.addRow(Direction::Rx, QByteArray("AB!\r"), true);
        log.addRow(Direction::Tx, QByteArray("xyz"), false);
        log.addRow(Direction::Rx, Frame, true);
        log.settle();
        const QImage image = log.view.viewport()->grab().toImage();
        const LogLayout &layout = log.view.logLayout();
        const int hexEnd = layout.gutterWidth() + layout.hexAreaWidth();
        const QColor base = log.view.palette().color(QPalette::Base);
        const QColor pink(255, 200, 220);

        const QRect valid = log.view.rowRect(0);
        const QRect invalid = log.view.rowRect(1);
        // An unfocused gutter is grey; the hex area is cream and the character area takes the
        // palette's base.
        QCOMPARE(image.pixelColor(2, valid.bottom()), QColor(192, 192, 192));
        QCOMPARE(image.pixelColor(hexEnd - 1, valid.top()), QColor(255, 251, 240));
        QCOMPARE(image.pixelColor(hexEnd + 1, valid.bottom()), base);
        // An invalid row is pink across both the hex and the character areas.
        QCOMPARE(image.pixelColor(hexEnd - 1, invalid.top()), pink);
        QCOMPARE(image.pixelColor(hexEnd + 1, invalid.bottom()), pink);
        // The focused last row has a highlighted gutter.
        QCOMPARE(image.pixelColor(2, log.view.rowRect(2).bottom()),
                 log.view.palette().color(QPalette::Highlight));

        // The index in black, the bytes blue for Rx and green for Tx.
        const auto textBand = [&](const QRect &row, int left, int right) {
            // A 14-pixel band starting 2 pixels below the row's top holds the text of the first
            // line.
            return QRect(left, row.top() + 2, right - left, 14);
        };
        QVERIFY(hasTextIn(image, textBand(valid, 5, layout.gutterWidth()), Qt::black));
        QVERIFY(
            hasTextIn(image, textBand(valid, layout.hexX(0), layout.hexX(1)), QColor(0, 0, 255)));
        QVERIFY(
            hasTextIn(image, textBand(valid, layout.charX(0), layout.charX(1)), QColor(0, 0, 255)));
        QVERIFY(
            hasTextIn(image, textBand(invalid, layout.hexX(0), layout.hexX(1)), QColor(0, 128, 0)));
        QVERIFY(!hasTextIn(image, textBand(invalid, layout.hexX(0), layout.hexX(1)),
                           QColor(0, 0, 255)));
        // Nothing is drawn past the last byte.
        QVERIFY(!hasTextIn(image, textBand(valid, layout.hexX(4), hexEnd - 1), QColor(0, 0, 255)));
    }

    // Under a light palette the characters keep the direction's colours
    // exactly; under a dark one they are lightened until they read (a
    // contrast of 4.5 measured from the pixels) and keep their hue.
    void charactersReadUnderEitherPalette_data()
    {
        QTest::addColumn<QColor>("base");
        QTest::addColumn<Direction>("direction");
        QTest::addColumn<bool>("unchanged");
        // Light rows expect the exact direction colour; dark rows only contrast and hue.
        QTest::newRow("light, Rx") << QColor(Qt::white) << Direction::Rx << true;
        QTest::newRow("light, Tx") << QColor(Qt::white) << Direction::Tx << true;
        QTest::newRow("dark, Rx") << QColor(30, 30, 30) << Direction::Rx << false;
        QTest::newRow("dark, Tx") << QColor(30, 30, 30) << Direction::Tx << false;
    }
    void charactersReadUnderEitherPalette()
    {
        QFETCH(QColor, base);
        QFETCH(Direction, direction);
        QFETCH(bool, unchanged);
        LogFixture log(QSize(600, 200));
        QPalette palette = log.view.palette();
        palette.setColor(QPalette::Base, base);
        log.view.setPalette(palette);
        // Wide letters give solid glyph pixels to measure.
        log.addRow(direction, QByteArray("MMMMWWWW"), true);
        log.settle();
        const QImage image = log.view.viewport()->grab().toImage();
        const LogLayout &layout = log.view.logLayout();
        const QRect row = log.view.rowRect(0);
        // The glyph pixel that stands out most from the base.
        QColor strongest = base;
        // Scans the first line of all eight character cells for the pixel with the highest
        // contrast against the base.
        for (int y = row.top() + 2; y < row.top() + 16; ++y)
            for (int x = layout.charX(0); x < layout.charX(8); ++x)
                if (ContrastRatio(image.pixelColor(x, y), base) > ContrastRatio(strongest, base))
                    strongest = image.pixelColor(x, y);
        const QColor own = direction == Direction::Rx ? QColor(0, 0, 255) : QColor(0, 128, 0);
        if (unchanged) {
            QCOMPARE(strongest, own);
            return;
        }
        // 4.5 is the contrast the characters must reach on the dark base, and a hue within 10
        // degrees keeps Rx blue and Tx green.
        QCOMPARE_GE(ContrastRatio(strongest, base), 4.5);
        const int hue = own.hsvHue();
        QVERIFY2(std::abs(strongest.hsvHue() - hue) < 10, qPrintable(strongest.name()));
    }

    // Row numbers of any length show whole: the gutter grows with their
    // digits and is drawn so; it keeps its least width while they fit.
    void gutterFitsTheRowNumbers_data()
    {
        QTest::addColumn<int>("rows");
        // The counts give row numbers of two, five, six and seven digits.
        QTest::newRow("ten") << 10;
        QTest::newRow("a hundred thousand") << 100'000;
        QTest::newRow("470,862") << 470'862;
        QTest::newRow("a million and one") << 1'000'001;
    }
    void gutterFitsTheRowNumbers()
    {
        QFETCH(int, rows);
        LogFixture log;
        // One AddPacketRow after appending every row must pick up all of them at once.
        for (int i = 0; i < rows; ++i)
            log.store->append(Direction::Rx, QByteArray("A"), true);
        log.view.AddPacketRow();
        log.settle();
        const LogLayout &layout = log.view.logLayout();
        const int gutter = layout.gutterWidth();
        // Rows are numbered from 0, so the widest number is rows - 1.
        const int numberRight =
            LogLayout::RowNumberX +
            QFontMetrics(log.view.font()).horizontalAdvance(QString::number(rows - 1));
        QVERIFY2(numberRight <= gutter, qPrintable(u"%1 > %2"_s.arg(numberRight).arg(gutter)));
        // While the numbers fit, the gutter keeps its least width.
        if (numberRight <= LogLayout::GutterWidth)
            QCOMPARE(gutter, LogLayout::GutterWidth);

        const QImage image = log.view.viewport()->grab().toImage();
        const int bottom = log.view.rowRect(quint64(rows - 1)).bottom();
        // The focused last row's highlight fills the gutter to its last pixel and stops there, so
        // the gutter is drawn at the width the layout reports.
        QCOMPARE(image.pixelColor(gutter - 1, bottom),
                 log.view.palette().color(QPalette::Highlight));
        QCOMPARE(image.pixelColor(gutter, bottom), QColor(255, 251, 240));

        // Clearing brings the gutter back to its least width.
        log.view.clear();
        QCOMPARE(log.view.logLayout().gutterWidth(), LogLayout::GutterWidth);
    }

    void clearRemovesRowsAndTheByte()
    {
        LogFixture log;
        log.sendFrames(3);
        log.settle();
        log.moveMouse(log.hexPoint(2, 0));
        QTest::keyPress(&log.view, Qt::Key_Control);
        // The hint is shown before the clear so the test can check that clear hides it.
        QVERIFY(log.view.byteHintWindow()->isVisible());
        QSignalSpy changed(&log.view, &TTerminalLogView::mouseCursorItemChanged);

        log.view.clear();
        log.capture.Clear();
        QCOMPARE(log.view.rowCount(), 0u);
        QCOMPARE(log.view.focusedRow(), -1);
        QCOMPARE(log.view.mouseCursorItem(), TMouseCursorItem());
        QVERIFY(!log.view.byteHintWindow()->isVisible());
        // Clearing emits one change, as the byte under the mouse is dropped.
        QCOMPARE(changed.size(), 1);
        QTest::keyRelease(&log.view, Qt::Key_Control);

        // The store lets the cleared datagrams go; the log starts at 0 again.
        QCOMPARE(log.store->first(), log.store->end());
        log.sendFrames(2);
        QCOMPARE(log.view.rowCount(), 2u);
        // Row 0 is the first new frame, so numbering started again from 0.
        QCOMPARE(log.view.row(0).data, QByteArrayView(Frame));
        QCOMPARE(log.view.focusedRow(), 1);
    }

    void doubleClickAndMenuOpenTheFocusedRow()
    {
        LogFixture log;
        log.sendFrames(4);
        log.settle();
        QSignalSpy activated(&log.view, &TTerminalLogView::rowActivated);

        QTest::mouseDClick(log.view.viewport(), Qt::LeftButton, Qt::NoModifier, log.hexPoint(2, 3));
        QCOMPARE(activated.size(), 1);
        // A double-click activates the row under the mouse, here row 2.
        QCOMPARE(activated.takeFirst().constFirst().value<quint64>(), 2u);

        // A right click selects the row the menu then acts on.
        QTest::mousePress(log.view.viewport(), Qt::RightButton, Qt::NoModifier, log.hexPoint(1, 0));
        QTest::mouseRelease(log.view.viewport(), Qt::RightButton, Qt::NoModifier,
                            log.hexPoint(1, 0));
        QCOMPARE(log.view.focusedRow(), 1);
        // The menu is found as a child of the view by its object name, and must be the one
        // popupMenu returns.
        auto *menu = log.view.findChild<QMenu *>(u"PopupMenu2"_s);
        QVERIFY(menu);
        QCOMPARE(menu, log.view.popupMenu());
        auto *properties = menu->findChild<QAction *>(u"pmiPacketProperties"_s);
        QVERIFY(properties);
        QCOMPARE(properties->text(), u"vlastnosti paketu"_s);
        // The action activates the focused row, row 1.
        properties->trigger();
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.takeFirst().constFirst().value<quint64>(), 1u);

        // Double-clicking below the rows opens the focused row.
        QTest::mouseDClick(log.view.viewport(), Qt::LeftButton, Qt::NoModifier,
                           QPoint(100, log.view.viewport()->height() - 3));
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.takeFirst().constFirst().value<quint64>(), 1u);
    }
};

QTEST_MAIN(TestTerminalLogView)
#include "tst_terminallogview.moc"

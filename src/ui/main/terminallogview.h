#pragma once

#include "capture/datagramfilterindex.h"
#include "capture/datagramsearcher.h"
#include "capture/datagramstore.h"
#include "capture/rowpairing.h"
#include "loglayout.h"
#include "logrowlines.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>
#include <optional>

class ByteHintWindow;
class QAction;
class QMenu;
class QPainter;

// The log view vstTerminal: one row per datagram, in the order the splitter
// cut them, each showing its index, its bytes in hexadecimal and the same
// bytes as characters, wrapped over as many 16-pixel lines as the width
// needs. Rx rows are blue, Tx rows green; invalid rows have a pink
// background.
//
// The rows are not copied: row i is the i-th datagram of the view's own
// range over the splitter's store, which keeps those datagrams alive until
// the log is cleared. The view keeps only the running sum of row heights.
// Only the rows in the repainted area are drawn, and repainting while
// datagrams arrive is limited to a few dozen frames a second.
//
// Pointing at a byte outlines it in both columns and makes it the mouse
// cursor item, which the status bar shows; with Ctrl held a small window
// names the byte's field in a format-97 frame and the time since the
// previous datagram.
//
// A filter hides the rows it does not let through; the shown rows keep the
// numbers they have in the capture, and every row argument and result below
// is such a number. Shift with a click or the arrow keys selects a range of
// rows from the anchor (the row focused last without Shift), Ctrl+A all shown
// rows; Ctrl+C copies them as text and Ctrl+Shift+C as brace notation. Every
// occurrence of the match pattern in the drawn rows is outlined.
class TTerminalLogView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit TTerminalLogView(std::shared_ptr<DatagramStore> store, QWidget *parent = nullptr);
    ~TTerminalLogView() override;

    // Adds the rows of the datagrams appended to the store since the last
    // call. While the last row is focused (or the log is empty) the newest
    // row becomes the focused row and is scrolled into view; otherwise the
    // view keeps its place.
    void AddPacketRow();
    // Removes every row and forgets the byte under the mouse.
    void clear();
    // Suspend and resume repainting around adding many rows; calls nest.
    void beginUpdate();
    void endUpdate();

    // Rows taken in, shown or hidden, and the rows shown.
    [[nodiscard]] quint64 rowCount() const { return m_shown.rowCount(); }
    [[nodiscard]] quint64 shownRowCount() const { return m_lines.size(); }
    [[nodiscard]] Datagram row(quint64 index) const { return m_rows.at(index); }
    [[nodiscard]] const DatagramFilterIndex &shownRows() const { return m_shown; }

    // The time column: each row's local time beside its number.
    [[nodiscard]] bool timestampsShown() const { return m_timestampsShown; }
    void setTimestampsShown(bool shown);
    // The Δt column: an answer's latency, "—" for a request that timed out.
    [[nodiscard]] bool deltaShown() const { return m_deltaShown; }
    void setDeltaShown(bool shown);
    // How the row pairs with others (see TBusStatistics for the terms).
    [[nodiscard]] RowPairing pairingOf(quint64 row) const
    {
        followPairing();
        return m_pairing.at(row);
    }
    // Pairs the rows again under another answer timeout.
    void setAnswerTimeoutMs(qint64 timeoutMs);
    // The row the given one pairs with, as the packet window and the Ctrl
    // hint name it: "answer to row 1,204 after 37 ms", "request of row 1,209";
    // empty when it pairs with none.
    [[nodiscard]] QString pairingText(quint64 row) const;
    // What the Δt column shows for a row.
    [[nodiscard]] static QString deltaText(const RowPairing &pairing);

    // The focused row, or -1. Focusing a row scrolls it into view and
    // leaves just that row selected; a hidden row cannot be focused.
    [[nodiscard]] qint64 focusedRow() const;
    void setFocusedRow(qint64 row);
    // The same by position among the shown rows.
    [[nodiscard]] qint64 focusedPosition() const { return m_focusedPos; }
    void setFocusedPosition(qint64 position);

    // Shows only the rows the filter lets through; the focused row stays
    // focused when shown, else the next shown row is focused.
    void setFilter(DatagramFilter filter);
    // clear(), keeping the rows until forgetClear() or the next clear, so
    // that undoClear() shows them again before those taken since.
    void clearUndoably();
    void undoClear();
    void forgetClear() { m_cleared.reset(); }
    // The bytes outlined wherever they occur in the drawn rows.
    void setMatchPattern(const QByteArray &pattern);

    [[nodiscard]] bool isRowSelected(quint64 row) const;
    [[nodiscard]] quint64 selectedRowCount() const;
    void selectAll();
    // The selected rows, one a line: as text ("12\tRx\t2A 61\t*a"), or as the
    // brace notation of their bytes ("{$2A,$61}").
    [[nodiscard]] QString selectionText() const;
    [[nodiscard]] QString selectionNotation() const;
    // Rows copied at once; more are copied in slices of this many under a
    // progress window.
    static constexpr quint64 CopySliceRows = 5000;

    // A row's rectangle in viewport coordinates (it may lie outside the
    // viewport), and the row at a viewport y, or -1.
    [[nodiscard]] QRect rowRect(quint64 row) const;
    [[nodiscard]] qint64 rowAt(int y) const;

    [[nodiscard]] const TMouseCursorItem &mouseCursorItem() const { return m_mouseCursorItem; }
    [[nodiscard]] const LogLayout &logLayout() const { return m_layout; }
    [[nodiscard]] QMenu *popupMenu() const { return m_popupMenu; }
    [[nodiscard]] QAction *copyAction() const { return m_copyAction; }
    [[nodiscard]] QAction *copyNotationAction() const { return m_copyNotationAction; }
    [[nodiscard]] ByteHintWindow *byteHintWindow() const { return m_byteHintWindow.get(); }

    // Bytes the view keeps for its rows, the shared store not counted.
    [[nodiscard]] std::size_t memoryUsage() const { return m_lines.memoryUsage(); }

signals:
    // The byte under the mouse changed, or stopped being a byte.
    void mouseCursorItemChanged();
    // The mouse came to a byte of a row.
    void byteSelected(quint8 value);
    // The user asked for the packet window of a row: double click or the
    // pop-up menu's "vlastnosti paketu".
    void rowActivated(quint64 index);
    // The shown rows were filtered afresh or cleared: positions changed.
    void shownRowsChanged();
    // Shown rows were added after the last ones.
    void shownRowsAdded();
    // Rows were taken in, shown or not.
    void rowsAppended();
    // The user (or a search) focused another row.
    void focusedRowChanged();

protected:
    void changeEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The rows are paired from the first time the pairing is asked for (the
    // Δt column, a filter on it, the packet window or the hint), and as they
    // come from then on: a log nobody asks costs nothing for it.
    void followPairing() const;
    // Pairs the rows taken in since the last call, when followed.
    void pairNewRows() const;
    // Pairs every row again from the first.
    void pairAllRows();
    void pairingChanged();
    void updateExpiry();
    class Painter;
    enum class CtrlMessage
    {
        None,
        Press,
        Release
    };

    [[nodiscard]] qint64 byteCount(quint64 position) const
    {
        return m_shown.datagramAt(position).data.size();
    }
    [[nodiscard]] QRect positionRect(quint64 position) const;
    [[nodiscard]] qint64 positionAt(int y) const;
    [[nodiscard]] quint64 selectionFirst() const;
    [[nodiscard]] quint64 selectionLast() const;
    void moveFocus(qint64 position, bool extendSelection);
    void measureShownRows();
    void paintMatches(QPainter &painter, quint64 firstPosition, const QRect &area);
    // Copies the selected rows to the clipboard as selectionText() or
    // selectionNotation() would give them.
    void copySelection(bool notation);
    // Appends the rows from position `first` up to `end`, which `text` ends
    // before (a notation row goes on a line of its own after what is there).
    void appendSelectionRows(QString &text, quint64 first, quint64 end, bool notation) const;

    [[nodiscard]] quint64 topLine() const;
    [[nodiscard]] int visibleLines() const;
    void applyFont();
    void relayout(bool remeasure);
    void recomputeMouseCursorItem();
    void updateScrollRange();
    void scrollToLine(quint64 line);
    void ensureRowVisible(quint64 row);
    void scheduleRefresh();
    void refresh();

    void handleMouseAt(QPoint pos);
    void SetMouseCursorItem(TMouseCursorItem item);
    void DrawCursorFrame(TMouseCursorItem &item, bool show);
    void UpdateByteHint();
    void activateFocusedRow();

    DatagramRange m_rows;
    std::unique_ptr<DatagramRange> m_cleared;
    DatagramFilterIndex m_shown{m_rows};
    DatagramSearcher m_matches;
    // Lines of the shown rows, by position.
    LogRowLines m_lines;
    LogLayout m_layout;
    std::unique_ptr<Painter> m_painter;

    // Positions among the shown rows; the selection runs from the anchor to
    // the focused row.
    qint64 m_focusedPos = -1;
    qint64 m_anchorPos = -1;
    bool m_scrollToFocused = false;
    // Rows from this one on were added since the last repaint.
    quint64 m_firstNewRow = 0;
    int m_updateLock = 0;
    QTimer m_refreshTimer;
    QElapsedTimer m_sinceRefresh;

    TMouseCursorItem m_mouseCursorItem;
    // The mouse in viewport coordinates while it is over the viewport.
    std::optional<QPoint> m_mousePos;
    QPoint m_mouseScreenPos;
    bool m_ctrlHeld = false;
    bool m_timestampsShown = false;
    bool m_deltaShown = false;
    // Pairs each row taken in; overdue requests time out as time passes.
    mutable TLogPairing m_pairing;
    mutable bool m_pairingFollowed = false;
    QTimer m_expiry;
    CtrlMessage m_lastCtrlMessage = CtrlMessage::None;
    QPoint m_lastHintPos;
    std::unique_ptr<ByteHintWindow> m_byteHintWindow;

    QMenu *m_popupMenu = nullptr;
    QAction *m_packetPropertiesAction = nullptr;
    QAction *m_copyAction = nullptr;
    QAction *m_copyNotationAction = nullptr;
};

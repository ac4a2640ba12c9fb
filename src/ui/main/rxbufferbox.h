#pragma once

#include <QAbstractScrollArea>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

// The receive-buffer box: the received bytes that are not a datagram yet, as
// hexadecimal pairs each followed by a blank, wrapped to the width and kept
// scrolled to the end. It keeps no copy of the bytes but reads them from its
// source whenever it draws. A hand-over only marks the box changed; once a
// screen frame at most the box looks at what changed since its last look,
// moves its scroll range and redraws the visible lines that changed. So a
// long buffer that waits for its end costs nothing per hand-over, and only
// the visible lines are ever drawn.
//
// Dragging the mouse (or Shift+click) selects a run of bytes, Ctrl+A all of
// them; Ctrl+C copies the selected pairs ("61 00 08"), or the whole text
// while nothing is selected. The selection goes when the first bytes go.
class TRxBufferBox : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // The bytes waiting, and the stream position of the first: bytes that
    // keep their position and only grow are the same bytes and more.
    struct Pending
    {
        QByteArrayView bytes;
        quint64 offset = 0;
    };
    // Called on the box's thread whenever it draws or is asked for its
    // bytes; the view need stay valid only until the source changes.
    using Source = std::function<Pending()>;

    explicit TRxBufferBox(QWidget *parent = nullptr);

    void setSource(Source source);
    // The source's bytes changed. The box follows at its next refresh, one
    // screen frame after the last at most, however many changes come.
    void markChanged();
    // The source is being emptied: what was selected goes now, the picture
    // at the next refresh.
    void clear();

    [[nodiscard]] QByteArrayView bytes() const { return pending().bytes; }
    // The bytes shown changed, at a refresh: once a screen frame at most.
signals:
    void shownBytesChanged();

public:
    // The text shown: "2A 61 00 ".
    [[nodiscard]] QString text() const;
    // The selected pairs, "61 00"; empty while nothing is selected.
    [[nodiscard]] QString selectedText() const;
    // Selects `count` bytes from `first`; a count of 0 selects nothing.
    void setSelection(qsizetype first, qsizetype count);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    // A run of bytes, [start, end).
    struct Run
    {
        qsizetype start = 0;
        qsizetype end = 0;
    };

    [[nodiscard]] Pending pending() const;
    [[nodiscard]] int bytesPerLine() const;
    [[nodiscard]] int lineHeight() const;
    [[nodiscard]] int frameInterval() const;
    void refresh();
    void updateScrollRange(bool followEnd);
    void redrawFrom(qsizetype firstChanged);
    // The byte boundary nearest to a viewport point: 0 before the first
    // byte, bytes.size() after the last.
    [[nodiscard]] qsizetype boundaryAt(QPoint pos, QByteArrayView bytes) const;
    // The selection within these bytes; empty when they are not the ones
    // it was made in.
    [[nodiscard]] Run selectionIn(const Pending &pending) const;

    Source m_source;
    // What the last refresh saw.
    quint64 m_shownOffset = 0;
    qsizetype m_shownSize = 0;
    // The selection runs between these byte boundaries of the bytes that
    // started at m_selectionOffset.
    quint64 m_selectionOffset = 0;
    qsizetype m_anchor = 0;
    qsizetype m_cursor = 0;
    QTimer m_refreshTimer;
    QElapsedTimer m_sinceRefresh;
};

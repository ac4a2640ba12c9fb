#pragma once

#include <QWidget>

class QToolButton;

// The page of one preset tab. Its sheet holds the group's buttons in one
// row; a row wider than the page scrolls sideways and never takes height
// from the buttons: the wheel scrolls it, two arrow buttons at the right
// end (there only while the row overflows) step along it, and a button can
// be scrolled into view. While the row fits, the sheet covers the whole
// page, as a plain page would.
class TPresetPage : public QWidget
{
    Q_OBJECT

public:
    // The height of the preset buttons, and of the arrows beside them.
    static constexpr int ButtonHeight = 25;

    explicit TPresetPage(QWidget *parent = nullptr);

    // The page a sheet (or a control on it) lies on; null for none.
    [[nodiscard]] static TPresetPage *of(QWidget *control);

    // The widget that holds the buttons.
    [[nodiscard]] QWidget *sheet() const { return m_sheet; }
    // The width the row of buttons takes, from the sheet's left edge.
    void setRowWidth(int width);
    [[nodiscard]] int rowWidth() const { return m_rowWidth; }
    [[nodiscard]] bool overflows() const { return m_rowWidth > width(); }

    // How far the row is scrolled to the left, in pixels.
    [[nodiscard]] int scrollOffset() const { return m_offset; }
    void scrollTo(int offset);
    // Scrolls the least that shows the control of the sheet whole.
    void ensureVisible(const QWidget *control);

    [[nodiscard]] QToolButton *scrollLeftButton() const { return m_left; }
    [[nodiscard]] QToolButton *scrollRightButton() const { return m_right; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void createArrows();
    [[nodiscard]] QToolButton *createArrow(Qt::ArrowType direction, int step);
    [[nodiscard]] int visibleWidth() const;
    [[nodiscard]] int largestOffset() const;
    void layoutContents();

    QWidget *m_viewport;
    QWidget *m_sheet;
    // Created the first time the row overflows: most pages never need them.
    QToolButton *m_left = nullptr;
    QToolButton *m_right = nullptr;
    int m_rowWidth = 0;
    int m_offset = 0;
};

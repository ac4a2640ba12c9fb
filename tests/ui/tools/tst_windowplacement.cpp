#include "ui/tools/windowplacement.h"

#include <QScreen>
#include <QTest>
#include <QWidget>

// Placing windows by their outer bounds. Under a window manager that draws
// frames the frame is known only once the window is on the screen; offscreen
// it is known at once.
class TestWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void fitIntoArea_data()
    {
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("fitted");
        const QRect small(0, 0, 800, 480);
        QTest::newRow("inside stays")
            << QRect(10, 20, 300, 200) << small << QRect(10, 20, 300, 200);
        // The design size centred on 800 x 480: (400 - 483, 240 - 350).
        QTest::newRow("design size on 800x480")
            << QRect(-83, -110, 966, 701) << small << QRect(0, 0, 800, 480);
        QTest::newRow("off the right and bottom")
            << QRect(700, 400, 300, 200) << small << QRect(500, 280, 300, 200);
        QTest::newRow("off the left and top")
            << QRect(-50, -5, 300, 200) << small << QRect(0, 0, 300, 200);
        QTest::newRow("too wide only")
            << QRect(-10, 100, 900, 200) << small << QRect(0, 100, 800, 200);
        QTest::newRow("area with a panel")
            << QRect(0, 0, 966, 701) << QRect(0, 30, 1280, 994) << QRect(0, 30, 966, 701);
        QTest::newRow("second screen")
            << QRect(0, 0, 500, 400) << QRect(1280, 0, 800, 480) << QRect(1280, 0, 500, 400);
    }

    void fitIntoArea()
    {
        QFETCH(QRect, bounds);
        QFETCH(QRect, area);
        QFETCH(QRect, fitted);
        QCOMPARE(FitIntoArea(bounds, area), fitted);
    }

    // The window ends with the outer bounds it was given, frame included,
    // whenever the window manager tells the frame's size.
    void outerBoundsAreTheFramesBounds_data()
    {
        QTest::addColumn<bool>("beforeShow");
        QTest::newRow("placed before it is shown") << true;
        QTest::newRow("placed while it is shown") << false;
    }

    void outerBoundsAreTheFramesBounds()
    {
        QFETCH(bool, beforeShow);
        const QRect usable = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect outer(usable.left() + 37, usable.top() + 42, 400, 300);
        QWidget window;
        TWindowPlacement placement(&window);
        if (beforeShow)
            placement.setOuterBounds(outer);
        window.show();
        if (!beforeShow)
            placement.setOuterBounds(outer);
        QCOMPARE(placement.outerBounds(), outer);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(window.frameGeometry(), outer);
        QCOMPARE(placement.outerBounds(), outer);
        QCOMPARE(window.geometry(), outer.marginsRemoved(placement.frameMargins()));

        // Placed again once on the screen.
        const QRect moved = outer.translated(20, 10).adjusted(0, 0, 30, 40);
        placement.setOuterBounds(moved);
        QTRY_COMPARE(window.frameGeometry(), moved);
    }
};

QTEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"

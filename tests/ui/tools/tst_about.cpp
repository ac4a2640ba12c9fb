/*
 * Tests the About window: the version and maker it shows, its licence notice against the sources'
 * LICENSE file, that each Execute opens a separate top-level window, and how its mail, web and
 * history links highlight and open. Opening URLs goes through SetUrlOpener into m_opened, so
 * nothing external starts and each test compares what would have been opened. The history link
 * depends on files that HistoryFiles creates for each data row and removes when the row ends.
 */
#include "core/appversion.h"
#include "ui/tools/about.h"

#include <QCursor>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QUrl>

namespace {

// Sends one synthetic move to the widget's centre, for a 100 by 20 widget (50, 10), straight to it
// with sendEvent, so the reaction happens before the call returns and the real pointer stays where
// it is.
void moveMouseOver(QWidget *widget)
{
    const QPointF pos(widget->width() / 2.0, widget->height() / 2.0);
    QMouseEvent event(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// The history files beside the program for one test; removed afterwards.
struct HistoryFiles
{
    QStringList created;

    // Writes a one-line file of the given name in the working folder; if it cannot be opened the
    // failure is recorded and the name is not listed for removal.
    void create(const QString &fileName)
    {
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("history\n");
        created << fileName;
    }
    // Removes the files also when a check fails part way, since the object goes out of scope as
    // the test function returns.
    ~HistoryFiles()
    {
        for (const QString &fileName : std::as_const(created))
            QFile::remove(fileName);
    }
};

} // namespace

class TestAbout : public QObject
{
    Q_OBJECT

    QList<QUrl> m_opened;

    // Checks each link panel for an outline and navy text and returns the object names of the
    // outlined ones in Mail, Http, History order; a panel whose flag, frame and colour disagree
    // gives a single entry naming it, which fails any comparison.
    [[nodiscard]] QStringList highlighted(const TfAbout &about) const
    {
        QStringList names;
        for (TfAbout::Link link : {TfAbout::Mail, TfAbout::Http, TfAbout::History}) {
            QLabel *panel = about.linkPanel(link);
            const bool outlined = panel->frameShape() != QFrame::NoFrame;
            const bool navy = panel->palette().color(QPalette::WindowText) == QColor(0, 0, 128);
            // The flag and the look always agree.
            if (about.isHighlighted(link) != outlined || outlined != navy)
                return {QStringLiteral("inconsistent ") + panel->objectName()};
            if (outlined)
                names << panel->objectName();
        }
        return names;
    }

private slots:
    void initTestCase()
    {
        // Every URL the window would open is recorded instead and reported as opened.
        SetUrlOpener([this](const QUrl &url) {
            m_opened << url;
            return true;
        });
        // Nothing left over from an earlier run may decide which file opens.
        QFile::remove(TfAbout::HistoryPageFileName());
        QFile::remove(TfAbout::HistoryTextFileName());
    }

    void init() { m_opened.clear(); }

    void showsTheVersion()
    {
        TfAbout about;
        const QString version = GetAppVersion();
        // The version must be four dot-separated numbers, such as 1.2.3.4.
        static const QRegularExpression fourNumbers(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"));
        QVERIFY(fourNumbers.match(version).hasMatch());
        QCOMPARE(about.linkPanel(TfAbout::History)->text(), QStringLiteral("Verze: ") + version);
        QCOMPARE(about.findChild<QLabel *>(QStringLiteral("Label7"))->text(), TfAbout::MakerName());
        QVERIFY(about.findChild<QLabel *>(QStringLiteral("lVersion"))->isHidden());
    }

    // The window states the copyright and the licence of the sources' LICENSE
    // (which the package's copyright file and the AppStream file repeat).
    void namesTheLicenceOfTheSources()
    {
        QFile licence(QStringLiteral(TARVEL_TEST_DATA "/../../../LICENSE"));
        QVERIFY(licence.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList licenceLines = QString::fromUtf8(licence.readAll()).split(u'\n');
        const QStringList notice = TfAbout::LicenceNotice().split(u'\n');
        // The notice has exactly two lines, and each must appear as a whole line of LICENSE.
        QCOMPARE(notice.size(), 2);
        for (const QString &line : notice)
            QVERIFY2(licenceLines.contains(line), qPrintable(line));
        TfAbout about;
        QCOMPARE(about.toolTip(), TfAbout::LicenceNotice());
    }

    void eachUseOpensAnotherWindow()
    {
        const QString caption = QStringLiteral("Tarvel terminal");
        QPointer<TfAbout> first = TfAbout::Execute(caption);
        QPointer<TfAbout> second = TfAbout::Execute(caption);
        QVERIFY(first != second);
        for (TfAbout *about : {first.data(), second.data()}) {
            QVERIFY(QTest::qWaitForWindowExposed(about));
            QCOMPARE(about->windowTitle(), caption);
            QVERIFY(!about->parentWidget());
        }
        QVERIFY(first->close());
        // Closing destroys the window, which shows as the guarded pointer turning null; the other
        // window stays open.
        QTRY_VERIFY(first.isNull());
        QVERIFY(second && second->isVisible());
        // Escape closes it too.
        QTest::keyClick(second, Qt::Key_Escape);
        QTRY_VERIFY(second.isNull());
    }

    void links()
    {
        TfAbout about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QTest::mouseClick(about.linkPanel(TfAbout::Mail), Qt::LeftButton);
        QTest::mouseClick(about.linkPanel(TfAbout::Http), Qt::LeftButton);
        // A right click opens nothing.
        QTest::mouseClick(about.linkPanel(TfAbout::Http), Qt::RightButton);
        QCOMPARE(m_opened, QList<QUrl>({QUrl(QStringLiteral("mailto:info@tarvel.example.com")),
                                        QUrl(QStringLiteral("https://www.tarvel.example.com/"))}));
    }

    void history_data()
    {
        QTest::addColumn<bool>("page");
        QTest::addColumn<bool>("text");
        QTest::newRow("neither") << false << false;
        QTest::newRow("text only") << false << true;
        QTest::newRow("page only") << true << false;
        QTest::newRow("both: the page wins") << true << true;
    }

    void history()
    {
        QFETCH(bool, page);
        QFETCH(bool, text);
        HistoryFiles files;
        if (page)
            files.create(TfAbout::HistoryPageFileName());
        if (text)
            files.create(TfAbout::HistoryTextFileName());
        // The page is preferred over the text file; with neither, the link leads nowhere.
        const QString expected = page   ? TfAbout::HistoryPageFileName()
                                 : text ? TfAbout::HistoryTextFileName()
                                        : QString();

        TfAbout about;
        QLabel *panel = about.linkPanel(TfAbout::History);
        moveMouseOver(panel);
        // Hovering highlights the history link and shows a pointing hand only when there is a file
        // to open.
        QCOMPARE(about.isHighlighted(TfAbout::History), !expected.isEmpty());
        QCOMPARE(panel->cursor().shape(),
                 expected.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);

        // A click opens the chosen file as a local file URL, or nothing.
        about.pHistoryClick();
        if (expected.isEmpty())
            QVERIFY(m_opened.isEmpty());
        else
            QCOMPARE(m_opened, QList<QUrl>({QUrl::fromLocalFile(expected)}));
    }

    // The mouse travels through the window as the user moves it. On a
    // desktop the pointer moves for real and its events come a moment later.
    void highlightsOneLinkAtATime()
    {
        // The real pointer is parked at the screen's bottom-right corner so it starts outside the
        // window and no link is highlighted before the first move.
        QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight());
        TfAbout about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        const auto pointAt = [](QWidget *widget) {
            QTest::mouseMove(widget, widget->rect().center());
        };
        QVERIFY(highlighted(about).isEmpty());
        pointAt(about.linkPanel(TfAbout::Mail));
        QTRY_COMPARE(highlighted(about), QStringList{QStringLiteral("pMail")});
        // Straight from one link to the other.
        pointAt(about.linkPanel(TfAbout::Http));
        QTRY_COMPARE(highlighted(about), QStringList{QStringLiteral("pHttp")});
        // The product's name lies on the background: nothing stays outlined.
        pointAt(about.findChild<QWidget *>(QStringLiteral("Label1")));
        QTRY_VERIFY(highlighted(about).isEmpty());
        pointAt(about.linkPanel(TfAbout::Mail));
        QTRY_COMPARE(highlighted(about), QStringList{QStringLiteral("pMail")});
        // A point near the window's top-left corner, off every link.
        QTest::mouseMove(&about, QPoint(3, 3));
        QTRY_VERIFY(highlighted(about).isEmpty());
    }
};

QTEST_MAIN(TestAbout)
#include "tst_about.moc"

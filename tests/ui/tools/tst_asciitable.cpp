/*
 * Checks the ASCII table window against fixed expectations: the texts of sample rows, the window
 * and column layout, the per-column colours and fonts, contrast under a dark palette, header
 * dragging, and selecting a byte. Each test builds its own TfAsciiTable and reads cells through
 * the view's model by role, so the checks see what the model hands to the view. The data-driven
 * slots pair a `_data` table with a test of the same name, and QTest runs that test once per row.
 */
#include "ui/common/contrast.h"
#include "ui/tools/asciitable.h"

#include <QHeaderView>
#include <QTableView>
#include <QTest>

namespace {

// Reads one cell of the view's model for a role. An index outside the model yields an invalid
// QVariant, whose toString() is empty, so a missing cell would only match an empty expectation.
QVariant cell(const TfAsciiTable &table, int row, int column, int role = Qt::DisplayRole)
{
    return table.list()->model()->index(row, column).data(role);
}

// Collects the horizontal header captions in logical column order. This order does not change when
// sections are dragged in the header.
QStringList headerTexts(const TfAsciiTable &table)
{
    QStringList texts;
    const QAbstractItemModel *model = table.list()->model();
    for (int column = 0; column < model->columnCount(); ++column)
        texts << model->headerData(column, Qt::Horizontal).toString();
    return texts;
}

} // namespace

class TestAsciiTable : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a byte value, which is also the model row, and the six column texts in the
    // same order the view shows them. Hex is written with a `$` prefix and two upper-case digits.
    // Binary is written as two groups of four bits, so 13 gives "$0D" and "0000 1101".
    void rows_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("texts");
        // Keeps the character as a QString because rows from 128 up need characters outside
        // Latin-1. The other five texts are plain ASCII literals.
        const auto texts = [](QString character, const char *dec, const char *hex,
                              const char *binary, const char *abbreviation,
                              const char *description) {
            return QStringList{std::move(character),
                               QString::fromLatin1(dec),
                               QString::fromLatin1(hex),
                               QString::fromLatin1(binary),
                               QString::fromLatin1(abbreviation),
                               QString::fromLatin1(description)};
        };
        QTest::newRow("NUL") << 0
                             << texts(QStringLiteral("NUL"), "0", "$00", "0000 0000", "NUL",
                                      "null");
        QTest::newRow("CR") << 13
                            << texts(QStringLiteral("CR"), "13", "$0D", "0000 1101", "CR",
                                     "carriage return");
        // A control character shows its name in the character column too;
        // shift out is SO, with the letter O.
        QTest::newRow("shift out")
            << 14 << texts(QStringLiteral("SO"), "14", "$0E", "0000 1110", "SO", "shift out");
        QTest::newRow("space") << 32
                               << texts(QStringLiteral(" "), "32", "$20", "0010 0000", "SP",
                                        "Space");
        QTest::newRow("comma") << 44
                               << texts(QStringLiteral(","), "44", "$2C", "0010 1100", "", "comma");
        QTest::newRow("digit") << 48
                               << texts(QStringLiteral("0"), "48", "$30", "0011 0000", "", "");
        QTest::newRow("letter") << 65
                                << texts(QStringLiteral("A"), "65", "$41", "0100 0001", "", "");
        QTest::newRow("circumflex")
            << 94 << texts(QStringLiteral("^"), "94", "$5E", "0101 1110", "", "caret/cirumflex");
        QTest::newRow("grave") << 96
                               << texts(QStringLiteral("`"), "96", "$60", "0110 0000", "", "");
        QTest::newRow("DEL") << 127
                             << texts(QStringLiteral("DEL"), "127", "$7F", "0111 1111", "DEL",
                                      "delete");
        // The upper half shows the program's code page and has no names.
        QTest::newRow("euro") << 128
                              << texts(QString(QChar(0x20AC)), "128", "$80", "1000 0000", "", "");
        // Row 255 is the model's last row, which checks that the table covers every byte value.
        QTest::newRow("last") << 255
                              << texts(QString(QChar(0x02D9)), "255", "$FF", "1111 1111", "", "");
    }

    // Compares as many columns as TfAsciiTable::ColumnCount, indexing the six-entry list, so
    // ColumnCount must not exceed six.
    void rows()
    {
        QFETCH(int, row);
        QFETCH(QStringList, texts);
        TfAsciiTable table;
        for (int column = 0; column < TfAsciiTable::ColumnCount; ++column)
            QCOMPARE(cell(table, row, column).toString(), texts[column]);
    }

    // The window has no parent and is a window of its own. Its object names are checked because
    // other code looks the window and its list up by those names.
    void layout()
    {
        TfAsciiTable table;
        QVERIFY(table.isWindow());
        QVERIFY(!table.parentWidget());
        QCOMPARE(table.objectName(), QStringLiteral("fAsciiTable"));
        QCOMPARE(table.windowTitle(), QStringLiteral("ASCII tabulka"));
        QTableView &list = *table.list();
        QCOMPARE(list.objectName(), QStringLiteral("vstAsciiTable"));
        QCOMPARE(list.model()->rowCount(), 256);
        QCOMPARE(headerTexts(table),
                 QStringList({QStringLiteral("Char"), QStringLiteral("Dec"), QStringLiteral("Hex"),
                              QStringLiteral("Binary"), QStringLiteral("Zkratka"),
                              QStringLiteral("Popis")}));
        // Row 100 is an arbitrary sample; the check expects every row to be 15 pixels high.
        QCOMPARE(list.verticalHeader()->sectionSize(100), 15);
        QCOMPARE(list.selectionBehavior(), QAbstractItemView::SelectRows);

        const QHeaderView &header = *list.horizontalHeader();
        // The first five columns have fixed widths that add up to 260. Only the last column
        // stretches.
        const int widths[] = {40, 40, 40, 90, 50};
        for (int column = 0; column < 5; ++column)
            QCOMPARE(header.sectionSize(column), widths[column]);
        QVERIFY(header.stretchLastSection());
        table.resize(600, 400);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        // After the window is shown, the stretched description column takes whatever the viewport
        // leaves over. For example, a viewport 580 pixels wide leaves 580 − 260 = 320.
        QCOMPARE(header.sectionSize(5), list.viewport()->width() - 260);
    }

    // Each column has its own background, text colour, font family, boldness and alignment. An
    // invalid text QVariant means the model gives no foreground, and the view's palette decides.
    void columnLooks_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QVariant>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<int>("alignment");
        const int centred = Qt::AlignCenter;
        const QString courier = QStringLiteral("Liberation Mono");
        QTest::newRow("Char") << 0 << QColor(255, 255, 176) << QVariant(QColor(Qt::black))
                              << courier << true << centred;
        QTest::newRow("Dec") << 1 << QColor(224, 255, 255) << QVariant(QColor(0, 0, 128)) << courier
                             << false << centred;
        QTest::newRow("Hex") << 2 << QColor(255, 255, 240) << QVariant(QColor(0, 0, 255)) << courier
                             << false << centred;
        QTest::newRow("Binary") << 3 << QColor(240, 255, 240) << QVariant(QColor(0, 128, 0))
                                << courier << false << centred;
        QTest::newRow("Zkratka") << 4 << QColor(255, 255, 240) << QVariant(QColor(128, 0, 0))
                                 << courier << false << centred;
        // The description keeps the list's own text colour.
        QTest::newRow("Popis") << 5 << QColor(Qt::white) << QVariant()
                               << QStringLiteral("Liberation Sans") << false
                               << int(Qt::AlignLeft | Qt::AlignVCenter);
    }

    // Rows 7 and 200 lie in the lower and upper halves of the table, so the looks must depend only
    // on the column. Every cell uses an 11-pixel font.
    void columnLooks()
    {
        QFETCH(int, column);
        QFETCH(QColor, background);
        QFETCH(QVariant, text);
        QFETCH(QString, family);
        QFETCH(bool, bold);
        QFETCH(int, alignment);
        TfAsciiTable table;
        for (int row : {7, 200}) {
            QCOMPARE(cell(table, row, column, Qt::BackgroundRole).value<QColor>(), background);
            QCOMPARE(cell(table, row, column, Qt::ForegroundRole), text);
            const auto font = cell(table, row, column, Qt::FontRole).value<QFont>();
            QCOMPARE(font.family(), family);
            QCOMPARE(font.pixelSize(), 11);
            QCOMPARE(font.bold(), bold);
            QCOMPARE(cell(table, row, column, Qt::TextAlignmentRole).toInt(), alignment);
        }
    }

    // Under a dark palette every column's text still reads on its light
    // background; the description gives up the list's light text for it.
    void readableUnderADarkPalette()
    {
        // Uses a dark base with white text, which is the case where a column without its own
        // foreground could vanish on a light background.
        TfAsciiTable table;
        QPalette dark = table.palette();
        dark.setColor(QPalette::Base, QColor(42, 42, 42));
        dark.setColor(QPalette::Text, Qt::white);
        table.setPalette(dark);
        // Finds the list by its object name and uses its own palette, because that is where the
        // text colour comes from once the window's palette has spread to its children.
        auto *list = table.findChild<QTableView *>(QStringLiteral("vstAsciiTable"));
        for (int column = 0; column < TfAsciiTable::ColumnCount; ++column) {
            const auto background = cell(table, 65, column, Qt::BackgroundRole).value<QColor>();
            const QVariant foreground = cell(table, 65, column, Qt::ForegroundRole);
            // A column without its own foreground falls back to the list palette's text colour.
            // The contrast is then measured against that fallback colour.
            const QColor text = foreground.isValid() ? foreground.value<QColor>()
                                                     : list->palette().color(QPalette::Text);
            QVERIFY2(ContrastRatio(text, background) >= ReadableContrast,
                     qPrintable(QString::number(column)));
        }
    }

    // Columns may be dragged to another place, except the binary column.
    void binaryColumnStaysInPlace()
    {
        // Moving binary, logical section 3, to the front must leave it at visual index 3. Moving
        // the first column to visual index 4 must still work.
        TfAsciiTable table;
        QHeaderView &header = *table.list()->horizontalHeader();
        QVERIFY(header.sectionsMovable());
        header.moveSection(3, 0);
        QCOMPARE(header.visualIndex(3), 3);
        header.moveSection(0, 4);
        QCOMPARE(header.visualIndex(0), 4);
    }

    // Shows the window first, because the scroll check compares on-screen rectangles.
    void selectByteMakesTheRowCurrent()
    {
        TfAsciiTable table;
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        QTableView &list = *table.list();
        // The values run from 200 down to 5, so the view has to scroll in both directions to bring
        // the row into sight.
        for (int value : {200, 5}) {
            table.SelectByte(quint8(value));
            QCOMPARE(list.currentIndex().row(), value);
            const QModelIndexList selected = list.selectionModel()->selectedRows();
            QCOMPARE(selected.size(), 1);
            QCOMPARE(selected.front().row(), value);
            // The current row's rectangle must fit wholly inside the viewport, so the byte ends up
            // scrolled into view and not merely selected.
            QVERIFY(list.viewport()->rect().contains(list.visualRect(list.currentIndex())));
        }
    }
};

// Creates the application and runs every private slot in the order it is declared.
QTEST_MAIN(TestAsciiTable)
#include "tst_asciitable.moc"

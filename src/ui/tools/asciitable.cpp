/*
 * A reference window listing all 256 byte values, one row each, in six coloured columns:
 * character, decimal, hex, binary, abbreviation and description. The rows are never stored:
 * AsciiTableModel asks the static CellText for each cell as it is drawn and takes colours, fonts
 * and alignment from the Columns table. Column captions live in QAction objects; each change of
 * one refreshes that header, and fitColumnsToCaptions widens the column if the caption no longer
 * fits. Columns can be dragged, except the binary one, and SelectByte moves the selection to a
 * given byte.
 */
#include "asciitable.h"

#include "core/byteformat.h"
#include "core/codepage.h"
#include "formposutils.h"
#include "gridlinedelegate.h"
#include "ui/common/contrast.h"
#include "ui/common/messagebox.h"
#include "ui/common/uifonts.h"
#include "ui/lang/language.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QHeaderView>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int RowCount = 256;
// Fixed row height in pixels; every row is this tall.
constexpr int RowHeight = 15;
constexpr int BinaryColumn = 3;
constexpr int DescriptionColumn = 5;

// One entry per column, in logical column order: its object name, its caption before translation,
// its starting width and its colours.
struct Column
{
    const char *name;
    const char *header;
    int width;
    QRgb background;
    QRgb text;
};

// Indexed by logical column, so its order must match the cases of CellText and the values of
// BinaryColumn and DescriptionColumn.
constexpr std::array<Column, TfAsciiTable::ColumnCount> Columns = {{
    {"colChar", "Char", 40, qRgb(255, 255, 176), qRgb(0, 0, 0)},
    {"colDec", "Dec", 40, qRgb(224, 255, 255), qRgb(0, 0, 128)},
    {"colHex", "Hex", 40, qRgb(255, 255, 240), qRgb(0, 0, 255)},
    {"colBinary", "Binary", 90, qRgb(240, 255, 240), qRgb(0, 128, 0)},
    {"colZkratka", "Zkratka", 50, qRgb(255, 255, 240), qRgb(128, 0, 0)},
    // The description takes the list's own text colour.
    {"colPopis", "Popis", 135, qRgb(255, 255, 255), 0},
}};

// Indexed by codes 0 to 32; code 127 is handled separately in Abbreviation.
constexpr std::array<const char *, 33> ControlAbbreviations = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "TAB", "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US",  "SP",
};

// The descriptions of the 7-bit codes; digits and letters have none.
constexpr std::array<const char *, 128> Descriptions = [] {
    // Every entry starts null; only the ones filled below get a description.
    std::array<const char *, 128> texts{};
    const std::array<const char *, 33> controls = {
        "null",
        "start of heading",
        "start of text",
        "end of text",
        "end of transmission",
        "enquiry",
        "acknowledge",
        "bell",
        "backspace",
        "horizontal tab",
        "NL line feed, new line",
        "vertical tab",
        "NP form feed, new page",
        "carriage return",
        "shift out",
        "shift in",
        "data link escape",
        "device control 1",
        "device control 2",
        "device control 3",
        "device control 4",
        "negative acknowledge",
        "synchronous idle",
        "end of trans. block",
        "cancel",
        "end of medium",
        "substitute",
        "escape",
        "file separator",
        "group separator",
        "record separator",
        "unit separator",
        "Space",
    };
    // The first 33 codes, 0 to 32, take the control descriptions in order.
    for (std::size_t code = 0; code < controls.size(); ++code)
        texts[code] = controls[code];
    const std::pair<int, const char *> signs[] = {
        {33, "exclamation mark"},
        {34, "double quote"},
        {35, "number sign"},
        {36, "dollar sign"},
        {37, "percent"},
        {38, "ampersand"},
        {39, "single quote"},
        {40, "left/opening parenthesis"},
        {41, "right/closing parenthesis"},
        {42, "asterisk"},
        {43, "plus"},
        {44, "comma"},
        {45, "minus or dash"},
        {46, "dot"},
        {47, "forward slash"},
        {58, "colon"},
        {59, "semi-colon"},
        {60, "less than"},
        {61, "equal sign"},
        {62, "greater than"},
        {63, "question mark"},
        {64, "AT symbol"},
        {91, "left/opening bracket"},
        {92, "back slash"},
        {93, "right/closing bracket"},
        {94, "caret/cirumflex"},
        {95, "underscore"},
        {123, "left/opening brace"},
        {124, "vertical bar"},
        {125, "right/closing brace"},
        {126, "tilde"},
        {127, "delete"},
    };
    // Punctuation is set by explicit code; for example, code 48 (the digit 0) gets nothing and
    // stays null.
    for (const auto &[code, text] : signs)
        texts[std::size_t(code)] = text;
    return texts;
}();

// The rows of the table, computed from the row index whenever they are
// drawn; the headers come from the window's named captions.
class AsciiTableModel : public QAbstractTableModel
{
public:
    // The view's palette gives the description its text colour.
    AsciiTableModel(const std::array<QAction *, TfAsciiTable::ColumnCount> &captions, QWidget *view)
        : QAbstractTableModel(view), m_view(view), m_captions(captions),
          m_listFont(UiFont::Mono(11)), m_charFont(UiFont::Mono(11, true)),
          m_descriptionFont(UiFont::Sans(11))
    {
        for (int column = 0; column < TfAsciiTable::ColumnCount; ++column) {
            // Each caption's changed signal reports only its own column's header as changed, so a
            // renamed caption is shown at once.
            connect(captions[std::size_t(column)], &QAction::changed, this,
                    [this, column] { emit headerDataChanged(Qt::Horizontal, column, column); });
        }
    }

    int rowCount(const QModelIndex &parent) const override
    {
        // A flat table: no index has children.
        return parent.isValid() ? 0 : RowCount;
    }
    int columnCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : TfAsciiTable::ColumnCount;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const int column = index.column();
        const Column &look = Columns[std::size_t(column)];
        switch (role) {
        case Qt::DisplayRole:
            // The text is computed from row and column on each call.
            return displayed(TfAsciiTable::CellText(index.row(), column));
        case Qt::TextAlignmentRole:
            return alignment(column);
        case Qt::BackgroundRole:
            return QColor(look.background);
        case Qt::ForegroundRole:
            // The description's colour depends on the palette, so it is worked out at draw time;
            // the other columns use fixed colours.
            if (column == DescriptionColumn)
                return descriptionColour(look.background);
            return QColor(look.text);
        case Qt::FontRole:
            if (column == 0)
                return m_charFont;
            return column == DescriptionColumn ? m_descriptionFont : m_listFont;
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= TfAsciiTable::ColumnCount)
            return {};
        if (role == Qt::DisplayRole)
            return m_captions[std::size_t(section)]->text();
        if (role == Qt::TextAlignmentRole)
            return alignment(section);
        return {};
    }

private:
    // The list's own text colour, unless a dark palette makes it unreadable
    // on the column's fixed light background.
    QVariant descriptionColour(QRgb background) const
    {
        // Read on each draw, so a palette change is followed without resetting the model.
        const QColor own = m_view->palette().color(QPalette::Text);
        const QColor readable = ReadableOn(QColor(background), own);
        // An empty value leaves the view's own text colour in use; a colour is returned only when
        // it must replace that one.
        return readable == own ? QVariant() : QVariant(readable);
    }

    // A tab would be widened to the next tab stop and cut by the cell.
    static QString displayed(QString text) { return text.replace(u'\t', u' '); }

    static QVariant alignment(int column)
    {
        // The description reads left to right; the short columns are centred, in headers and cells
        // alike.
        const Qt::Alignment value = column == DescriptionColumn ? Qt::AlignLeft | Qt::AlignVCenter
                                                                : Qt::Alignment(Qt::AlignCenter);
        return int(value);
    }

    const QWidget *m_view;
    std::array<QAction *, TfAsciiTable::ColumnCount> m_captions;
    QFont m_listFont;
    QFont m_charFont;
    QFont m_descriptionFont;
};

} // namespace

TfAsciiTable::TfAsciiTable(QWidget *parent) : QWidget(parent, Qt::Window)
{
    FormCreate();
}

TfAsciiTable::~TfAsciiTable() = default;

void TfAsciiTable::FormCreate()
{
    setObjectName(u"fAsciiTable"_s);
    setWindowTitle(u"ASCII tabulka"_s);
    // The table is a reference beside the main window: it never keeps the
    // program running on its own.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(432, 548);

    // Each caption is a named child action holding the header text from Columns; the model reads
    // its text for the header.
    for (std::size_t column = 0; column < Columns.size(); ++column) {
        auto *caption = new QAction(QString::fromLatin1(Columns[column].header), this);
        caption->setObjectName(QString::fromLatin1(Columns[column].name));
        m_columnCaptions[column] = caption;
    }

    vstAsciiTable = new QTableView(this);
    vstAsciiTable->setObjectName(u"vstAsciiTable"_s);
    // The model is parented to the view, whose palette it reads for the description colour.
    auto *model = new AsciiTableModel(m_columnCaptions, vstAsciiTable);
    vstAsciiTable->setModel(model);
    vstAsciiTable->setItemDelegate(new TGridLineDelegate(Qt::Vertical, vstAsciiTable));
    vstAsciiTable->setFont(UiFont::Mono(11));
    vstAsciiTable->setShowGrid(false);
    vstAsciiTable->setWordWrap(false);
    vstAsciiTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vstAsciiTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    vstAsciiTable->setSelectionMode(QAbstractItemView::SingleSelection);
    vstAsciiTable->setTextElideMode(Qt::ElideNone);

    QHeaderView *rows = vstAsciiTable->verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(1);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are fixed at RowHeight and cannot be dragged taller.
    rows->setDefaultSectionSize(RowHeight);

    QHeaderView *header = vstAsciiTable->horizontalHeader();
    header->setFont(UiFont::Sans(11));
    // Sections can be dragged to other places; keepBinaryColumnInPlace undoes a drag of the binary
    // column.
    header->setSectionsMovable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // The last visible column takes any spare width of the window.
    header->setStretchLastSection(true);
    header->setHighlightSections(false);
    for (int column = 0; column < ColumnCount; ++column)
        header->resizeSection(column, Columns[std::size_t(column)].width);
    connect(header, &QHeaderView::sectionMoved, this, &TfAsciiTable::keepBinaryColumnInPlace);
    // Connected before the translation below, so captions set during translation already widen
    // their columns.
    connect(model, &QAbstractItemModel::headerDataChanged, this,
            &TfAsciiTable::fitColumnsToCaptions);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(vstAsciiTable);

    RunReportingErrors(this, [this] { Language().TranslateForm(this); });
}

void TfAsciiTable::keepBinaryColumnInPlace(int logicalIndex, int oldVisualIndex, int newVisualIndex)
{
    // The other columns may be dragged; the binary column stays put.
    if (logicalIndex != BinaryColumn)
        return;
    QHeaderView *header = vstAsciiTable->horizontalHeader();
    // Moving the section back would raise sectionMoved again and re-enter here, so the blocker
    // keeps the undo silent. For example, dragging the binary column from visual 3 to 1 moves it
    // back from 1 to 3.
    const QSignalBlocker blocker(header);
    header->moveSection(newVisualIndex, oldVisualIndex);
}

void TfAsciiTable::fitColumnsToCaptions()
{
    QHeaderView *header = vstAsciiTable->horizontalHeader();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int column = 0; column < ColumnCount; ++column) {
        const QString caption = m_columnCaptions[std::size_t(column)]->text();
        // The caption's width plus the style's header margin on both sides.
        const int needed = header->fontMetrics().size(0, caption).width() + 2 * margin;
        // Only widens: a column the user made wider keeps its width.
        if (header->sectionSize(column) < needed)
            header->resizeSection(column, needed);
    }
}

QString TfAsciiTable::Abbreviation(int code)
{
    // Codes 0 to 32 come from the table, 127 is DEL, and every other code has none; for example,
    // 65 gives an empty string.
    if (code >= 0 && code < int(ControlAbbreviations.size()))
        return QString::fromLatin1(ControlAbbreviations[std::size_t(code)]);
    if (code == 127)
        return u"DEL"_s;
    return {};
}

QString TfAsciiTable::Description(int code)
{
    // Out of range, above 127, or a code with no entry gives empty text.
    if (code < 0 || code >= int(Descriptions.size()) || !Descriptions[std::size_t(code)])
        return {};
    return QString::fromLatin1(Descriptions[std::size_t(code)]);
}

QString TfAsciiTable::CellText(int row, int column)
{
    // Rows outside 0 to 255 give empty text in every column.
    if (row < 0 || row >= RowCount)
        return {};
    const auto byte = quint8(row);
    switch (column) {
    case 0:
        // A control character has no glyph: its name stands for it.
        if (row < 32)
            return Abbreviation(row);
        if (row == 127)
            return QStringLiteral("DEL");
        return QString(CodePage::toChar(byte));
    case 1:
        return QString::number(row);
    case 2:
        // Two upper-case hex digits after a dollar sign: row 10 gives $0A and row 255 gives $FF.
        return u'$' + QString::number(row, 16).toUpper().rightJustified(2, u'0');
    case 3:
        return ByteToBin(byte);
    case 4:
        return Abbreviation(row);
    case 5:
        return Description(row);
    default:
        return {};
    }
}

void TfAsciiTable::SelectByte(quint8 value)
{
    // The row index is the byte value, since row n shows code n.
    const QModelIndex row = vstAsciiTable->model()->index(value, 0);
    // Clearing and then selecting the whole row keeps exactly one row selected, matching
    // SingleSelection and SelectRows.
    vstAsciiTable->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
    // Scrolls only as far as needed to bring the row into view.
    vstAsciiTable->scrollTo(row);
}

void TfAsciiTable::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_placed)
        return;
    // Centred on its screen the first time it shows; later it reappears
    // where the user left it.
    m_placed = true;
    CentreOnScreen(this);
}

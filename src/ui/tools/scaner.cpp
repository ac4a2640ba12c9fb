/*
 * Builds the device-search tool window: a four-column table of found devices above a bottom strip
 * that holds one search button. Each click on the button builds a batch of rows and hands it to
 * the table's model, which appends it after the rows already shown, so rows pile up across clicks
 * and none is removed while the window lives. The window is created with Qt::Tool, deletes itself
 * when closed, and closing it never counts toward quitting the application.
 */
#include "scaner.h"

#include "gridlinedelegate.h"
#include "ui/common/messagebox.h"
#include "ui/lang/language.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Must agree with the four header captions in headerData and the four entries of the widths array
// in FormCreate.
constexpr int ColumnCount = 4;
constexpr int DefaultColumnWidth = 50;

// The found devices. The address shows as two hexadecimal digits and the
// row's text in the second column; the version and format columns get no
// text from the rows.
class ScanerModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The batch is taken by value and its rows are moved in; with 3 rows shown and 22 appended,
    // the view is told of rows 3 to 24.
    void append(std::vector<TfScaner::Row> rows)
    {
        // An empty batch returns early, since first + 0 - 1 would hand beginInsertRows a last row
        // below the first.
        if (rows.empty())
            return;
        const int first = int(m_rows.size());
        beginInsertRows({}, first, first + int(rows.size()) - 1);
        m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()),
                      std::make_move_iterator(rows.end()));
        endInsertRows();
    }

    int rowCount(const QModelIndex &parent) const override
    {
        // A flat table: only the invisible root has rows, so any valid parent reports none.
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : ColumnCount;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Only display text is given; every other role gets an empty variant.
        if (!index.isValid() || role != Qt::DisplayRole)
            return {};
        const TfScaner::Row &row = m_rows[std::size_t(index.row())];
        switch (index.column()) {
        case 0:
            // Base 16, upper-cased and padded to two digits: address 5 shows as "05", 252 as "FC".
            return QString::number(row.address, 16).toUpper().rightJustified(2, u'0');
        case 1:
            return row.text;
        default:
            return QString();
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // The vertical header is hidden in FormCreate, so only the horizontal captions are
        // supplied.
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        switch (section) {
        case 0:
            return u"adresa"_s;
        case 1:
            return u"typ zařízení"_s;
        case 2:
            return u"verze"_s;
        case 3:
            return u"podporované formáty"_s;
        default:
            return {};
        }
    }

private:
    std::vector<TfScaner::Row> m_rows;
};

} // namespace

TfScaner::TfScaner(QWidget *parent) : QWidget(parent, Qt::Tool)
{
    FormCreate();
}

TfScaner::~TfScaner() = default;

void TfScaner::FormCreate()
{
    setObjectName(u"fScaner"_s);
    setWindowTitle(u"Vyhledávání zařízení"_s);
    // The window, its model and its rows are destroyed on close, so each newly opened scanner
    // starts with an empty table.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(477, 292);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *top = new QWidget(this);
    top->setObjectName(u"Panel1"_s);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(8, 8, 8, 8);
    VirtualStringTree1 = new QTableView(top);
    VirtualStringTree1->setObjectName(u"VirtualStringTree1"_s);
    VirtualStringTree1->setModel(new ScanerModel(VirtualStringTree1));
    VirtualStringTree1->setItemDelegate(new TGridLineDelegate(Qt::Horizontal, VirtualStringTree1));
    VirtualStringTree1->setShowGrid(false);
    VirtualStringTree1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    VirtualStringTree1->setSelectionBehavior(QAbstractItemView::SelectRows);
    VirtualStringTree1->setSelectionMode(QAbstractItemView::SingleSelection);
    VirtualStringTree1->verticalHeader()->hide();
    QHeaderView *header = VirtualStringTree1->horizontalHeader();
    // The user may reorder and resize the columns; the widths below only set their starting sizes.
    header->setSectionsMovable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setHighlightSections(false);
    // Starting widths in pixels, in model column order: address, type, version, formats.
    const int widths[ColumnCount] = {DefaultColumnWidth, 150, 75, 150};
    for (int column = 0; column < ColumnCount; ++column)
        header->resizeSection(column, widths[column]);
    topLayout->addWidget(VirtualStringTree1);
    layout->addWidget(top, 1);

    auto *bottom = new QWidget(this);
    bottom->setObjectName(u"Panel2"_s);
    // 41 = the button's top offset 8 + its height 25 + 8 below it; the strip has no layout, so the
    // button sits at a fixed geometry.
    bottom->setFixedHeight(41);
    Button1 = new QPushButton(u"Hledat"_s, bottom);
    Button1->setObjectName(u"Button1"_s);
    Button1->setGeometry(8, 8, 75, 25);
    layout->addWidget(bottom);

    connect(Button1, &QPushButton::clicked, this, &TfScaner::Button1Click);
    // Opened after a language was chosen, it takes that language too.
    RunReportingErrors(this, [this] { Language().TranslateForm(this); });
}

void TfScaner::Button1Click()
{
    // Placeholder rows until the search talks to the devices.
    std::vector<Row> rows;
    // Addresses 0, 12, ..., 252 give 22 rows per click, appended after those of earlier clicks
    // with no check for repeats.
    for (int address = 0; address <= 253; address += 12)
        rows.push_back(Row{quint8(address), u"1.1"_s, {}, {}});
    // The cast holds because FormCreate installed a ScanerModel as this view's model.
    static_cast<ScanerModel *>(VirtualStringTree1->model())->append(std::move(rows));
}

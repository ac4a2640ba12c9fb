/*
 * Builds and runs the packet editor: a two-column grid of frame fields above a read-only hex
 * preview, with the auto LEN/SUM boxes and the Save and Send buttons below. A custom delegate and
 * selection model call back into the frame for cell colours, hints, Enter, edit start and which
 * cells may become current. The rows' text is the only packet state: GetPacket joins the bytes of
 * each row, UpdateLen and UpdateSum derive LEN and SUM from them, and RefreshPreview runs both
 * before rewriting the hex. The event filter adds Enter-to-send, right-click copying of the
 * preview and click-again-to-edit.
 */
#include "framepaket.h"

#include "core/bytenotation.h"
#include "core/frame97.h"
#include "paketselectionmodel.h"
#include "ui/common/contrast.h"
#include "ui/common/focusoutline.h"
#include "ui/common/messagebox.h"
#include "ui/lang/messagekeys.h"

#include "ui/common/namedobject.h"
#include "ui/common/uifonts.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Starting value texts indexed by Row, from PRE to CR; a row given no text here starts empty.
constexpr QStringView DefaultTexts[TfrPaket::RowCount] = {
    u"*", u"{97}", u"{0,5}", u"{1}", u"{2}", u"{23h}", u"{14h,81h,07h}", u"{104}", u"{13}"};

constexpr int KeyColumnWidth = 57;
constexpr int MainWindowKeyColumnWidth = 60;
constexpr int ValueColumnWidth = 105;
// Also sets, with RowCount, the grid's starting share of the splitter so that every row shows.
constexpr int RowHeight = 18;
constexpr int PreviewHeight = 66;

// Base colours of the preview bytes, adjusted by previewColour against the preview's background.
const QColor PreviewGray(128, 128, 128);
const QColor PreviewNavy(0, 0, 128);

QFont gridFont()
{
    return UiFont::Wide(11);
}

// Two upper-case hexadecimal digits.
QString hexByte(int value)
{
    // 10 gives "0A" and 255 gives "FF"; a value above 255 keeps all its digits, so 256 gives
    // "100".
    return QString::number(value, 16).toUpper().rightJustified(2, u'0');
}

// Shared by RowHint and PacketFault, so the cell hint and the send refusal give the same text.
QString lenOverflowHint()
{
    return GetText(Messages::PacketLenOverflow);
}

QString sumOverflowHint()
{
    return GetText(Messages::PacketSumOverflow);
}

} // namespace

// Cell backgrounds for read-only rows, for rows that fail to parse or a LEN/SUM that differs from
// its computed value, and for a LEN/SUM that matches.
const QColor TfrPaket::ReadOnlyColour(220, 220, 255);
const QColor TfrPaket::InvalidColour(255, 204, 204);
const QColor TfrPaket::MatchColour(204, 255, 204);

TfrPaket::TfrPaket(QWidget *parent) : QFrame(parent)
{
    // Must run first: the toggle handlers below use the grid and the boxes.
    buildControls();
    // Both boxes start checked; their toggles run once now, which replaces
    // the stale default LEN and SUM texts with the computed ones.
    cbLENClick();
    cbSUMClick();
    // Connected after the calls above, so the handlers ran once and from now on run on each
    // toggle.
    connect(cbLEN, &QCheckBox::toggled, this, &TfrPaket::cbLENClick);
    connect(cbSUM, &QCheckBox::toggled, this, &TfrPaket::cbSUMClick);
    connect(bPktSend, &QPushButton::clicked, this, &TfrPaket::bPktSendClick);
}

void TfrPaket::buildControls()
{
    setMinimumSize(180, 321);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pMain = named(new QWidget(this), "pMain");
    auto *mainLayout = new QVBoxLayout(pMain);
    mainLayout->setContentsMargins(5, 5, 5, 5);
    // Children cannot collapse, so neither the grid nor the preview can be dragged down to
    // nothing.
    Splitter1 = named(new QSplitter(Qt::Vertical, pMain), "Splitter1");
    Splitter1->setHandleWidth(5);
    Splitter1->setChildrenCollapsible(false);
    mainLayout->addWidget(Splitter1);
    // pMain takes all the spare height, while pBottom keeps a fixed height.
    layout->addWidget(pMain, 1);

    // The row index equals the Frame97::Field value, which the Row enum relies on.
    vle = named(new QTableWidget(RowCount, 2, Splitter1), "vle");
    vle->setFont(gridFont());
    vle->horizontalHeader()->hide();
    vle->verticalHeader()->hide();
    vle->horizontalHeader()->setStretchLastSection(true);
    vle->setColumnWidth(KeyColumn, KeyColumnWidth);
    vle->setColumnWidth(ValueColumn, ValueColumnWidth);
    // Rows have a fixed RowHeight; the low minimum keeps the style from raising it.
    vle->verticalHeader()->setMinimumSectionSize(1);
    vle->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    vle->verticalHeader()->setDefaultSectionSize(RowHeight);
    vle->setShowGrid(true);
    vle->setWordWrap(false);
    // The current cell stands for the selection and is drawn as selected.
    vle->setSelectionMode(QAbstractItemView::NoSelection);
    // This default includes CurrentChanged, so an editor opens on whichever value cell becomes
    // current.
    vle->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // Tab leaves the grid for the next control, also from a cell being edited.
    vle->setTabKeyNavigation(false);
    ShowFocusOutline(vle);
    for (int row = 0; row < RowCount; ++row) {
        auto *key = new QTableWidgetItem(Frame97::FieldName(Frame97::Field(row)).toString());
        // Key cells can be neither selected nor edited.
        key->setFlags(Qt::ItemIsEnabled);
        vle->setItem(row, KeyColumn, key);
        auto *value = new QTableWidgetItem(DefaultTexts[row].toString());
        // setRowReadOnly later clears only ItemIsEditable on these items.
        value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        vle->setItem(row, ValueColumn, value);
    }
    // Read before any setMainWindowLook call, which clears it so that key cells take the base
    // colour.
    m_keyColour = vle->palette().color(QPalette::Button);

    // The delegate has the grid as parent and reaches the frame only through these callbacks, for
    // painting, hints, Enter and the start of editing.
    auto *delegate = new TPaketCellDelegate(vle);
    delegate->cellColours = [this](int row, int column) { return vleDrawCell(row, column); };
    delegate->rowHint = [this](int row) { return RowHint(row); };
    delegate->enterPressed = [this] { vleKeyDown(); };
    delegate->editStarting = [this] { vleGetEditText(); };
    vle->setItemDelegate(delegate);

    // The grid's own selection model is swapped for one that asks vleSelectCell first;
    // setSelectionModel leaves the old model alive, so it is deleted here.
    QItemSelectionModel *defaultModel = vle->selectionModel();
    auto *selection = new TPaketSelectionModel(vle->model(), vle);
    selection->canSelect = [this](const QModelIndex &index) {
        return vleSelectCell(index.column(), index.row());
    };
    vle->setSelectionModel(selection);
    delete defaultModel;
    // The colours of LEN and SUM follow every other row.
    connect(vle->model(), &QAbstractItemModel::dataChanged, vle->viewport(),
            qOverload<>(&QWidget::update));
    // The grid's filter catches Enter; its viewport's filter catches the mouse presses and
    // releases used for click-to-edit.
    vle->installEventFilter(this);
    vle->viewport()->installEventFilter(this);

    mePaket = named(new QTextEdit(Splitter1), "mePaket");
    mePaket->setReadOnly(true);
    mePaket->setFont(gridFont());
    mePaket->setContextMenuPolicy(Qt::NoContextMenu);
    ShowFocusOutline(mePaket);
    // Lets a right-click on the preview copy its text.
    mePaket->viewport()->installEventFilter(this);
    Splitter1->addWidget(vle);
    Splitter1->addWidget(mePaket);
    // On a resize the grid takes the extra height and the preview keeps its size.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter1->setSizes({RowCount * RowHeight, PreviewHeight});
    // Resizes of pMain repaint both views through pMainResize.
    pMain->installEventFilter(this);

    pBottom = named(new QWidget(this), "pBottom");
    pBottom->setFixedHeight(80);
    auto *bottomLayout = new QVBoxLayout(pBottom);
    bottomLayout->setContentsMargins(5, 2, 5, 5);
    bottomLayout->setSpacing(2);
    cbLEN = named(new QCheckBox(QStringLiteral("LEN automaticky"), pBottom), "cbLEN");
    // Checked here so that the constructor's cbLENClick makes LEN read-only; the same holds for
    // SUM.
    cbLEN->setChecked(true);
    cbSUM = named(new QCheckBox(QStringLiteral("SUM automaticky"), pBottom), "cbSUM");
    cbSUM->setChecked(true);
    bottomLayout->addWidget(cbLEN);
    bottomLayout->addWidget(cbSUM);
    auto *buttons = new QHBoxLayout;
    // Gets no handler here: setSaveAction binds it to an action.
    bPktSave = named(new QPushButton(QStringLiteral("Uložit"), pBottom), "bPktSave");
    bPktSend = named(new QPushButton(QStringLiteral("Poslat  >>"), pBottom), "bPktSend");
    buttons->addWidget(bPktSave);
    buttons->addWidget(bPktSend);
    bottomLayout->addLayout(buttons);
    layout->addWidget(pBottom);
}

void TfrPaket::setMainWindowLook()
{
    // The palette's base colour: white on a light desktop.
    m_keyColour = QColor();
    vle->setColumnWidth(KeyColumn, MainWindowKeyColumnWidth);
    // CurrentChanged is dropped, so editing opens on a double click, the edit key or typing; the
    // event filter still edits on a second click of the current cell.
    vle->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
    // Repaints so that the key column takes its new colour.
    vle->viewport()->update();
}

void TfrPaket::InitEditor()
{
    // PRE, FRM and CR are fixed; LEN and SUM follow their boxes instead.
    setRowReadOnly(RowPRE, true);
    setRowReadOnly(RowFRM, true);
    setRowReadOnly(RowCR, true);
    RefreshPreview();
    SelectDataCell();
}

void TfrPaket::SelectDataCell()
{
    vle->setCurrentCell(RowSDATA, ValueColumn);
}

QString TfrPaket::rowKey(int row) const
{
    return row >= 0 && row < RowCount ? Frame97::FieldName(Frame97::Field(row)).toString()
                                      : QString();
}

// A linear search comparing field names while ignoring letter case; gives -1 when none matches.
int TfrPaket::rowOfKey(QStringView key) const
{
    for (int row = 0; row < RowCount; ++row) {
        if (Frame97::FieldName(Frame97::Field(row)).compare(key, Qt::CaseInsensitive) == 0)
            return row;
    }
    return -1;
}

QString TfrPaket::rowText(int row) const
{
    const QTableWidgetItem *item = vle->item(row, ValueColumn);
    // A row without an item reads as empty, the same as an empty cell.
    return item ? item->text() : QString();
}

void TfrPaket::setRowText(int row, const QString &text)
{
    // Writes even into a read-only row, since the flag only stops the user's editing; a row
    // without an item is silently skipped.
    if (QTableWidgetItem *item = vle->item(row, ValueColumn))
        item->setText(text);
}

bool TfrPaket::isRowReadOnly(int row) const
{
    // m_readOnly mirrors ItemIsEditable; a row out of range counts as editable.
    return row >= 0 && row < RowCount && m_readOnly[row];
}

void TfrPaket::setRowReadOnly(int row, bool readOnly)
{
    // No range check: row must be below RowCount and have a value item.
    m_readOnly[row] = readOnly;
    QTableWidgetItem *item = vle->item(row, ValueColumn);
    Qt::ItemFlags flags = item->flags();
    flags.setFlag(Qt::ItemIsEditable, !readOnly);
    item->setFlags(flags);
}

QByteArray TfrPaket::rowBytes(int row) const
{
    return TextToBytes(rowText(row));
}

bool TfrPaket::isRowValid(int row) const
{
    const QString value = rowText(row);
    // Empty text is valid and adds no bytes; any other text must yield at least one byte, so text
    // that parses to nothing is invalid.
    return value.isEmpty() || !TextToBytes(value).isEmpty();
}

QByteArray TfrPaket::RowBytes(QStringView key) const
{
    const int row = rowOfKey(key);
    return row < 0 ? QByteArray() : rowBytes(row);
}

QByteArray TfrPaket::GetPacket() const
{
    QByteArray packet;
    // A row that yields nothing adds nothing, so the packet is just the rows joined.
    for (int row = 0; row < RowCount; ++row)
        packet += rowBytes(row);
    return packet;
}

bool TfrPaket::RowsValid() const
{
    for (int row = 0; row < RowCount; ++row) {
        if (!isRowValid(row))
            return false;
    }
    return true;
}

qsizetype TfrPaket::bytesBeforeSum() const
{
    qsizetype count = 0;
    // Rows PRE up to SDATA, LEN's current text included.
    for (int row = RowPRE; row < RowSUM; ++row)
        count += rowBytes(row).size();
    return count;
}

bool TfrPaket::LenOverflow() const
{
    // 65530 data bytes give LEN 65535; one more would need 65536, which does not fit in 16 bits.
    return rowBytes(RowSDATA).size() > MaxDataBytes;
}

bool TfrPaket::SumOverflow() const
{
    return bytesBeforeSum() > MaxSummedBytes;
}

QString TfrPaket::UpdateLen()
{
    const qsizetype dataBytes = rowBytes(RowSDATA).size();
    // Beyond 16 bits the length would wrap: the row is left as it is and
    // drawn as not matching, with a hint.
    if (dataBytes > MaxDataBytes)
        return QString();
    // ADR, SIG, INST, SUM and CR count one byte each, whatever they hold.
    const int length = int(dataBytes) + 5;
    // 3 data bytes give 8, that is "{00h,08h}"; 300 data bytes give 305 = 1 * 256 + 49, that is
    // "{01h,31h}".
    QString value = QStringLiteral("{") + hexByte(length / 256) + QStringLiteral("h,") +
                    hexByte(length % 256) + QStringLiteral("h}");
    // The value is returned even with the box off, so that cellColours can check a hand-typed LEN
    // against it.
    if (cbLEN->isChecked() && rowText(RowLEN) != value)
        setRowText(RowLEN, value);
    return value;
}

QString TfrPaket::UpdateSum()
{
    // LEN as it stands: wherever both are updated, LEN goes first.
    QByteArray summed;
    // Includes the LEN row as it stands, so its text must already be up to date.
    for (int row = RowPRE; row < RowSUM; ++row)
        summed += rowBytes(row);
    if (summed.size() > MaxSummedBytes)
        return QString();
    // Blank-padded, not zero-padded: 15 gives "{ Fh}".
    const QString digits =
        QString::number(FrameChecksum(summed), 16).toUpper().rightJustified(2, u' ');
    QString value = QStringLiteral("{") + digits + QStringLiteral("h}");
    if (cbSUM->isChecked() && rowText(RowSUM) != value)
        setRowText(RowSUM, value);
    return value;
}

void TfrPaket::RefreshPreview()
{
    // Until every row parses, the preview keeps its last content and LEN and SUM are not
    // recomputed.
    if (!RowsValid())
        return;
    // A refresh that fails leaves the preview as far as it got.
    try {
        UpdateLen();
        UpdateSum();
        const QByteArray packet = GetPacket();
        QString hex;
        // Three characters for each byte: two digits and a blank.
        hex.reserve(packet.size() * 3);
        for (char byte : packet) {
            hex += hexByte(static_cast<quint8>(byte));
            hex += u' ';
        }
        // The whole text is replaced, which drops the old formatting; HighlightRow applies it
        // again.
        mePaket->clear();
        mePaket->setPlainText(hex);
        HighlightRow(vle->currentRow());
    } catch (...) {
    }
}

void TfrPaket::HighlightRow(int row)
{
    qsizetype offset = 0;
    // The offset is the sum of the bytes of all earlier rows.
    for (int before = 0; before < row && before < RowCount; ++before)
        offset += rowBytes(before).size();
    // A row out of range, such as -1 with no current cell, gets only the gray bold.
    const qsizetype count = row >= 0 && row < RowCount ? rowBytes(row).size() : 0;

    QTextCursor cursor(mePaket->document());
    cursor.select(QTextCursor::Document);
    QTextCharFormat all;
    all.setFontWeight(QFont::Bold);
    all.setForeground(previewColour(PreviewGray));
    cursor.mergeCharFormat(all);

    // Each byte takes three characters: two digits and a blank.
    const qsizetype end = mePaket->document()->characterCount() - 1;
    const qsizetype from = qMin(3 * offset, end);
    const qsizetype to = qMin(3 * (offset + count), end);
    // An empty row, or one beyond the end of the text, leaves everything gray.
    if (to <= from)
        return;
    cursor.setPosition(int(from));
    cursor.setPosition(int(to), QTextCursor::KeepAnchor);
    QTextCharFormat current;
    current.setForeground(previewColour(PreviewNavy));
    cursor.mergeCharFormat(current);
}

// The preview lies on the palette's base colour: its gray and navy bytes
// are lightened as far as a dark one needs, and stay as they are on white.
QColor TfrPaket::previewColour(const QColor &colour) const
{
    return WithContrast(colour, mePaket->palette().color(QPalette::Base), ReadableContrast);
}

PaketCellColours TfrPaket::vleDrawCell(int row, int column)
{
    PaketCellColours colours = cellColours(row, column);
    // Black text is lightened here when the chosen background is dark.
    colours.text = ReadableOn(colours.background, colours.text);
    return colours;
}

PaketCellColours TfrPaket::cellColours(int row, int column)
{
    PaketCellColours colours;
    const QColor base = vle->palette().color(QPalette::Base);
    // m_keyColour is invalid after setMainWindowLook, so key cells then take the base colour.
    colours.background = column == KeyColumn && m_keyColour.isValid() ? m_keyColour : base;
    if (isRowReadOnly(row))
        colours.background = ReadOnlyColour;
    colours.text = Qt::black;
    // An invalid row is red in both columns, whether or not it is read-only.
    if (!isRowValid(row)) {
        colours.background = InvalidColour;
        return colours;
    }
    // Both columns of LEN and SUM take the match colours, which replace the read-only colour.
    if (row == RowLEN || row == RowSUM) {
        // Drawing recomputes: while the box is checked this writes the row.
        const QString computed = row == RowLEN ? UpdateLen() : UpdateSum();
        // Bytes are compared, not text, so a hand-typed value in another notation matches when it
        // yields the same bytes; an empty computed value, as on overflow, never matches.
        const bool matches = !computed.isEmpty() && rowBytes(row) == TextToBytes(computed);
        colours.background = matches ? MatchColour : InvalidColour;
        return colours;
    }
    // Only the current value cell of a valid row other than LEN and SUM is drawn as selected.
    if (column == ValueColumn && vle->currentRow() == row && vle->currentColumn() == ValueColumn) {
        colours.text = Qt::white;
        colours.background = vle->palette().color(QPalette::Highlight);
    }
    return colours;
}

QString TfrPaket::RowHint(int row) const
{
    // Given whatever the boxes' state, whereas PacketFault only objects while the box is checked.
    if (row == RowLEN && LenOverflow())
        return lenOverflowHint();
    if (row == RowSUM && SumOverflow())
        return sumOverflowHint();
    return QString();
}

QString TfrPaket::PacketFault() const
{
    QStringList faults;
    if (cbLEN->isChecked() && LenOverflow())
        faults << lenOverflowHint();
    if (cbSUM->isChecked() && SumOverflow())
        faults << sumOverflowHint();
    // One fault per line; with no faults the result is empty.
    return faults.join(u'\n');
}

bool TfrPaket::vleSelectCell(int column, int row)
{
    // Only value cells of rows the user may edit can become current.
    const bool allowed = column == ValueColumn && !isRowReadOnly(row);
    // Refreshes on every attempt, even a refused one.
    RefreshPreview();
    if (allowed)
        HighlightRow(row);
    return allowed;
}

void TfrPaket::vleKeyDown()
{
    RefreshPreview();
    // bPktSendClick refreshes once more through TakePacket before sending.
    bPktSendClick();
}

void TfrPaket::vleGetEditText()
{
    // Repaints the grid so that its cells are redrawn when an editor opens.
    vle->viewport()->update();
}

void TfrPaket::bPktSendClick()
{
    if (const std::optional<QByteArray> packet = TakePacket(Messages::ExceptionPacketTooLong, this))
        emit sendRequested(*packet);
}

std::optional<QByteArray> TfrPaket::TakePacket(const MessageKey &refusal, QWidget *parent)
{
    RefreshPreview();
    // Only a checked box can refuse: with auto off, LEN and SUM go out as typed, even when they do
    // not match.
    if (const QString fault = PacketFault(); !fault.isEmpty()) {
        // Every "%s" in the refusal becomes the list of faults.
        ShowWarning(parent, GetText(refusal).replace(QStringLiteral("%s"), fault));
        return std::nullopt;
    }
    return GetPacket();
}

void TfrPaket::cbLENClick()
{
    // Run before the row turns read-only, so it already holds the computed text; on overflow it is
    // left as it was.
    UpdateLen();
    // The current cell leaves LEN before it becomes read-only, moving to ADR; cbSUMClick likewise
    // moves from SUM to SDATA.
    if (cbLEN->isChecked() && vle->currentRow() == RowLEN)
        vle->setCurrentCell(RowADR, ValueColumn);
    setRowReadOnly(RowLEN, cbLEN->isChecked());
    vle->viewport()->update();
}

void TfrPaket::cbSUMClick()
{
    UpdateSum();
    if (cbSUM->isChecked() && vle->currentRow() == RowSUM)
        vle->setCurrentCell(RowSDATA, ValueColumn);
    setRowReadOnly(RowSUM, cbSUM->isChecked());
    vle->viewport()->update();
}

void TfrPaket::mePaketMouseDown()
{
    // Copies the whole preview, trailing blank included; the preview's own context menu is off.
    QGuiApplication::clipboard()->setText(mePaket->toPlainText());
}

void TfrPaket::pMainResize()
{
    vle->viewport()->update();
    mePaket->viewport()->update();
}

void TfrPaket::setSaveAction(QAction *action)
{
    // Drops the old bindings, so a previous action neither drives the button nor is triggered by
    // it any more.
    for (const QMetaObject::Connection &connection : std::as_const(m_saveConnections))
        disconnect(connection);
    m_saveConnections.clear();
    if (!action)
        return;
    const auto follow = [this, action] {
        bPktSave->setText(action->text());
        bPktSave->setToolTip(action->toolTip());
        bPktSave->setEnabled(action->isEnabled());
    };
    // Applied once now, then again on each change of the action.
    follow();
    m_saveConnections << connect(action, &QAction::changed, this, follow);
    // With the action as context, this binding ends when the action is destroyed.
    m_saveConnections << connect(bPktSave, &QPushButton::clicked, action, &QAction::trigger);
}

bool TfrPaket::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (watched == vle) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                vleKeyDown();
                // Consumed, so the grid does not also act on Enter.
                return true;
            }
        }
        break;
    case QEvent::MouseButtonPress:
        if (watched == mePaket->viewport() &&
            static_cast<QMouseEvent *>(event)->button() == Qt::RightButton)
            mePaketMouseDown();
        else if (watched == vle->viewport())
            m_pressedOnCurrent =
                vle->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint()) ==
                vle->currentIndex();
        break;
    case QEvent::MouseButtonRelease:
        // A click on the cell that was already current starts editing it.
        if (watched == vle->viewport() && m_pressedOnCurrent &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_pressedOnCurrent = false;
            const QModelIndex index =
                vle->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
            // Opens an editor only when the release lands on the same current cell and no widget
            // already sits on it.
            if (index.isValid() && index == vle->currentIndex() && !vle->indexWidget(index))
                vle->edit(index);
        }
        break;
    case QEvent::Resize:
        if (watched == pMain)
            pMainResize();
        break;
    default:
        break;
    }
    // Handling continues, so the watched widgets still receive their events.
    return QFrame::eventFilter(watched, event);
}

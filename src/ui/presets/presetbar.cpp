/*
 * Shows the groups of a TPresetModel as tabs. Each group caption gets one sheet holding a row of
 * buttons, one per preset, and clicking a button emits sendRequested with the preset's hex data
 * decoded. Each button's "tag" property is an index into PresetIds, which LoadPresets rebuilds. A
 * sheet's buttons are queued and made only when the sheet is first shown or when its buttons are
 * needed. The pop-up menu acts on the control last pressed. Edits the bar makes itself run inside
 * OwnChange, so the model's signals do not trigger a full rebuild, while any other model change
 * reloads everything. Repeated sending keeps one Repeat entry per preset, holding a TRepeatSender
 * and cached bytes, and the button looks pressed while the repeat runs.
 */
#include "presetbar.h"

#include "core/apperror.h"
#include "core/byteformat.h"
#include "core/configfile.h"
#include "core/repeatsender.h"
#include "presetpage.h"
#include "presetsetings.h"
#include "presettabs.h"
#include "savepacket.h"
#include "ui/common/messagebox.h"
#include "ui/common/namedobject.h"
#include "ui/lang/messagekeys.h"
#include "ui/packet/framepaket.h"
#include "ui/packet/presetcopy.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// ButtonGap is the gap in pixels between buttons, and ButtonPadding is added to a caption's text
// width.
constexpr int ButtonGap = 5;
constexpr int ButtonPadding = 10;
// Buttons carry their PresetIds index under "tag", and sheets carry their group caption under
// "caption".
constexpr const char *TagProperty = "tag";
constexpr const char *CaptionProperty = "caption";

// Buttons and tabs would take "&" for a mnemonic; a caption is the user's text.
QString displayed(QString caption)
{
    // For example, "A&B" becomes "A&&B", which is shown as A&B.
    return caption.replace(u'&', u"&&"_s);
}

QString sheetCaption(const QWidget *sheet)
{
    return sheet->property(CaptionProperty).toString();
}

// The entry of `repeats` that repeats the preset, or null; for a const or a
// changeable list alike.
template <typename Repeats>
auto *findRepeat(Repeats &repeats, TPresetModel::Id preset)
{
    // One template serves the const repeaterOf and the non-const repeatOf, and it returns a
    // pointer of matching constness.
    const auto found = std::find_if(repeats.begin(), repeats.end(),
                                    [&preset](const auto &each) { return each.preset == preset; });
    return found == repeats.end() ? nullptr : std::addressof(*found);
}

// Tabs added or removed meanwhile are laid out once, at the end.
class BuildingTabs
{
public:
    // endBuilding runs on every exit from the scope, including an exception.
    explicit BuildingTabs(TPresetTabs *tabs) : m_tabs(tabs) { m_tabs->beginBuilding(); }
    ~BuildingTabs() { m_tabs->endBuilding(); }
    BuildingTabs(const BuildingTabs &) = delete;
    BuildingTabs &operator=(const BuildingTabs &) = delete;

private:
    TPresetTabs *m_tabs;
};

// The bar's own change of the model, which the bar shapes itself for.
class OwnChange
{
public:
    // OwnChange increments the depth for its lifetime, so nested own changes count up.
    // followChange skips the reload while the depth is above zero.
    explicit OwnChange(int &depth) : m_depth(depth) { ++m_depth; }
    ~OwnChange() { --m_depth; }
    OwnChange(const OwnChange &) = delete;
    OwnChange &operator=(const OwnChange &) = delete;

private:
    int &m_depth;
};

} // namespace

// The menu and the actions are built before followModel because the model handlers use
// aUndoRemoval.
TPresetBar::TPresetBar(ConfigFile &config, TPresetTabs *pageControl, TfrPaket *editor,
                       QWidget *window)
    : QObject(window), m_window(window), m_config(config), PageControl1(pageControl),
      frPaket1(editor), m_model(new TPresetModel(config, this))
{
    setObjectName(u"presetBar"_s);
    buildPopupMenu();
    buildActions();
    followModel();
}

TPresetBar::~TPresetBar() = default;

void TPresetBar::buildPopupMenu()
{
    PopupMenu1 = named(new QMenu(m_window), "PopupMenu1");
    miSend = named(PopupMenu1->addAction(u"Poslat"_s), "miSend");
    PopupMenu1->setDefaultAction(miSend);
    connect(miSend, &QAction::triggered, this, &TPresetBar::miSendClick);
    miFrameCopy = named(PopupMenu1->addAction(u"Kopirovat do tabulky"_s), "miFrameCopy");
    connect(miFrameCopy, &QAction::triggered, this, &TPresetBar::miFrameCopyClick);
    miRepeat = named(PopupMenu1->addAction(u"Posílat opakovaně…"_s), "miRepeat");
    connect(miRepeat, &QAction::triggered, this, &TPresetBar::miRepeatClick);
    miEdit = named(PopupMenu1->addAction(u"Upravit…"_s), "miEdit");
    connect(miEdit, &QAction::triggered, this, &TPresetBar::miEditClick);
    miStoreFromEditor = named(PopupMenu1->addAction(u"Uložit z editoru"_s), "miStoreFromEditor");
    connect(miStoreFromEditor, &QAction::triggered, this, &TPresetBar::miStoreFromEditorClick);
    named(PopupMenu1->addSeparator(), "N4");
    QAction *miRemove = named(PopupMenu1->addAction(u"Odstranit"_s), "miRemove");
    connect(miRemove, &QAction::triggered, this, &TPresetBar::miRemoveClick);
    QAction *miConfigSheets = named(PopupMenu1->addAction(u"Konfigurovat"_s), "miConfigSheets");
    connect(miConfigSheets, &QAction::triggered, this, &TPresetBar::aPresetSettingsExecute);
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TPresetBar::PopupMenu1Popup);
}

void TPresetBar::buildActions()
{
    aPresetSettings = named(new QAction(u"Předvoleb"_s, m_window), "aPresetSettings");
    aPresetSettings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(aPresetSettings, &QAction::triggered, this, &TPresetBar::aPresetSettingsExecute);

    aSetPreset = named(new QAction(u"Do předvolby"_s, m_window), "aSetPreset");
    aSetPreset->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(aSetPreset, &QAction::triggered, this, &TPresetBar::aSetPresetExecute);

    aUndoRemoval = named(new QAction(u"Vrátit odstranění"_s, m_window), "aUndoRemoval");
    aUndoRemoval->setShortcut(QKeySequence::Undo);
    aUndoRemoval->setEnabled(false);
    connect(aUndoRemoval, &QAction::triggered, this, &TPresetBar::undoRemoval);
}

void TPresetBar::followModel()
{
    using Model = TPresetModel;
    // Each of these signals rebuilds the tabs unless the change is the bar's own.
    for (const auto changed : {&Model::groupAdded, &Model::presetAdded, &Model::groupMoved,
                               &Model::presetMoved, &Model::groupChanged, &Model::presetChanged})
        connect(m_model, changed, this, &TPresetBar::followChange);
    // presetChanged also refreshes the cached bytes of a running repeat.
    connect(m_model, &Model::presetChanged, this, &TPresetBar::takeNewData);
    connect(m_model, &Model::groupRemoved, this, &TPresetBar::followRemoval);
    connect(m_model, &Model::presetRemoved, this, &TPresetBar::followRemoval);
    // After a reset, repeats of presets that are gone stop, and undo is turned off.
    connect(m_model, &Model::modelReset, this, [this] {
        stopRepeatingRemoved();
        aUndoRemoval->setEnabled(false);
        followChange();
    });
}

void TPresetBar::followChange()
{
    if (m_ownChanges == 0)
        LoadPresets();
}

void TPresetBar::followRemoval()
{
    // The repeat is stopped and undo is enabled even when the removal is the bar's own change.
    // Only the rebuild in followChange is skipped in that case.
    stopRepeatingRemoved();
    aUndoRemoval->setEnabled(true);
    emit removed();
    followChange();
}

void TPresetBar::setPresetsNode(const pugi::xml_node &presets)
{
    // Any change signal the model emits during the load reaches followChange with m_ownChanges
    // above zero, so it does not call LoadPresets.
    const OwnChange own(m_ownChanges);
    m_model->load(presets);
}

void TPresetBar::LoadPresets()
{
    // All tags are reissued from zero, and the old buttons go with their deleted pages.
    PresetIds.clear();
    m_clickedControl = nullptr;
    const BuildingTabs building(PageControl1);
    // Tabs are removed from last to first so the remaining indices do not shift.
    for (int index = PageControl1->count() - 1; index >= 0; --index) {
        QWidget *page = PageControl1->widget(index);
        PageControl1->removeTab(index);
        delete page;
    }
    m_sheetsByCaption.clear();
    m_pendingButtons.clear();
    // Groups that share a caption share one tab through GetPresetSheet. Buttons are only queued
    // here and are made when their sheet is shown.
    for (const Id group : m_model->groups()) {
        for (const Id preset : m_model->presets(group))
            queuePresetButton(preset);
    }
    PageControl1->setEnabled(true);
}

QWidget *TPresetBar::GetPresetSheet(const QString &caption)
{
    // Tabs have distinct captions, as this is the only place that adds them.
    if (QWidget *existing = m_sheetsByCaption.value(caption))
        return existing;
    auto *page = new TPresetPage(PageControl1);
    // Tab goes to the preset buttons, not to the page that holds them.
    page->setFocusPolicy(Qt::NoFocus);
    // The page's sheet is the widget that holds the buttons. It is watched so that Show and mouse
    // presses reach eventFilter.
    QWidget *newSheet = page->sheet();
    newSheet->setProperty(CaptionProperty, caption);
    watch(newSheet);
    PageControl1->addTab(page, displayed(caption));
    m_sheetsByCaption.insert(caption, newSheet);
    return newSheet;
}

QPushButton *TPresetBar::AddPresetButton(Id preset)
{
    if (!m_model->isPreset(preset))
        return nullptr;
    // Queued buttons of the sheet are made first, so the new button lands after them in the row.
    QWidget *target = GetPresetSheet(m_model->caption(m_model->groupOf(preset)));
    createPendingButtons(target);
    PresetIds.push_back(preset);
    // The tag is the new index. For example, with 7 ids present, the push makes the size 8 and the
    // tag is 7.
    return createButton(target, int(PresetIds.size()) - 1);
}

void TPresetBar::queuePresetButton(Id preset)
{
    QWidget *target = GetPresetSheet(m_model->caption(m_model->groupOf(preset)));
    PresetIds.push_back(preset);
    // The button waits under its sheet until the sheet is shown or its buttons are asked for.
    m_pendingButtons[target].push_back(int(PresetIds.size()) - 1);
}

void TPresetBar::createPendingButtons(QWidget *target)
{
    // Taken out before the buttons are made, so that the page queues
    // nothing twice whatever they do.
    const std::vector<int> tags = m_pendingButtons.take(target);
    for (const int tag : tags)
        createButton(target, tag);
}

QPushButton *TPresetBar::createButton(QWidget *target, int tag)
{
    // In this layout, row width 0 gives left = 0 and row width 80 gives left = 85. The button is
    // the caption's advance plus 10 wide, and the row then ends at left + width.
    const Id preset = PresetIds[std::size_t(tag)];
    const QString caption = m_model->caption(preset);
    TPresetPage *page = TPresetPage::of(target);
    // The row ends at the right edge of the last button.
    const int left = page->rowWidth() > 0 ? page->rowWidth() + ButtonGap : 0;
    auto *button = new QPushButton(displayed(caption), target);
    button->setProperty(TagProperty, tag);
    watch(button);
    connect(button, &QPushButton::clicked, this, [this, button] { PresetButtonClick(button); });
    // The caption is measured with the window's font.
    const int width = m_window->fontMetrics().horizontalAdvance(caption) + ButtonPadding;
    button->setGeometry(left, 0, width, TPresetPage::ButtonHeight);
    page->setRowWidth(left + width);
    button->show();
    // After a rebuild, a preset whose repeat is still running gets its button shown as pressed
    // again.
    if (repeaterOf(preset))
        showRepeating(button, true);
    return button;
}

void TPresetBar::ArrangePresetButtons(QWidget *target)
{
    if (!target)
        return;
    // This closes gaps left by a removal. Each button moves to the right of the previous one and
    // keeps its y. An empty sheet gets row width qMax(0, −5) = 0.
    int left = 0;
    for (QPushButton *button : buttons(target)) {
        button->move(left, button->y());
        left = button->x() + button->width() + ButtonGap;
    }
    if (TPresetPage *page = TPresetPage::of(target))
        page->setRowWidth(qMax(0, left - ButtonGap));
}

void TPresetBar::watch(QWidget *control)
{
    // The filter sees Show, FocusIn and mouse presses. The context menu comes through
    // customContextMenuRequested.
    control->installEventFilter(this);
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu key opens the pop-up on the focused control, which need not
    // be the one a mouse button was last pressed on.
    connect(control, &QWidget::customContextMenuRequested, this,
            [this, control](const QPoint &pos) {
                PresetMouseDown(control);
                PopupMenu1->popup(control->mapToGlobal(pos));
            });
}

bool TPresetBar::eventFilter(QObject *watched, QEvent *event)
{
    // A sheet makes its buttons when it is first shown.
    if (event->type() == QEvent::Show)
        createPendingButtons(static_cast<QWidget *>(watched));
    // A button reached with Tab comes into view.
    if (event->type() == QEvent::FocusIn) {
        if (auto *button = qobject_cast<QPushButton *>(watched))
            TPresetPage::of(button)->ensureVisible(button);
    }
    if (event->type() == QEvent::MouseButtonPress) {
        auto *control = static_cast<QWidget *>(watched);
        // A press a button ignores (any but the left one) reaches its sheet
        // as well; the button keeps it.
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        if (!qobject_cast<QPushButton *>(control) &&
            qobject_cast<QPushButton *>(control->childAt(at)))
            return false;
        PresetMouseDown(control);
    }
    // Events are never consumed here. They go on to the base filter.
    return QObject::eventFilter(watched, event);
}

void TPresetBar::PresetMouseDown(QWidget *control)
{
    m_clickedControl = control;
}

QPushButton *TPresetBar::clickedButton() const
{
    return qobject_cast<QPushButton *>(m_clickedControl.data());
}

void TPresetBar::PopupMenu1Popup()
{
    // On a sheet only Odstranit and Konfigurovat stay visible. The other items need a preset.
    const bool onButton = clickedButton() != nullptr;
    for (QAction *item : {miSend, miFrameCopy, miRepeat, miEdit, miStoreFromEditor})
        item->setVisible(onButton);
}

void TPresetBar::PresetButtonClick(QPushButton *button)
{
    // Clicking a repeating button stops the repeat instead of sending once.
    if (isRepeating(button)) {
        stopRepeating(button);
        return;
    }
    // presetOf gives NoId for a removed preset, so nothing is sent.
    if (const Id preset = presetOf(button)) {
        if (const std::optional<QByteArray> bytes = presetBytes(preset))
            emit sendRequested(*bytes);
    }
}

std::optional<QByteArray> TPresetBar::presetBytes(Id preset, TRepeatSender *repeating)
{
    try {
        // HexToBytes throws ConversionError on bad data. A running repeat of the preset is then
        // stopped rather than going on with its old bytes, and the error names the config file,
        // the preset and its data field.
        return HexToBytes(m_model->data(preset));
    } catch (const ConversionError &error) {
        if (repeating)
            repeating->stop();
        const QString where = QStringLiteral("preset \"%1\"").arg(m_model->caption(preset));
        ShowError(m_window, error.at(ConfigFilePath(), where, QStringLiteral("data")).message());
        return std::nullopt;
    }
}

void TPresetBar::miSendClick()
{
    // click() goes through PresetButtonClick, so on a repeating button this item stops the repeat.
    if (QPushButton *button = clickedButton())
        button->click();
}

void TPresetBar::miFrameCopyClick()
{
    const Id preset = presetOf(clickedButton());
    if (!preset)
        return;
    RunReportingErrors(m_window,
                       [this, preset] { LoadPresetIntoEditor(*frPaket1, m_model->data(preset)); });
}

void TPresetBar::miRepeatClick()
{
    QPushButton *button = clickedButton();
    if (!presetOf(button))
        return;
    // If the button is deleted while Ask runs, the QPointer reads null and nothing starts.
    const QPointer<QPushButton> target = button;
    const std::optional<RepeatSettings> settings = TfRepeatSend::Ask(m_window, m_lastRepeat);
    if (!settings || !target)
        return;
    // The chosen settings become the defaults next time.
    m_lastRepeat = *settings;
    startRepeating(target, *settings);
}

void TPresetBar::miEditClick()
{
    editPreset(presetOf(clickedButton()), m_window);
}

void TPresetBar::miStoreFromEditorClick()
{
    const Id preset = presetOf(clickedButton());
    if (!preset)
        return;
    const std::optional<QByteArray> packet =
        frPaket1->TakePacket(Messages::ExceptionPresetNotSaved, m_window);
    if (!packet)
        return;
    // Only the data is replaced. The caption and group stay as they were.
    applyPresetEdit(preset, {m_model->caption(preset), m_model->caption(m_model->groupOf(preset)),
                             BytesToHex(*packet)});
}

void TPresetBar::startRepeating(QPushButton *button, const RepeatSettings &settings)
{
    const Id preset = presetOf(button);
    if (!preset)
        return;
    // A preset has at most one entry. Starting again reuses it with fresh bytes and the new
    // settings.
    Repeat *repeat = repeatOf(preset);
    // The data is read once here, not at every firing.
    std::optional<QByteArray> bytes = presetBytes(preset, repeat ? repeat->sender : nullptr);
    if (!bytes)
        return;
    if (!repeat) {
        auto *sender = new TRepeatSender(this);
        // stopped leads to forgetRepeater, which removes the entry and releases the sender.
        repeat = &m_repeats.emplace_back(Repeat{preset, sender, {}});
        connect(sender, &TRepeatSender::fired, this,
                [this, preset, sender] { sendRepeated(preset, sender); });
        connect(sender, &TRepeatSender::stopped, this, [this, sender] { forgetRepeater(sender); });
    }
    repeat->bytes = std::move(*bytes);
    showRepeating(button, true);
    repeat->sender->start(settings.period, settings.count);
}

void TPresetBar::sendRepeated(Id preset, TRepeatSender *sender)
{
    const Repeat *repeat = repeatOf(preset);
    // Removed meanwhile: nothing more to send.
    if (!repeat || !m_model->isPreset(preset)) {
        sender->stop();
        return;
    }
    // A copy: a receiver may stop the repeating, which forgets the entry.
    const QByteArray bytes = repeat->bytes;
    emit sendRequested(bytes);
}

void TPresetBar::stopRepeating(QPushButton *button)
{
    if (TRepeatSender *sender = repeaterOf(presetOf(button)))
        sender->stop();
}

void TPresetBar::stopAllRepeating()
{
    // stop may lead to forgetRepeater erasing from m_repeats, so the loop runs over a copy of the
    // senders.
    std::vector<TRepeatSender *> senders;
    for (const Repeat &repeat : m_repeats)
        senders.push_back(repeat.sender);
    for (TRepeatSender *sender : senders)
        sender->stop();
}

void TPresetBar::stopRepeatingRemoved()
{
    // As in stopAllRepeating, the senders are gathered first because stopping may erase entries.
    std::vector<TRepeatSender *> senders;
    for (const Repeat &repeat : m_repeats) {
        if (!m_model->isPreset(repeat.preset))
            senders.push_back(repeat.sender);
    }
    for (TRepeatSender *sender : senders)
        sender->stop();
}

void TPresetBar::takeNewData(Id preset)
{
    // New data replaces the cached bytes. Invalid data stops the repeat through presetBytes.
    if (Repeat *repeat = repeatOf(preset)) {
        if (std::optional<QByteArray> bytes = presetBytes(preset, repeat->sender))
            repeat->bytes = std::move(*bytes);
    }
}

bool TPresetBar::isRepeating(const QWidget *button) const
{
    const Id preset = presetOf(button);
    return preset && repeaterOf(preset);
}

TRepeatSender *TPresetBar::repeaterOf(Id preset) const
{
    const Repeat *repeat = findRepeat(m_repeats, preset);
    return repeat ? repeat->sender : nullptr;
}

TPresetBar::Repeat *TPresetBar::repeatOf(Id preset)
{
    return findRepeat(m_repeats, preset);
}

void TPresetBar::forgetRepeater(TRepeatSender *sender)
{
    const auto repeat =
        std::find_if(m_repeats.begin(), m_repeats.end(),
                     [sender](const Repeat &each) { return each.sender == sender; });
    if (repeat == m_repeats.end())
        return;
    // buttonOf gives null when the button was never made or is gone, and showRepeating ignores
    // null.
    showRepeating(buttonOf(repeat->preset), false);
    m_repeats.erase(repeat);
    // deleteLater is used because this runs from the sender's own stopped signal.
    sender->deleteLater();
}

// A repeating button looks pressed.
void TPresetBar::showRepeating(QPushButton *button, bool repeating)
{
    if (!button)
        return;
    // The button is checkable only while repeating, so an ordinary click never toggles it.
    button->setCheckable(repeating);
    button->setChecked(repeating);
}

QPushButton *TPresetBar::buttonOf(Id preset) const
{
    // All tabs are searched, but only buttons that have already been made can be found.
    for (QPushButton *button : PageControl1->findChildren<QPushButton *>()) {
        if (taggedPreset(button) == preset)
            return button;
    }
    return nullptr;
}

void TPresetBar::editPreset(Id preset, QWidget *parent)
{
    if (!m_model->isPreset(preset))
        return;
    TfPresetEdit dialog(frPaket1, parent);
    dialog.setPreset({m_model->caption(preset), m_model->caption(m_model->groupOf(preset)),
                      m_model->data(preset)},
                     groupCaptions());
    if (dialog.exec() == QDialog::Accepted)
        applyPresetEdit(preset, dialog.preset());
}

bool TPresetBar::applyPresetEdit(Id preset, const PresetEdit &edit)
{
    {
        // Signals emitted during setPreset are ignored. If setPreset fails, nothing is rebuilt or
        // saved.
        const OwnChange own(m_ownChanges);
        if (!m_model->setPreset(preset, edit.caption, edit.group, edit.hexData))
            return false;
    }
    presetsEdited();
    return true;
}

void TPresetBar::renameGroup(Id group, const QString &caption)
{
    {
        const OwnChange own(m_ownChanges);
        if (!m_model->renameGroup(group, caption))
            return;
    }
    presetsEdited();
}

void TPresetBar::presetsEdited()
{
    // The tab in front stays in front.
    const int current = PageControl1->currentIndex();
    LoadPresets();
    PageControl1->setCurrentIndex(qMin(current, PageControl1->count() - 1));
    saveConfig();
}

QStringList TPresetBar::groupCaptions() const
{
    QStringList groups;
    // Captions are taken from the tabs, so groups that share a caption appear once.
    for (int index = 0; index < sheetCount(); ++index)
        groups << sheetCaption(sheet(index));
    return groups;
}

bool TPresetBar::undoRemoval()
{
    bool restored = false;
    {
        const OwnChange own(m_ownChanges);
        // Undo stays enabled only while the model can undo more, and the tabs are rebuilt only
        // when something came back.
        restored = m_model->undoRemoval();
    }
    aUndoRemoval->setEnabled(m_model->canUndo());
    if (restored)
        presetsEdited();
    return restored;
}

void TPresetBar::miRemoveClick()
{
    // On a button this removes the preset, and on a sheet it removes the group. If nothing was
    // pressed, nothing happens.
    if (QPushButton *button = clickedButton())
        removePreset(button);
    else if (m_clickedControl)
        removeGroup(m_clickedControl);
}

void TPresetBar::removePreset(QPushButton *button)
{
    QWidget *target = button->parentWidget();
    {
        const OwnChange own(m_ownChanges);
        // The button is deleted and the row closed up here instead of rebuilding. Its PresetIds
        // entry stays, and presetOf rejects it from now on.
        m_model->remove(presetOf(button));
    }
    delete button;
    m_clickedControl = nullptr;
    saveConfig();
    ArrangePresetButtons(target);
}

void TPresetBar::removeGroup(QWidget *target)
{
    const int index = tabOf(target);
    // A sheet that is not among the tabs gives −1 and nothing happens.
    if (index < 0)
        return;
    // Only the first group of the caption goes; others that shared the tab
    // stay in the file and come back at the next rebuild.
    {
        const OwnChange own(m_ownChanges);
        m_model->remove(m_model->findGroup(sheetCaption(target)));
    }
    QWidget *page = PageControl1->widget(index);
    PageControl1->removeTab(index);
    // Dropping the entries lets a later GetPresetSheet with the same caption make a new tab.
    m_sheetsByCaption.remove(sheetCaption(target));
    m_pendingButtons.remove(target);
    delete page;
    m_clickedControl = nullptr;
    saveConfig();
}

void TPresetBar::saveConfig()
{
    try {
        // A failed save is shown to the user, not thrown.
        m_config.save();
    } catch (const AppError &error) {
        ShowError(m_window, error.message());
    }
}

void TPresetBar::aSetPresetExecute()
{
    // A packet whose automatic LEN or SUM cannot be computed would be stored
    // with a stale one.
    const std::optional<QByteArray> packet =
        frPaket1->TakePacket(Messages::ExceptionPresetNotSaved, m_window);
    if (!packet)
        return;
    TfSavePacket dialog(m_window);
    dialog.setName(GetText(Messages::Preset));
    dialog.setGroups(groupCaptions());
    if (dialog.exec() == QDialog::Accepted) {
        Id preset = TPresetModel::NoId;
        {
            const OwnChange own(m_ownChanges);
            // If appendPreset returns an id that is not a preset, AddPresetButton gives null and
            // no button appears.
            preset = m_model->appendPreset(dialog.group(), dialog.name(), BytesToHex(*packet));
        }
        // A new button at the far right of a long row is shown.
        if (QPushButton *button = AddPresetButton(preset))
            TPresetPage::of(button)->ensureVisible(button);
    }
    // The config is saved whether or not the dialog was accepted.
    saveConfig();
}

void TPresetBar::aPresetSettingsExecute()
{
    auto *dialog = new TfPresetSetings(*this, m_window);
    // When ShowPresets returns false the dialog is deleted here. Otherwise it is not deleted here.
    if (!dialog->ShowPresets())
        delete dialog;
}

int TPresetBar::sheetCount() const
{
    return PageControl1->count();
}

QWidget *TPresetBar::sheet(int index) const
{
    const auto *page = qobject_cast<TPresetPage *>(PageControl1->widget(index));
    // A tab that is not a TPresetPage has no sheet.
    return page ? page->sheet() : nullptr;
}

int TPresetBar::tabOf(const QWidget *target) const
{
    for (int index = 0; index < sheetCount(); ++index) {
        if (sheet(index) == target)
            return index;
    }
    return -1;
}

QList<QPushButton *> TPresetBar::buttons(QWidget *target)
{
    if (!target)
        return {};
    // Pending buttons are made first so the list is complete. Only the sheet's direct children are
    // returned.
    createPendingButtons(target);
    return target->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly);
}

TPresetBar::Id TPresetBar::taggedPreset(const QWidget *control) const
{
    const auto *button = qobject_cast<const QPushButton *>(control);
    if (!button)
        return TPresetModel::NoId;
    bool ok = false;
    const int tag = button->property(TagProperty).toInt(&ok);
    // A missing or non-integer tag, or one outside PresetIds, gives NoId.
    return ok && tag >= 0 && std::size_t(tag) < PresetIds.size() ? PresetIds[std::size_t(tag)]
                                                                 : TPresetModel::NoId;
}

TPresetBar::Id TPresetBar::presetOf(const QWidget *control) const
{
    // A removed preset's id no longer resolves: nothing to act on.
    const Id preset = taggedPreset(control);
    return m_model->isPreset(preset) ? preset : TPresetModel::NoId;
}

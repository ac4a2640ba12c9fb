#include "presetbar.h"

#include "core/apperror.h"
#include "core/byteformat.h"
#include "core/configfile.h"
#include "core/presetstore.h"
#include "core/repeatsender.h"
#include "core/xmlattribute.h"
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

constexpr int ButtonGap = 5;
constexpr int ButtonPadding = 10;
constexpr const char *TagProperty = "tag";
constexpr const char *CaptionProperty = "caption";

// Buttons and tabs would take "&" for a mnemonic; a caption is the user's text.
QString displayed(QString caption)
{
    return caption.replace(u'&', u"&&"_s);
}

QString sheetCaption(const QWidget *sheet)
{
    return sheet->property(CaptionProperty).toString();
}

// The entry of `repeats` that repeats the preset, or null; for a const or a
// changeable list alike.
template <typename Repeats>
auto *findRepeat(Repeats &repeats, const pugi::xml_node &preset)
{
    const auto found = std::find_if(repeats.begin(), repeats.end(),
                                    [&preset](const auto &each) { return each.preset == preset; });
    return found == repeats.end() ? nullptr : std::addressof(*found);
}

// Tabs added or removed meanwhile are laid out once, at the end.
class BuildingTabs
{
public:
    explicit BuildingTabs(TPresetTabs *tabs) : m_tabs(tabs) { m_tabs->beginBuilding(); }
    ~BuildingTabs() { m_tabs->endBuilding(); }
    BuildingTabs(const BuildingTabs &) = delete;
    BuildingTabs &operator=(const BuildingTabs &) = delete;

private:
    TPresetTabs *m_tabs;
};

} // namespace

TPresetBar::TPresetBar(ConfigFile &config, TPresetTabs *pageControl, TfrPaket *editor,
                       QWidget *window)
    : QObject(window), m_window(window), m_config(config), PageControl1(pageControl),
      frPaket1(editor)
{
    setObjectName(u"presetBar"_s);
    buildPopupMenu();
    buildActions();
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

void TPresetBar::LoadPresets(pugi::xml_node presets)
{
    if (!presets)
        presets = m_presetsNode;
    if (!presets)
        return;
    PresetNodes.clear();
    m_clickedControl = nullptr;
    const BuildingTabs building(PageControl1);
    for (int index = PageControl1->count() - 1; index >= 0; --index) {
        QWidget *page = PageControl1->widget(index);
        PageControl1->removeTab(index);
        delete page;
    }
    m_sheetsByCaption.clear();
    m_pendingButtons.clear();
    for (const pugi::xml_node group : presets.children()) {
        if (!PresetStore::IsElementOfKind(group, PresetStore::GroupName))
            continue;
        for (const pugi::xml_node preset : group.children()) {
            if (PresetStore::IsElementOfKind(preset, PresetStore::PresetName))
                queuePresetButton(preset);
        }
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
    QWidget *newSheet = page->sheet();
    newSheet->setProperty(CaptionProperty, caption);
    watch(newSheet);
    PageControl1->addTab(page, displayed(caption));
    m_sheetsByCaption.insert(caption, newSheet);
    return newSheet;
}

QPushButton *TPresetBar::AddPresetButton(const pugi::xml_node &preset)
{
    if (!preset)
        return nullptr;
    QWidget *target = GetPresetSheet(PresetStore::Caption(preset.parent()));
    createPendingButtons(target);
    PresetNodes.push_back(preset);
    return createButton(target, int(PresetNodes.size()) - 1);
}

void TPresetBar::queuePresetButton(const pugi::xml_node &preset)
{
    QWidget *target = GetPresetSheet(PresetStore::Caption(preset.parent()));
    PresetNodes.push_back(preset);
    m_pendingButtons[target].push_back(int(PresetNodes.size()) - 1);
}

void TPresetBar::createPendingButtons(QWidget *target)
{
    const auto pending = m_pendingButtons.find(target);
    if (pending == m_pendingButtons.end())
        return;
    const std::vector<int> tags = std::move(pending.value());
    m_pendingButtons.erase(pending);
    for (const int tag : tags)
        createButton(target, tag);
}

QPushButton *TPresetBar::createButton(QWidget *target, int tag)
{
    const QString caption =
        ReadAttribute(PresetNodes[std::size_t(tag)], "caption", QString()).toString();
    TPresetPage *page = TPresetPage::of(target);
    // The row ends at the right edge of the last button.
    const int left = page->rowWidth() > 0 ? page->rowWidth() + ButtonGap : 0;
    auto *button = new QPushButton(displayed(caption), target);
    button->setProperty(TagProperty, tag);
    watch(button);
    connect(button, &QPushButton::clicked, this, [this, button] { PresetButtonClick(button); });
    const int width = m_window->fontMetrics().horizontalAdvance(caption) + ButtonPadding;
    button->setGeometry(left, 0, width, TPresetPage::ButtonHeight);
    page->setRowWidth(left + width);
    button->show();
    if (repeaterOf(PresetNodes[std::size_t(tag)]))
        showRepeating(button, true);
    return button;
}

void TPresetBar::ArrangePresetButtons(QWidget *target)
{
    if (!target)
        return;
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
    const bool onButton = clickedButton() != nullptr;
    for (QAction *item : {miSend, miFrameCopy, miRepeat, miEdit, miStoreFromEditor})
        item->setVisible(onButton);
}

void TPresetBar::PresetButtonClick(QPushButton *button)
{
    if (isRepeating(button)) {
        stopRepeating(button);
        return;
    }
    if (const pugi::xml_node preset = presetOf(button)) {
        if (const std::optional<QByteArray> bytes = presetBytes(preset))
            emit sendRequested(*bytes);
    }
}

std::optional<QByteArray> TPresetBar::presetBytes(const pugi::xml_node &preset,
                                                  TRepeatSender *repeating)
{
    try {
        return HexToBytes(ReadAttribute(preset, "data", QString()).toString());
    } catch (const AppError &error) {
        if (repeating)
            repeating->stop();
        ShowError(m_window, error.message());
        return std::nullopt;
    }
}

void TPresetBar::miSendClick()
{
    if (QPushButton *button = clickedButton())
        button->click();
}

void TPresetBar::miFrameCopyClick()
{
    const pugi::xml_node preset = presetOf(clickedButton());
    if (!preset)
        return;
    RunReportingErrors(m_window, [this, &preset] {
        LoadPresetIntoEditor(*frPaket1, ReadAttribute(preset, "data", QString()).toString());
    });
}

void TPresetBar::miRepeatClick()
{
    QPushButton *button = clickedButton();
    if (!presetOf(button))
        return;
    const QPointer<QPushButton> target = button;
    const std::optional<RepeatSettings> settings = TfRepeatSend::Ask(m_window, m_lastRepeat);
    if (!settings || !target)
        return;
    m_lastRepeat = *settings;
    startRepeating(target, *settings);
}

void TPresetBar::miEditClick()
{
    editPreset(presetOf(clickedButton()), m_window);
}

void TPresetBar::miStoreFromEditorClick()
{
    const pugi::xml_node preset = presetOf(clickedButton());
    if (!preset)
        return;
    const std::optional<QByteArray> packet =
        frPaket1->TakePacket(Messages::ExceptionPresetNotSaved, m_window);
    if (!packet)
        return;
    applyPresetEdit(preset, {PresetStore::Caption(preset), PresetStore::Caption(preset.parent()),
                             BytesToHex(*packet)});
}

void TPresetBar::startRepeating(QPushButton *button, const RepeatSettings &settings)
{
    const pugi::xml_node preset = presetOf(button);
    if (!preset)
        return;
    Repeat *repeat = repeatOf(preset);
    // The data is read once here, not at every firing.
    std::optional<QByteArray> bytes = presetBytes(preset, repeat ? repeat->sender : nullptr);
    if (!bytes)
        return;
    if (!repeat) {
        auto *sender = new TRepeatSender(this);
        repeat = &m_repeats.emplace_back(Repeat{preset, sender, {}});
        connect(sender, &TRepeatSender::fired, this,
                [this, preset, sender] { sendRepeated(preset, sender); });
        connect(sender, &TRepeatSender::stopped, this, [this, sender] { forgetRepeater(sender); });
    }
    repeat->bytes = std::move(*bytes);
    showRepeating(button, true);
    repeat->sender->start(settings.period, settings.count);
}

void TPresetBar::sendRepeated(const pugi::xml_node &preset, TRepeatSender *sender)
{
    const Repeat *repeat = repeatOf(preset);
    // Removed meanwhile: nothing more to send.
    if (!repeat || !PresetStore::Contains(m_config.document(), preset)) {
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
    std::vector<TRepeatSender *> senders;
    for (const Repeat &repeat : m_repeats)
        senders.push_back(repeat.sender);
    for (TRepeatSender *sender : senders)
        sender->stop();
}

void TPresetBar::stopRepeatingWithin(const pugi::xml_node &element)
{
    // Before the nodes go: a repeater must not keep a node that no longer
    // exists (its memory may become another preset's).
    std::vector<TRepeatSender *> senders;
    for (const Repeat &repeat : m_repeats) {
        for (pugi::xml_node node = repeat.preset; node; node = node.parent()) {
            if (node == element) {
                senders.push_back(repeat.sender);
                break;
            }
        }
    }
    for (TRepeatSender *sender : senders)
        sender->stop();
}

bool TPresetBar::isRepeating(const QWidget *button) const
{
    const pugi::xml_node preset = presetOf(button);
    return preset && repeaterOf(preset);
}

TRepeatSender *TPresetBar::repeaterOf(const pugi::xml_node &preset) const
{
    const Repeat *repeat = findRepeat(m_repeats, preset);
    return repeat ? repeat->sender : nullptr;
}

TPresetBar::Repeat *TPresetBar::repeatOf(const pugi::xml_node &preset)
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
    showRepeating(buttonOf(repeat->preset), false);
    m_repeats.erase(repeat);
    sender->deleteLater();
}

// A repeating button looks pressed.
void TPresetBar::showRepeating(QPushButton *button, bool repeating)
{
    if (!button)
        return;
    button->setCheckable(repeating);
    button->setChecked(repeating);
}

QPushButton *TPresetBar::buttonOf(const pugi::xml_node &preset) const
{
    for (QPushButton *button : PageControl1->findChildren<QPushButton *>()) {
        if (button->property(TagProperty).isValid() && presetOf(button) == preset)
            return button;
    }
    return nullptr;
}

void TPresetBar::editPreset(const pugi::xml_node &preset, QWidget *parent)
{
    if (!preset)
        return;
    TfPresetEdit dialog(frPaket1, parent);
    dialog.setPreset({PresetStore::Caption(preset), PresetStore::Caption(preset.parent()),
                      ReadAttribute(preset, "data", QString()).toString()},
                     groupCaptions());
    if (dialog.exec() == QDialog::Accepted)
        applyPresetEdit(preset, dialog.preset());
}

bool TPresetBar::applyPresetEdit(const pugi::xml_node &preset, const PresetEdit &edit)
{
    if (!PresetStore::Contains(m_config.document(), preset))
        return false;
    WriteAttribute(preset, "caption", edit.caption);
    WriteAttribute(preset, "data", edit.hexData);
    // A repeating preset sends its new data from its next firing on.
    if (Repeat *repeat = repeatOf(preset)) {
        if (std::optional<QByteArray> bytes = presetBytes(preset, repeat->sender))
            repeat->bytes = std::move(*bytes);
    }
    PresetStore::MovePresetToGroup(preset.parent().parent(), preset, edit.group);
    presetsEdited();
    return true;
}

void TPresetBar::renameGroup(pugi::xml_node group, const QString &caption)
{
    if (!PresetStore::Contains(m_config.document(), group))
        return;
    WriteAttribute(group, "caption", caption);
    presetsEdited();
}

void TPresetBar::presetsEdited()
{
    // The tab in front stays in front.
    const int current = PageControl1->currentIndex();
    LoadPresets(m_config.child(PresetStore::PresetsName));
    PageControl1->setCurrentIndex(qMin(current, PageControl1->count() - 1));
    saveConfig();
    announceChange(this);
}

QStringList TPresetBar::groupCaptions() const
{
    QStringList groups;
    for (int index = 0; index < sheetCount(); ++index)
        groups << sheetCaption(sheet(index));
    return groups;
}

void TPresetBar::removeUndoably(const pugi::xml_node &element)
{
    stopRepeatingWithin(element);
    if (!m_removals.remove(element))
        return;
    aUndoRemoval->setEnabled(true);
    emit removed();
}

bool TPresetBar::undoRemoval()
{
    const bool restored = bool(m_removals.undo(m_config.document()));
    aUndoRemoval->setEnabled(m_removals.canUndo());
    if (restored)
        presetsEdited();
    return restored;
}

void TPresetBar::miRemoveClick()
{
    if (QPushButton *button = clickedButton())
        removePreset(button);
    else if (m_clickedControl)
        removeGroup(m_clickedControl);
}

void TPresetBar::removePreset(QPushButton *button)
{
    QWidget *target = button->parentWidget();
    removeUndoably(presetOf(button));
    delete button;
    m_clickedControl = nullptr;
    saveConfig();
    ArrangePresetButtons(target);
    announceChange(this);
}

void TPresetBar::removeGroup(QWidget *target)
{
    const int index = tabOf(target);
    if (index < 0)
        return;
    // Only the first group of the caption goes; others that shared the tab
    // stay in the file and come back at the next rebuild.
    pugi::xml_node group =
        PresetStore::FindGroup(m_config.child(PresetStore::PresetsName), sheetCaption(target));
    removeUndoably(group);
    QWidget *page = PageControl1->widget(index);
    PageControl1->removeTab(index);
    m_sheetsByCaption.remove(sheetCaption(target));
    m_pendingButtons.remove(target);
    delete page;
    m_clickedControl = nullptr;
    saveConfig();
    announceChange(this);
}

void TPresetBar::saveConfig()
{
    try {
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
        const pugi::xml_node preset =
            PresetStore::AppendPreset(m_config.child(PresetStore::PresetsName), dialog.group(),
                                      dialog.name(), BytesToHex(*packet));
        // A new button at the far right of a long row is shown.
        if (QPushButton *button = AddPresetButton(preset))
            TPresetPage::of(button)->ensureVisible(button);
        announceChange(this);
    }
    saveConfig();
}

void TPresetBar::aPresetSettingsExecute()
{
    auto *dialog = new TfPresetSetings(*this, m_window);
    if (!dialog->ShowPresets(m_presetsNode))
        delete dialog;
}

void TPresetBar::announceChange(QObject *source)
{
    emit presetsChanged(source);
}

int TPresetBar::sheetCount() const
{
    return PageControl1->count();
}

QWidget *TPresetBar::sheet(int index) const
{
    const auto *page = qobject_cast<TPresetPage *>(PageControl1->widget(index));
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
    createPendingButtons(target);
    return target->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly);
}

pugi::xml_node TPresetBar::presetOf(const QWidget *control) const
{
    const auto *button = qobject_cast<const QPushButton *>(control);
    if (!button)
        return {};
    bool ok = false;
    const int tag = button->property(TagProperty).toInt(&ok);
    if (!ok || tag < 0 || std::size_t(tag) >= PresetNodes.size())
        return {};
    // Removed meanwhile (by a settings dialog, which rebuilds the bar just
    // after): nothing to act on.
    const pugi::xml_node preset = PresetNodes[std::size_t(tag)];
    return PresetStore::Contains(m_config.document(), preset) ? preset : pugi::xml_node();
}

#include "presetbar.h"

#include "core/apperror.h"
#include "core/byteformat.h"
#include "core/configfile.h"
#include "core/presetstore.h"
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
    miSend->setVisible(onButton);
    miFrameCopy->setVisible(onButton);
}

void TPresetBar::PresetButtonClick(QPushButton *button)
{
    const pugi::xml_node preset = presetOf(button);
    if (!preset)
        return;
    RunReportingErrors(m_window, [this, &preset] {
        const QString data = ReadAttribute(preset, "data", QString()).toString();
        emit sendRequested(HexToBytes(data));
    });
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
    pugi::xml_node preset = presetOf(button);
    if (preset)
        preset.parent().remove_child(preset);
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
    if (group)
        group.parent().remove_child(group);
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
    if (const QString fault = frPaket1->PacketFault(); !fault.isEmpty()) {
        ShowMessage(m_window, GetText(Messages::ExceptionPresetNotSaved).replace(u"%s"_s, fault));
        return;
    }
    TfSavePacket dialog(m_window);
    dialog.setName(GetText(Messages::Preset));
    QStringList groups;
    for (int index = 0; index < sheetCount(); ++index)
        groups << sheetCaption(sheet(index));
    dialog.setGroups(groups);
    if (dialog.exec() == QDialog::Accepted) {
        const pugi::xml_node preset =
            PresetStore::AppendPreset(m_config.child(PresetStore::PresetsName), dialog.group(),
                                      dialog.name(), BytesToHex(frPaket1->GetPacket()));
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

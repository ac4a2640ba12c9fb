/*
 * The About window and the link opener it uses. OpenUrl sends each link or file through a
 * replaceable opener held in a function-local static. TfAbout lays out fixed labels on a sunken
 * panel. An event filter on the panel, the window and the three link labels turns mouse moves into
 * highlighting, with one link outlined and the background clearing it. It turns left-button
 * releases into opening the mail address, the web site or the history file. Execute creates each
 * window without a parent; the window deletes itself on close and is centred on its first show.
 */
#include "about.h"

#include "core/appversion.h"
#include "core/programfolder.h"
#include "formposutils.h"
#include "ui/common/messagebox.h"
#include "ui/common/uifonts.h"
#include "ui/lang/language.h"
#include "ui/lang/messagekeys.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

UrlOpener &urlOpener()
{
    // Created on first use and kept for the program's life; every OpenUrl reads it afresh.
    static UrlOpener instance;
    return instance;
}

constexpr QRgb Orange = qRgb(255, 102, 0);
constexpr QRgb Green = qRgb(0, 128, 0);
constexpr QRgb Navy = qRgb(0, 0, 128);

QLabel *FixedLabel(QWidget *parent, const char *name, const QString &text, QRect place,
                   const QFont &font)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(place);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(font);
    return label;
}

void SetTextColour(QWidget *widget, QRgb colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

} // namespace

void SetUrlOpener(UrlOpener opener)
{
    urlOpener() = std::move(opener);
}

bool OpenUrl(const QUrl &url)
{
    // An empty function counts as no opener, so the desktop handler is used.
    if (urlOpener())
        return urlOpener()(url);
    return QDesktopServices::openUrl(url);
}

TfAbout::TfAbout(QWidget *parent)
    : QWidget(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    FormCreate();
}

TfAbout::~TfAbout() = default;

TfAbout *TfAbout::Execute(const QString &caption)
{
    // No parent: the window stands beside the caller's and is freed by the WA_DeleteOnClose set in
    // FormCreate.
    auto *about = new TfAbout();
    about->setWindowTitle(caption);
    about->show();
    RunReportingErrors(about, [about] { Language().TranslateForm(about); });
    return about;
}

QString TfAbout::MakerName()
{
    return u"Tarvel"_s;
}

QString TfAbout::MakerMail()
{
    return u"info@tarvel.example.com"_s;
}

QString TfAbout::MakerWeb()
{
    return u"https://www.tarvel.example.com/"_s;
}

QString TfAbout::GetFileVersion()
{
    return GetAppVersion();
}

QString TfAbout::LicenceNotice()
{
    return u"Copyright (c) 2026 The Tarvel Terminal developers\nMIT License"_s;
}

QString TfAbout::HistoryPageFileName()
{
    const QFileInfo program(QCoreApplication::applicationFilePath());
    // completeBaseName drops only the last suffix, so a program file term.exe gives term.prj.xml.
    // The name is appended to ProgramFolder() as it stands, with no separator added.
    return ProgramFolder() + program.completeBaseName() + u".prj.xml"_s;
}

QString TfAbout::HistoryTextFileName()
{
    return ProgramFolder() + u"history.txt"_s;
}

QString TfAbout::HistoryFileToOpen()
{
    // The page wins when both exist. The check is made anew on each call, so files added or
    // removed while the window is open are seen.
    for (const QString &name : {HistoryPageFileName(), HistoryTextFileName()}) {
        if (QFileInfo::exists(name))
            return name;
    }
    return {};
}

void TfAbout::FormCreate()
{
    setObjectName(u"fAbout"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    // Closing this window alone never ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFont(UiFont::Window());
    // Tracking on the window, the panel and each link makes moves without a pressed button reach
    // the filter.
    setMouseTracking(true);

    pCenter = new QFrame(this);
    pCenter->setObjectName(u"pCenter"_s);
    pCenter->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pCenter->setFixedSize(301, 157);
    pCenter->setMouseTracking(true);

    Label1 = FixedLabel(pCenter, "Label1", u"Tarvel Terminal"_s, QRect(8, 9, 281, 39),
                        UiFont::Sans(32, true));
    SetTextColour(Label1, Orange);
    Label7 =
        FixedLabel(pCenter, "Label7", MakerName(), QRect(10, 47, 279, 28), UiFont::Sans(24, true));
    SetTextColour(Label7, Green);
    pMail = FixedLabel(pCenter, "pMail", MakerMail(), QRect(65, 79, 171, 22), UiFont::Sans(13));
    pHttp = FixedLabel(pCenter, "pHttp", QUrl(MakerWeb()).host(), QRect(65, 104, 171, 22),
                       UiFont::Sans(11));
    pHistory =
        FixedLabel(pCenter, "pHistory", u"historie"_s, QRect(65, 127, 171, 22), UiFont::Sans(11));
    lVersion = FixedLabel(pCenter, "lVersion", QString(), QRect(8, 160, 281, 13), font());
    lVersion->hide();
    // The labels are drawn on the background: moving over them is moving
    // over the background, which clears the highlight.
    for (QLabel *label : {Label1, Label7, lVersion})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_links = {pMail, pHttp, pHistory};
    for (QLabel *link : m_links) {
        link->setCursor(Qt::PointingHandCursor);
        link->setMouseTracking(true);
        link->installEventFilter(this);
    }
    pCenter->installEventFilter(this);
    installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    // SetFixedSize makes the window exactly the panel plus the 10-pixel margins, so it cannot be
    // resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(pCenter);

    // Over the labels and the background alike: they have no tip of their own.
    setToolTip(LicenceNotice());

    ShowVersion();
    // The version line is the program's text, not a caption of the window:
    // it follows a language loaded while the window is open.
    connect(&Language(), &TLanguage::translationFinished, this, &TfAbout::ShowVersion);
}

void TfAbout::ShowVersion()
{
    pHistory->setText(GetText(Messages::AboutVersion).replace(u"%s"_s, GetFileVersion()));
}

void TfAbout::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    CentreOnScreen(this);
}

bool TfAbout::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove) {
        if (watched == pMail)
            pMailMouseMove();
        else if (watched == pHttp)
            pHttpMouseMove();
        else if (watched == pHistory)
            pHistoryMouseMove();
        else if (watched == pCenter || watched == this)
            pCenterMouseMove();
        // The links handle their own movement; it must not reach the
        // background under them, which would clear the highlight again.
        return watched == pMail || watched == pHttp || watched == pHistory;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A release counts as a click only for the left button and only inside the panel's own
        // rectangle: pressing on a link and releasing off it opens nothing.
        const auto *panel = qobject_cast<QWidget *>(watched);
        const bool clicked = mouse->button() == Qt::LeftButton && panel &&
                             panel->rect().contains(mouse->position().toPoint());
        if (clicked && watched == pMail)
            pMailClick();
        else if (clicked && watched == pHttp)
            pHttpClick();
        else if (clicked && watched == pHistory)
            pHistoryClick();
    }
    // Releases are not consumed, so the labels still get them.
    return QWidget::eventFilter(watched, event);
}

void TfAbout::SetAsDefault()
{
    // With nothing highlighted, returns before resetting palettes, since every move over the
    // background calls here.
    if (std::find(m_highlighted.begin(), m_highlighted.end(), true) == m_highlighted.end())
        return;
    for (QLabel *link : m_links) {
        link->setFrameStyle(QFrame::NoFrame);
        // An empty palette takes the window's colours again.
        link->setPalette(QPalette());
    }
    m_highlighted.fill(false);
}

void TfAbout::Highlight(Link link)
{
    // Repeated moves over the same link return here, leaving its look untouched.
    if (m_highlighted[link])
        return;
    // Clearing every link first keeps at most one outlined: moving straight from the mail link to
    // the web link leaves only the web link outlined.
    SetAsDefault();
    // A raised inner and a sunken outer edge: an etched outline.
    m_links[link]->setFrameStyle(QFrame::Box | QFrame::Sunken);
    SetTextColour(m_links[link], Navy);
    m_highlighted[link] = true;
}

void TfAbout::pMailMouseMove()
{
    Highlight(Mail);
}

void TfAbout::pHttpMouseMove()
{
    Highlight(Http);
}

void TfAbout::pHistoryMouseMove()
{
    // The history is a link only while one of its files is there.
    if (HistoryFileToOpen().isEmpty()) {
        // Without a file the pointer stays an arrow and nothing is outlined; a link outlined
        // before stays outlined, since the move does not reach the background.
        pHistory->setCursor(Qt::ArrowCursor);
        return;
    }
    pHistory->setCursor(Qt::PointingHandCursor);
    Highlight(History);
}

void TfAbout::pCenterMouseMove()
{
    SetAsDefault();
}

void TfAbout::pMailClick()
{
    OpenUrl(QUrl(u"mailto:"_s + MakerMail()));
}

void TfAbout::pHttpClick()
{
    OpenUrl(QUrl(MakerWeb()));
}

void TfAbout::pHistoryClick()
{
    const QString fileName = HistoryFileToOpen();
    if (!fileName.isEmpty())
        OpenUrl(QUrl::fromLocalFile(fileName));
}

void TfAbout::keyPressEvent(QKeyEvent *event)
{
    // Only a plain Escape closes the window; with a modifier the key goes to the base handler.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

/*
 * A modal window for editing a profile's name and game program, drawn by a skin with real input
 * widgets laid over some of its items. Run calls Open, waits until EndDialog records a result,
 * copies the fields back on OK, and always finishes with Close. While the window is open, skin_ is
 * non-null; this is also how Run refuses a second, overlapping use. An application-wide event
 * filter, installed in Open and removed in Close, handles Escape and Return. In picking mode, the
 * next change of front program reported by the source fills the game field.
 */
#include "mainwindow/ProfileWindow.h"
#include "mainwindow/ProfileWindowItems.h"

#include "dialogs/MessageBoxItems.h"

#include "games/FrontProgramSource.h"
#include "games/FrontProgramSources.h"
#include "games/GameRule.h"
#include "profiles/ProfileIdentity.h"
#include "profiles/ProfileRecord.h"
#include "settings/Languages.h"
#include "settings/SpokenWords.h"
#include "skin/Skin.h"
#include "skinhost/SkinAccessible.h"
#include "skinhost/SkinHostWidget.h"
#include "skinhost/WindowPlacement.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>

namespace halvorn {

namespace {

// Values of modalResult_. The value 0 means the window is still open and undecided.
constexpr int kOk = 1;
constexpr int kCancel = 2;
// Each list item keeps its program's path under this role, apart from its two-line display text.
constexpr int kPathRole = Qt::UserRole;

// Builds the icon from row-major pixels of width times height. A 16 by 16 icon needs at least 256
// entries. Non-positive sizes or a shorter buffer give an empty icon.
QIcon WindowIcon(const FrontProgramWindow& window) {
    if (window.iconWidth <= 0 || window.iconHeight <= 0 ||
        window.icon.size() < qsizetype(window.iconWidth) * window.iconHeight)
        return {};
    QImage image(window.iconWidth, window.iconHeight, QImage::Format_ARGB32);
    for (int y = 0; y < window.iconHeight; ++y)
        for (int x = 0; x < window.iconWidth; ++x)
            image.setPixel(x, y, window.icon[y * window.iconWidth + x]);
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

// The host and the three input widgets are created once here and positioned again by each Open.
ProfileWindow::ProfileWindow(ProfileWindowServices services, QWidget* parent)
    // A dialog window, so the desktop keeps it above the main window.
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , services_(std::move(services)) {
    setObjectName(QStringLiteral("ProfileWindow"));
    SetAccessibleWindowRole(this, QAccessible::Dialog);
    host_ = new SkinHostWidget(this);
    host_->EnableKeyboard(true);
    // Gives the close item a spoken name and keeps the caption items out of what assistive tools
    // list.
    host_->SetDescriber([](const Skin&, const SkinControl& control) {
        SkinControlFacts facts;
        if (control.Name == items::Name(items::ProfileCommand::Close))
            facts.name = SpokenText(Spoken::CloseWindow);
        // The captions name the fields; the title is the window's name.
        for (const QString& label : {items::ProfileTitle, items::ProfileNameCaption,
                                     items::ProfileGameCaption, items::ProfileProgramsCaption})
            if (control.Name == label)
                facts.present = false;
        return facts;
    });
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("ProfileName"));
    // The field takes no more than the record holds; a pair of surrogates is
    // refused whole on OK, never cut in two.
    name_->setMaxLength(int(ProfileRecord::NameMaxUnits));
    gameField_ = new QLineEdit(this);
    gameField_->setObjectName(QStringLiteral("GamePath"));
    gameField_->setReadOnly(true);
    programs_ = new QListWidget(this);
    programs_->setObjectName(QStringLiteral("OpenPrograms"));
    programs_->setIconSize(QSize(24, 24));
    // Tab: the fields in reading order, then the buttons (the skin's host).
    setTabOrder(name_, gameField_);
    setTabOrder(gameField_, programs_);
    setTabOrder(programs_, host_);
    // Activating or clicking an entry both take its stored path, not its display text.
    connect(programs_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        game_ = item->data(kPathRole).toString();
        ShowGame();
    });
    connect(programs_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        game_ = item->data(kPathRole).toString();
        ShowGame();
    });
    if (services_.source)
        connect(services_.source, &FrontProgramSource::FrontProgramChanged, this,
                [this](qint64 pid) {
                    // Only while picking. The window's own process is ignored, so switching back
                    // to this window does not pick itself. Invalid pids are ignored too.
                    if (!picking_ || pid == QCoreApplication::applicationPid() || pid <= 0)
                        return;
                    // Picking ends after one program, whether or not it can be taken. The status
                    // text is then redrawn and the window comes back to the front.
                    picking_ = false;
                    TakeProgram(pid);
                    SetTexts();
                    raise();
                    activateWindow();
                });
}

ProfileWindow::~ProfileWindow() = default;

bool ProfileWindow::Run(int profile, QString& name, QString& game) {
    // Name and game are written back only on OK. Close runs even when Open failed, leaving skin_
    // empty for the next call.
    if (skin_)
        return false; // one at a time
    bool ok = false;
    if (Open(profile, name, game) && WaitForResult() == kOk) {
        name = name_->text();
        game = game_;
        ok = true;
    }
    Close();
    return ok;
}

bool ProfileWindow::Open(int profile, const QString& name, const QString& game) {
    profile_ = profile;
    modalResult_ = 0;
    picking_ = false;
    // A skin that loads without its normal image is treated as not loaded, and Open fails.
    skin_ = Skin::Create(services_.skinsFolder, items::ProfileSkin, 0, 0, host_,
                         [this](Skin& skin, SkinControl& control) { ButtonEvent(skin, control); });
    if (skin_ && skin_->ImgNormal().isNull())
        skin_.reset();
    if (!skin_)
        return false;
    PlaceWindow();
    skin_->ApplyShape(kWhite);
    // Each widget takes the rectangle of its skin item. A missing item hides its widget instead.
    PlaceControl(items::ProfileNameField, *name_);
    PlaceControl(items::ProfileGameField, *gameField_);
    PlaceControl(items::ProfileProgramList, *programs_);
    // The host sits below the input widgets so they receive the pointer and keys.
    host_->lower();
    // Picking needs a front-program source; without one the item is disabled.
    skin_->SetEnabled(items::Name(items::ProfileCommand::Pick), services_.source != nullptr);
    for (const QString& label :
         {items::ProfileTitle, items::ProfileNameCaption, items::ProfileGameCaption,
          items::ProfileProgramsCaption, items::ProfileSwitching})
        skin_->SetCaptionStyle(label, QString(),
                               {.align = label == items::ProfileTitle ? 0 : -1,
                                .fontSize = 9,
                                .colour = int(kWhite),
                                .wordWrap = label == items::ProfileSwitching});
    // The same limit as the field's maximum length, applied to a preset name.
    name_->setText(name.left(int(ProfileRecord::NameMaxUnits)));
    game_ = game;
    ShowGame();
    FillPrograms();
    SetTexts();
    skin_->RepaintAll();
    // Filtering the whole application lets key presses in the child widgets reach eventFilter.
    qApp->installEventFilter(this);
    ModalWindow::Show(*this, services_.mainWindow, [this] { create(); });
    name_->setFocus();
    return true;
}

int ProfileWindow::WaitForResult() {
    // No wait when a result is already set. The callback given to wait_ ends the dialog as
    // cancelled.
    if (modalResult_ == 0)
        wait_.Wait(this, [this] { EndDialog(kCancel); });
    return modalResult_;
}

// Dropping the skin marks the window as no longer running. Any result other than OK reports as
// cancel.
int ProfileWindow::Close() {
    qApp->removeEventFilter(this);
    picking_ = false;
    hide();
    skin_.reset();
    return modalResult_ == kOk ? kOk : kCancel;
}

void ProfileWindow::EndDialog(int result) {
    modalResult_ = result;
    picking_ = false;
    // Wakes WaitForResult, and Run continues from there.
    wait_.End();
}

void ProfileWindow::ButtonEvent(Skin&, SkinControl& control) {
    // Items that name no command, such as captions, are ignored.
    const std::optional<items::ProfileCommand> command =
        MeaningOf(items::ProfileCommands, control.Name);
    if (!command)
        return;
    switch (*command) {
    case items::ProfileCommand::Ok:
        // A rejected name shows a notice and leaves the window open with its edits.
        if (const QString problem = ProfileNameProblem(name_->text()); !problem.isEmpty()) {
            Notice(problem);
            return;
        }
        EndDialog(kOk);
        break;
    case items::ProfileCommand::Cancel:
    case items::ProfileCommand::Close:
        EndDialog(kCancel);
        break;
    case items::ProfileCommand::Browse: {
        // Browsing starts in the folder of the current game. A ChooseFile service, when given,
        // replaces the standard file dialog.
        const QString start = game_.isEmpty() ? QString() : QFileInfo(game_).path();
        const QString path =
            services_.ChooseFile
                ? services_.ChooseFile(start)
                : QFileDialog::getOpenFileName(this, LanguageText(Lang::ProfileWindowTitle), start);
        if (!path.isEmpty())
            ChooseGame(path);
        break;
    }
    case items::ProfileCommand::Pick:
        StartPicking();
        break;
    case items::ProfileCommand::Clear:
        game_.clear();
        ShowGame();
        break;
    }
}

bool ProfileWindow::ChooseGame(const QString& path) {
    QString stored;
    // The checker supplies the form to store. On a problem, the previous game stays.
    if (const QString problem = GameProgramProblem(path, &stored); !problem.isEmpty()) {
        Notice(problem);
        return false;
    }
    game_ = stored;
    ShowGame();
    return true;
}

bool ProfileWindow::TakeProgram(qint64 pid) {
    QString why;
    const std::optional<FrontProgram> program = ReadFrontProgram(pid, &why);
    if (!program) {
        Notice(why);
        return false;
    }
    const QString path = GamePathFor(*program);
    // A path longer than a record holds is refused with a notice, and the game stays unchanged.
    if (std::size_t(path.size()) > ProfileRecord::GamePathMaxUnits) {
        Notice(QStringLiteral("%1: the path is longer than %2 characters")
                   .arg(path)
                   .arg(ProfileRecord::GamePathMaxUnits));
        return false;
    }
    game_ = path;
    ShowGame();
    return true;
}

void ProfileWindow::StartPicking() {
    if (!services_.source)
        return;
    picking_ = true;
    SetTexts();
}

void ProfileWindow::FillPrograms() {
    programs_->clear();
    if (!services_.source)
        return;
    QStringList seen;
    // Lists one entry per program of the open windows. The window's own process, invalid pids and
    // unreadable programs are skipped. A program with several windows appears once, under its
    // first window's title, or its file name when untitled.
    for (const FrontProgramWindow& window : services_.source->OpenWindows()) {
        if (window.pid <= 0 || window.pid == QCoreApplication::applicationPid())
            continue;
        const std::optional<FrontProgram> program = ReadFrontProgram(window.pid);
        if (!program)
            continue;
        const QString path = GamePathFor(*program);
        if (seen.contains(path))
            continue;
        seen << path;
        const QString name = window.title.isEmpty() ? QFileInfo(path).fileName() : window.title;
        auto* item = new QListWidgetItem(WindowIcon(window), name + u'\n' + path, programs_);
        item->setData(kPathRole, path);
        item->setToolTip(path);
    }
}

void ProfileWindow::ShowGame() {
    gameField_->setText(game_);
    gameField_->setToolTip(game_);
}

void ProfileWindow::SetTexts() {
    if (!skin_)
        return;
    skin_->SetCaption(items::ProfileTitle, LanguageText(Lang::ProfileWindowTitle) +
                                               QStringLiteral(" - ") + LanguageText(Lang::Profile) +
                                               QString::number(profile_ + 1));
    skin_->SetCaption(items::ProfileNameCaption, LanguageText(Lang::ProfileNameCaption));
    skin_->SetCaption(items::ProfileGameCaption, LanguageText(Lang::GameCaption));
    skin_->SetCaption(items::ProfileProgramsCaption, LanguageText(Lang::OpenPrograms));
    skin_->SetCaption(items::Name(items::ProfileCommand::Browse), LanguageText(Lang::ChooseFile));
    skin_->SetCaption(items::Name(items::ProfileCommand::Pick), LanguageText(Lang::PickWindow));
    skin_->SetCaption(items::Name(items::ProfileCommand::Clear), LanguageText(Lang::ClearGame));
    skin_->SetCaption(items::Name(items::ProfileCommand::Ok), LanguageText(Lang::Ok));
    skin_->SetCaption(items::Name(items::ProfileCommand::Cancel), LanguageText(Lang::Cancel));
    QString status;
    // The status line shows the picking hint while picking, otherwise the source's name, or why
    // switching is unavailable.
    if (picking_)
        status = LanguageText(Lang::PickHint);
    else if (services_.source)
        status = LanguageText(Lang::SwitchingSees) + u' ' + services_.source->Name() + u'.';
    else
        status =
            SwitchingProblemLine(LanguageText(Lang::SwitchingUnavailable), services_.sourceProblem);
    skin_->SetCaption(items::ProfileSwitching, status);
    skin_->Present();
    // What a screen reader says for the window and its fields.
    setWindowTitle(skin_->FindButton(items::ProfileTitle)
                       ? skin_->FindButton(items::ProfileTitle)->Caption
                       : LanguageText(Lang::ProfileWindowTitle));
    name_->setAccessibleName(LanguageText(Lang::ProfileNameCaption));
    gameField_->setAccessibleName(LanguageText(Lang::GameCaption));
    programs_->setAccessibleName(LanguageText(Lang::OpenPrograms));
}

void ProfileWindow::Notice(const QString& message) {
    // Without a message-box service, notices are dropped silently.
    if (services_.MessageBox)
        services_.MessageBox(items::NoticeSkin, message, LanguageText(Lang::Warning), QString());
}

void ProfileWindow::PlaceWindow() {
    const QSize size = skin_->Size();
    // The window takes the skin's size exactly and is placed over the main window.
    setFixedSize(size);
    host_->setGeometry(QRect(QPoint(0, 0), size));
    move(PlaceOverWindow(services_.mainWindow, size));
}

bool ProfileWindow::PlaceControl(const QString& itemName, QWidget& control) {
    SkinControl* item = skin_ ? skin_->FindButton(itemName) : nullptr;
    if (!item) {
        control.hide();
        return false;
    }
    const SkinRect& r = item->Area.Rect;
    // Hiding the skin item leaves its drawing to the widget. A rectangle from left 10 to right 110
    // gives a width of 100.
    item->Visible = false;
    control.setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    control.show();
    control.raise();
    return true;
}

bool ProfileWindow::eventFilter(QObject* watched, QEvent* event) {
    // Only while a skin is open and no result is set, and only for keys aimed at this window or
    // one of its children.
    if (event->type() == QEvent::KeyPress && skin_ && modalResult_ == 0 &&
        (watched == this ||
         (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this))) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            EndDialog(kCancel);
            return true;
        }
        // Return confirms from the one-line fields, as OK's click does; the
        // list takes it for its item, the buttons for themselves.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
            (watched == name_ || watched == gameField_)) {
            if (SkinControl* ok = skin_->FindButton(items::Name(items::ProfileCommand::Ok)))
                host_->Perform(*ok, SkinHostWidget::Action::Press);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ProfileWindow::closeEvent(QCloseEvent* event) {
    // Closed by the desktop: cancelled.
    if (skin_ && modalResult_ == 0)
        EndDialog(kCancel);
    // Ignoring the event keeps the widget alive for reuse; it is only hidden. An undecided window
    // counts as cancelled.
    event->ignore();
    hide();
}

} // namespace halvorn

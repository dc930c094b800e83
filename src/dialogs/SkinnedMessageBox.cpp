#include "dialogs/SkinnedMessageBox.h"

#include "dialogs/MessageBoxItems.h"

#include "settings/Languages.h"
#include "settings/Paths.h"
#include "settings/SpokenWords.h"
#include "skin/Skin.h"
#include "skinhost/SkinHostWidget.h"
#include "skinhost/SkinItemKey.h"
#include "skinhost/WindowPlacement.h"

#include <QApplication>
#include <QWindow>

namespace halvorn {

namespace {

constexpr int kAlignLeft = -1;
constexpr int kAlignCentre = 0;

QPointer<SkinnedMessageBox>& Registered() {
    static QPointer<SkinnedMessageBox> window;
    return window;
}

// A text of the current language, or the English one before any is chosen.
QString Text(int item) {
    const QString text = LanguageText(item);
    return text.isEmpty() ? LanguageTextOf(LanguageList::English, item) : text;
}

} // namespace

SkinnedMessageBox::SkinnedMessageBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , imageHint_(new SkinHostWidget(this)) {
    setObjectName(QStringLiteral("FormHint"));
    setModal(true);
    // The close item has no key of its own (Escape is one): tools get it
    // by name; the title is the box's name.
    imageHint_->SetDescriber([](const Skin&, const SkinControl& control) {
        SkinControlFacts facts;
        if (control.Name == items::BoxAnswerName(items::BoxAnswers.size() - 1))
            facts.name = SpokenText(Spoken::CloseWindow);
        if (control.Name == items::BoxTitle)
            facts.present = false;
        return facts;
    });
    setAttribute(Qt::WA_OpaquePaintEvent);
    // OK before Cancel in the Tab order; the close item is left to Escape.
    for (std::size_t i = 0; i + 1 < items::BoxAnswers.size(); ++i) {
        answerKeys_.push_back(new SkinItemKey(
            this, [this] { return skin_.get(); }, items::BoxAnswerName(i)));
    }
}

SkinnedMessageBox::~SkinnedMessageBox() {
    // The skin draws into the host image: it goes first.
    skin_.reset();
}

void SkinnedMessageBox::ButtonEvent(SkinControl& button) {
    if (const std::optional<items::BoxAnswer> answer = MeaningOf(items::BoxAnswers, button.Name))
        done(int(*answer == items::BoxAnswer::Ok ? DialogResult::Ok : DialogResult::Cancel));
}

QWidget* SkinnedMessageBox::OwnerWindow(QWidget* owner) const {
    // The modal window is found from the application, not from the focus:
    // without a window manager no window may be active, and the active one
    // may be another of the program's windows (the simulated mouse's panel).
    for (QWidget* candidate :
         {QApplication::activeModalWidget(), owner, static_cast<QWidget*>(centreOver_.data())}) {
        if (candidate && candidate != this && candidate->isVisible())
            return candidate->window();
    }
    return nullptr;
}

QWidget* SkinnedMessageBox::CentreWindow(QWidget* owner, QWidget* above) const {
    // Every box stands over the main window, also one asked from a dialog
    // the user has moved aside: the window given, the one set, else the
    // window at the top of the asking window's parents (the program's
    // dialogs are children of the main window).
    for (QWidget* candidate : {owner, static_cast<QWidget*>(centreOver_.data())}) {
        if (candidate && candidate != this && candidate->isVisible())
            return candidate->window();
    }
    QWidget* top = above;
    while (top && top->parentWidget() && top->parentWidget()->window()->isVisible())
        top = top->parentWidget()->window();
    return top;
}

DialogResult SkinnedMessageBox::ShowMessageBox(const QString& descriptionFile,
                                               const QString& message, const QString& title,
                                               const QString& secondLine, QWidget* owner) {
    if (showing_) {
        return DialogResult::Cancel; // a box is not shown from within a box
    }
    DialogResult result = DialogResult::Cancel;
    skin_.reset();
    const QString folder = skinsFolder_.isEmpty() ? SkinsFolder() : skinsFolder_;
    skin_ = Skin::Create(folder, descriptionFile, 0, 0, imageHint_,
                         [this](Skin&, SkinControl& button) { ButtonEvent(button); });
    if (!skin_) {
        return result;
    }
    // A box without a picture or without any answering item could only be
    // left with Escape, invisibly: refuse it like a skin that did not build.
    bool answerable = false;
    for (const auto& answer : items::BoxAnswers) {
        answerable = answerable || skin_->FindButton(QLatin1String(answer.name)) != nullptr;
    }
    const QSize size = skin_->Size();
    if (!answerable || size.isEmpty()) {
        skin_.reset();
        return result;
    }

    imageHint_->setGeometry(QRect(QPoint(0, 0), size));
    setFixedSize(size);
    const QPointer<QWidget> over = OwnerWindow(owner);
    move(PlaceOverWindow(CentreWindow(owner, over), size));
    skin_->ApplyShape(kWhite);

    struct Caption {
        QString item;
        QString text;
        int align;
        int size;
        bool disable;
        bool wordWrap;
    };
    const Caption captions[] = {
        {items::BoxTitle, title.isEmpty() ? Text(Lang::Warning) : title, kAlignCentre, 14, true,
         false},
        {items::BoxMessage, message, kAlignLeft, 12, true, true},
        {items::BoxSecondLine, secondLine, kAlignCentre, 10, true, false},
        {items::BoxAnswerName(0), Text(Lang::Ok), kAlignCentre, 10, false, false},
        {items::BoxAnswerName(1), Text(Lang::Ok), kAlignCentre, 10, false, false},
        {items::BoxAnswerName(2), Text(Lang::Cancel), kAlignCentre, 10, false, false},
    };
    for (const Caption& c : captions) {
        if (SkinControl* button = skin_->FindButton(c.item)) {
            skin_->SetCaptionStyle(*button, c.text,
                                   {.align = c.align,
                                    .fontSize = c.size,
                                    .colour = int(kWhite),
                                    .disable = c.disable,
                                    .wordWrap = c.wordWrap,
                                    .textRect = button->TextRect});
        }
    }
    skin_->RepaintAll();
    // A screen reader names the box by its title and reads its question.
    setWindowTitle(title.isEmpty() ? Text(Lang::Warning) : title);
    setAccessibleDescription(secondLine.isEmpty() ? message
                                                  : message + QLatin1Char('\n') + secondLine);
    // The first answer present has the focus: Return or Space takes it.
    SkinItemKey* first = nullptr;
    for (SkinItemKey* key : answerKeys_) {
        key->Place();
        if (!first && !key->isHidden()) {
            first = key;
        }
    }
    if (first) {
        first->setFocus(Qt::OtherFocusReason);
    }

    // Transient for the window it blocks: the desktop keeps the box above
    // it, instead of letting that window come up over a box that waits.
    create();
    windowHandle()->setTransientParent(over ? over->windowHandle() : nullptr);

    showing_ = true;
    result = exec() == int(DialogResult::Ok) ? DialogResult::Ok : DialogResult::Cancel;
    showing_ = false;
    // The window the box stood over gets the focus back, as the owner of a
    // closed modal box does; without a window manager nobody else would.
    if (over && over->isVisible()) {
        over->activateWindow();
    }
    skin_.reset();
    return result;
}

void SetMessageBoxWindow(SkinnedMessageBox* window) {
    Registered() = window;
}

SkinnedMessageBox* MessageBoxWindow() {
    return Registered().data();
}

DialogResult ShowMessageBox(const QString& descriptionFile, const QString& message,
                            const QString& title, const QString& secondLine, QWidget* owner) {
    if (SkinnedMessageBox* window = MessageBoxWindow()) {
        return window->ShowMessageBox(descriptionFile, message, title, secondLine, owner);
    }
    SkinnedMessageBox temporary;
    return temporary.ShowMessageBox(descriptionFile, message, title, secondLine, owner);
}

void CloseMessageBox() {
    if (SkinnedMessageBox* window = MessageBoxWindow(); window && window->IsShowing()) {
        window->done(int(DialogResult::Cancel));
    }
}

} // namespace halvorn

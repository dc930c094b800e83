/*
 * Runs one skinned assignment dialog at a time for a button slot: a combination, a single keyboard
 * key, the macro manager or a macro picker. RunAssignmentDialog calls OpenDialog, which builds the
 * skin from a description file, places the Qt fields and lists over the skin's items, and fills
 * them from a working copy of the slot. WaitForResult then blocks until EndDialog sets a result,
 * and CloseDialog copies the working slot back to the caller only on OK. Skin button clicks come
 * through ButtonEvent, which commits on OK and otherwise hands the click to the handler of the
 * open dialog kind. MakeAssignmentDialogRunner keeps one dialog object for every call and makes a
 * new one when the old one is gone.
 */
#include "macro/AssignmentDialog.h"

#include "macro/AssignmentDialogItems.h"
#include "profiles/FunctionTemplates.h"
#include "settings/Languages.h"
#include "settings/SpokenWords.h"
#include "skin/Skin.h"
#include "skinhost/SkinAccessible.h"
#include "skinhost/SkinHostWidget.h"
#include "skinhost/SkinItemKey.h"
#include "skinhost/WindowPlacement.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>

#include <array>
#include <utility>

namespace halvorn {

namespace {

// Colours here are written 0xBBGGRR, the order SetListColours reads them in; these three read the
// same either way. Unchanged and the two alignments are values passed to the skin's caption style
// for colour and alignment.
constexpr int White = 0xFFFFFF;
constexpr int Black = 0x000000;
constexpr int Grey = 0x808080;
constexpr int Unchanged = -1;
constexpr int AlignLeft = -1;
constexpr int AlignCentre = 0;
// Height in pixels of each macro list line, given as its size hint in FillMacroList.
constexpr int MacroLineHeight = 16;
// Highest value a number field keeps; the fields hold at most three characters, and
// NumberFieldText brings anything larger down to this.
constexpr int MaxNumber = 255;
// Lowest value the speed field may show; the repeat field's lowest value is repeatMinimum_, which
// is set for each dialog kind.
constexpr int SpeedMinimum = 2;

using items::CancelItems;
using items::CaptureHintItem;
using items::CloseItems;
using items::DelayItem;
using items::DeleteItem;
using items::EventListItem;
using items::LoopTimesItem;
using items::MacroItem;
using items::MacroListItem;
using items::ModifierItems;
using items::NewItem;
using items::NoneItem;
using items::OkItems;
using items::RecordItem;
using items::RepeatItems;

// The flags and keys of the combination's modifier items, in their order.
constexpr std::array<ComboFlag, 4> ModifierFlags{ComboFlag::Ctrl, ComboFlag::Shift, ComboFlag::Alt,
                                                 ComboFlag::Win};
// Kept parallel to ModifierFlags and ModifierItems: index k names the same modifier in all three,
// which CommitWorkSlot relies on when it turns checked boxes into flags and key events.
constexpr std::array<KeyIndex, 4> ModifierKeys{KeyLeftCtrl, KeyLeftShift, KeyLeftAlt, KeyLeftWin};
using items::CaptureLimitItem;
constexpr int LimitText = 0x40C0F0; // amber (red in the low byte)
constexpr int LightGrey = 0xD8D8D8;
// Disabled captions: grey at 5.5:1 on the dark buttons (0xBBGGRR), still
// plainly dimmer than white.
constexpr int DisabledText = 0x8F938C;
// Where the words of a check row start: right of its box.
constexpr int RowCaptionIndent = 28;

// The two state pictures of the event list: an arrow down for a press, an
// arrow up for a release.
QIcon StateImage(bool press) {
    // Twelve pixels square, the icon size BuildControls gives the event list; the transparent fill
    // leaves only the triangle visible.
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Green for a press and orange-red for a release, so the two differ in colour as well as in
    // direction.
    painter.setBrush(press ? QColor(0x40, 0xD0, 0x40) : QColor(0xE0, 0x60, 0x40));
    const QPolygonF down{QPointF(1, 3), QPointF(11, 3), QPointF(6, 10)};
    const QPolygonF up{QPointF(1, 9), QPointF(11, 9), QPointF(6, 2)};
    painter.drawPolygon(press ? down : up);
    return QIcon(pixmap);
}

// The macro list: its selection is the macro OK gives the button, so it
// moves only when the user picks a line (a click, or the arrow keys once the
// list has the focus). Qt's lists make their first line current when the
// focus comes in; here the focus comes in and nothing changes.
class MacroNameList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    // The blocker keeps currentRowChanged from reaching SelectMacro while Qt's own focus handling
    // moves the current row; the saved index then puts the row back.
    void focusInEvent(QFocusEvent* event) override {
        const QSignalBlocker quiet(this);
        const QPersistentModelIndex before = currentIndex();
        QListWidget::focusInEvent(event);
        // NoUpdate restores the current row without selecting or clearing anything, so the
        // selection stays as the user left it.
        if (before != currentIndex())
            selectionModel()->setCurrentIndex(before, QItemSelectionModel::NoUpdate);
    }
};

// Gives a list or field the skin item's colours. Colour24 values hold red in the low byte, so
// 0x0000FF becomes QColor(255, 0, 0).
void SetListColours(QWidget& list, Colour24 text, Colour24 back) {
    auto colour = [](Colour24 c) {
        return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
    };
    // Between the two: the selected line and the scroll bar's handle are
    // drawn in the skin's colours, not the desktop's.
    auto mix = [&](int percentOfText) {
        const QColor t = colour(text);
        const QColor b = colour(back);
        auto part = [&](int tc, int bc) {
            // Weighted average per channel: white text on black at 30 gives 255*30/100 = 76 for
            // each channel, a dark grey.
            return (tc * percentOfText + bc * (100 - percentOfText)) / 100;
        };
        return QColor(part(t.red(), b.red()), part(t.green(), b.green()), part(t.blue(), b.blue()));
    };
    QPalette palette = list.palette();
    palette.setColor(QPalette::Base, colour(back));
    palette.setColor(QPalette::Window, colour(back));
    palette.setColor(QPalette::Text, colour(text));
    palette.setColor(QPalette::Highlight, mix(30));
    palette.setColor(QPalette::HighlightedText, colour(text));
    list.setPalette(palette);
    list.setAutoFillBackground(true);
    // Only scroll areas (the two lists) get the style sheet; the name field takes just the
    // palette.
    if (qobject_cast<QAbstractScrollArea*>(&list)) {
        const QString sheet = QStringLiteral(
            "QAbstractItemView { selection-background-color: %1; selection-color: %2; }"
            "QScrollBar:vertical { background: %3; width: 10px; margin: 0; border: none; }"
            "QScrollBar::handle:vertical { background: %4; min-height: 24px; }"
            "QScrollBar::handle:vertical:hover { background: %5; }"
            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }");
        // The selection sits 30% of the way to the text colour, the track 8%, the handle 35%, and
        // the handle under the pointer 55%, each a step nearer the text.
        list.setStyleSheet(sheet.arg(mix(30).name(), colour(text).name(), mix(8).name(),
                                     mix(35).name(), mix(55).name()));
    }
}

} // namespace

// Returns the text a number field should hold: the minimum for anything unreadable or below it,
// MaxNumber for anything above it, and the text itself otherwise. With a minimum of 2, "" and
// "abc" give "2", "1" gives "2", "300" gives "255", and "007" stays "007" because only the value
// is checked.
QString NumberFieldText(const QString& text, int minimum) {
    bool readable = false;
    const int value = text.toInt(&readable);
    if (!readable || value < minimum)
        return QString::number(minimum);
    if (value > MaxNumber)
        return QString::number(MaxNumber);
    return text;
}

AssignmentDialog::AssignmentDialog(AssignmentDialogServices services, QWidget* parent)
    // A dialog window: the desktop keeps it above the window it blocks
    // (plain windows get no WM_TRANSIENT_FOR from Qt, even with a parent).
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , services_(std::move(services)) {
    setObjectName(QStringLiteral("AssignmentDialog"));
    SetAccessibleWindowRole(this, QAccessible::Dialog);
    // The dialog is hidden, not deleted, when it closes; the runner reuses one object for every
    // request.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // IsActive answers from isActiveWindow at each call, not from a stored value.
    IsActive = [this] {
        return isActiveWindow();
    };
    BuildControls();
    // One second, single shot: each timeout calls StopRecordingByHold once.
    stopHold_.setSingleShot(true);
    stopHold_.setInterval(1000);
    connect(&stopHold_, &QTimer::timeout, this, [this] { StopRecordingByHold(); });
    // Activation changes of the whole application, not only of this window, reach
    // ActivationChanged as true when active and false for any other state.
    connect(
        qApp, &QGuiApplication::applicationStateChanged, this,
        [this](Qt::ApplicationState state) { ActivationChanged(state == Qt::ApplicationActive); });
}

// OpenDialog installs the filter on the application, so removing it here keeps qApp from calling
// into a destroyed object; the grab is also released in case the dialog goes away while open.
AssignmentDialog::~AssignmentDialog() {
    qApp->removeEventFilter(this);
    grab_.Release();
}

void AssignmentDialog::BuildControls() {
    // The skin draws into imageMain_; the Qt fields below are created once and placed over it for
    // each dialog kind in SetUpForType.
    imageMain_ = new SkinHostWidget(this);
    imageMain_->setObjectName(QStringLiteral("ImageMain"));
    // Items without a keyboard stand-in, for tools: the close item by its
    // meaning; the title is the window's name.
    imageMain_->SetDescriber([](const Skin&, const SkinControl& control) {
        // Default facts for every other item; only the close items get a spoken name, and the
        // title is taken out of the tools' view.
        SkinControlFacts facts;
        if (items::CloseItems.contains(control.Name))
            facts.name = SpokenText(Spoken::CloseWindow);
        if (control.Name == items::DialogTitle)
            facts.present = false;
        return facts;
    });

    editKeyboard_ = new QLineEdit(this);
    editKeyboard_->setObjectName(QStringLiteral("JvEditKeyboard"));
    // The key field is read-only: a key reaches it through SetKeyField, not by typing.
    editKeyboard_->setReadOnly(true);
    editKeyboard_->setAlignment(Qt::AlignCenter);

    editSpeed_ = new QLineEdit(this);
    editSpeed_->setObjectName(QStringLiteral("JvEditSpeed"));
    editRepeat_ = new QLineEdit(this);
    editRepeat_->setObjectName(QStringLiteral("JvEditRepeat"));
    // Three characters cover MaxNumber, and the filter lets the dialog see these fields' key
    // presses first.
    for (QLineEdit* field : {editSpeed_, editRepeat_}) {
        field->setMaxLength(3);
        field->installEventFilter(this);
    }
    // Each change is clamped at once. The repeat field's minimum is read when the text changes, so
    // it follows repeatMinimum_ as each dialog kind sets it.
    connect(editSpeed_, &QLineEdit::textChanged, this,
            [this] { NumberFieldChanged(*editSpeed_, SpeedMinimum); });
    connect(editRepeat_, &QLineEdit::textChanged, this,
            [this] { NumberFieldChanged(*editRepeat_, repeatMinimum_); });

    listMacro_ = new MacroNameList(this);
    listMacro_->setObjectName(QStringLiteral("TntListBoxMacro"));
    listMacro_->setFrameShape(QFrame::NoFrame);
    listMacro_->setUniformItemSizes(true);
    listMacro_->setSelectionMode(QAbstractItemView::SingleSelection);
    // selecting_ is true while FillMacroList rebuilds the list, so the rows it clears and adds do
    // not count as the user picking a macro.
    connect(listMacro_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!selecting_)
            SelectMacro(row);
    });

    listMacroData_ = new QListWidget(this);
    listMacroData_->setObjectName(QStringLiteral("TntListViewMacroData"));
    listMacroData_->setFrameShape(QFrame::NoFrame);
    // Events are shown here, not edited in place; the list is the store that ListedEvents reads
    // back on commit.
    listMacroData_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listMacroData_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listMacroData_->setIconSize(QSize(12, 12));

    editMacroName_ = new QLineEdit(this);
    editMacroName_->setObjectName(QStringLiteral("TntEditMacroName"));
    editMacroName_->setFrame(false);
    // The name field holds no more characters than the slot's name has room for.
    editMacroName_->setMaxLength(int(AssignmentDetails::NameUnits));
    editMacroName_->installEventFilter(this);

    // The menu has no parent, so the unique_ptr alone owns it.
    popupMacro_ = std::make_unique<QMenu>();
    popupMacro_->setObjectName(QStringLiteral("TntPopupMenu"));

    // All of these start hidden; SetUpForType shows the ones the open kind places.
    for (QWidget* control : std::initializer_list<QWidget*>{
             editKeyboard_, editSpeed_, editRepeat_, listMacro_, listMacroData_, editMacroName_})
        control->hide();

    // Every skin button any dialog type has, for the keyboard; those the
    // open description lacks stay hidden and out of the Tab order.
    const QStringList buttons =
        QStringList{NoneItem} + ModifierItems + QStringList{MacroItem} + RepeatItems +
        QStringList{NewItem, DeleteItem, RecordItem, DelayItem} + OkItems + CancelItems;
    // One key widget per skin item name, each finding its item in whatever skin is current through
    // the lambda, so the widgets last across openings.
    for (const QString& name : buttons)
        itemKeys_.push_back(new SkinItemKey(
            this, [this] { return skin_.get(); }, name));
}

void AssignmentDialog::PlaceItemKeys() {
    // Each key moves itself over its item in the current skin.
    for (SkinItemKey* key : itemKeys_)
        key->Place();
    // Tab order: the macro list with its commands, the events with theirs,
    // then OK and Cancel; widgets the open type hides are skipped.
    auto keyOf = [this](const QString& name) -> QWidget* {
        for (SkinItemKey* key : itemKeys_)
            if (key->Item() == name)
                return key;
        return nullptr;
    };
    const std::vector<QWidget*> order{
        editKeyboard_,        editSpeed_,        listMacro_,        keyOf(NewItem),
        keyOf(DeleteItem),    listMacroData_,    keyOf(RecordItem), keyOf(DelayItem),
        editRepeat_,          keyOf(OkItems[0]), keyOf(OkItems[1]), keyOf(CancelItems[0]),
        keyOf(CancelItems[1])};
    // Links each widget to the next, so thirteen entries give twelve links in the order listed.
    for (size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

// Returns true when the key is taken here. Nothing is taken once a result is set or while no skin
// is open.
bool AssignmentDialog::DialogKey(QObject* watched, int key) {
    if (modalResult_ != DialogResult::Pending || !skin_)
        return false;
    // Escape cancels from any widget the filter watches.
    if (key == Qt::Key_Escape) {
        EndDialog(DialogResult::Cancel);
        return true;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    // A focused skin button takes Enter itself.
    if (qobject_cast<SkinItemKey*>(watched))
        return false;
    // Enter clicks the first OK item the skin has; Enter is taken either way, even when the skin
    // has neither item.
    for (const QString& ok : OkItems)
        if (ClickSkinItem(*skin_, ok))
            break;
    return true;
}

// Runs one request from opening to closing and returns Ok only when the user confirmed and the
// working slot committed; slot is written only then.
DialogResult AssignmentDialog::RunAssignmentDialog(AssignmentDialogKind kind,
                                                   const QString& skinFile, ButtonSlot& slot) {
    // One dialog at a time: a second request while one is open is refused.
    if (skin_)
        return DialogResult::Cancel;
    // When opening fails, CloseDialog still undoes what OpenDialog set up (filter, capture, grab,
    // skin). It gets a copy, so the caller's slot stays as it was.
    if (!OpenDialog(kind, skinFile, slot)) {
        ButtonSlot unused = slot;
        CloseDialog(unused);
        return DialogResult::Cancel;
    }
    // WaitForResult returns only once EndDialog has set a result, so CloseDialog sees Ok or
    // Cancel.
    WaitForResult();
    return CloseDialog(slot);
}

bool AssignmentDialog::OpenDialog(AssignmentDialogKind kind, const QString& skinFile,
                                  const ButtonSlot& slot) {
    // All editing works on workSlot_, a copy; the caller's slot changes only in CloseDialog, on
    // OK.
    workSlot_ = slot;
    kind_ = kind;
    // The result stays Pending until EndDialog; DialogKey and closeEvent act only while it is
    // Pending.
    modalResult_ = DialogResult::Pending;
    recording_ = false;
    if (kind_ == AssignmentDialogKind::ComboKey) {
        // A slot that comes to the combo function from another one carries
        // that function's bytes (a macro's name) where the flags live; they
        // are no flags, and only a committed combination has events.
        const auto& bytes = workSlot_.details.Bytes();
        // Flags count as valid only when the function already has events and each of the five flag
        // bytes is 0 or 1. A byte of 65 in any of the five fails the test, and all five flags are
        // cleared.
        bool flagsValid = workSlot_.function.EventCount() != 0;
        for (int k = 0; k < 5; ++k)
            flagsValid = flagsValid && bytes[size_t(k)] <= 1;
        if (!flagsValid)
            for (int k = 0; k < 5; ++k)
                workSlot_.details.SetComboFlag(static_cast<ComboFlag>(k), false);
    }

    // The menu is filled before the skin is built, and it gets entries only for MacroSelect.
    FillMacroMenu();

    // skin_ doubles as the open-dialog flag: RunAssignmentDialog refuses while it is set, and a
    // skin with an empty normal picture counts as a failed opening.
    skin_.reset();
    QString error;
    skin_ = Skin::Create(
        services_.skinsFolder, skinFile, 0, 0, imageMain_,
        [this](Skin& skin, SkinControl& control) { ButtonEvent(skin, control); }, &error);
    // A description that is missing gives an empty skin: nothing to show.
    if (skin_ && skin_->ImgNormal().isNull())
        skin_.reset();
    if (!skin_)
        return false;

    // The window's size and position come from the skin, so this call must come after the skin is
    // created.
    PlaceWindow();
    skin_->ApplyShape(kWhite);

    // Every control is hidden again so that none left from the previous kind shows; SetUpForType
    // then shows only the ones this kind places.
    for (QWidget* control : std::initializer_list<QWidget*>{
             editSpeed_, editRepeat_, editKeyboard_, listMacroData_, listMacro_, editMacroName_})
        control->hide();
    SetUpForType();
    // The skin picture goes under the placed widgets so they stay on top of it.
    imageMain_->lower();
    PlaceItemKeys();
    // Capture starts off here and is switched on for the two key kinds further down, after
    // RefreshDialogView.
    SetKeyCapture(false, true);

    if (kind_ == AssignmentDialogKind::MacroManager || kind_ == AssignmentDialogKind::MacroSelect) {
        LoadMacros(macros_, services_.homeFolder);
        FillMacroList();
        // A button without a macro name opens with no macro, also when the
        // table holds macros whose names are empty.
        const QString name = workSlot_.details.Name();
        // An empty name never matches, so index stays -1 even when the table has a macro with an
        // empty name; -1 selects no macro and leaves the caption empty.
        const int index = name.isEmpty() ? -1 : FindMacroByName(macros_, name);
        skin_->SetCaption(MacroItem,
                          index >= 0 ? macros_.Macro(index).details.ShownName() : QString());
        skin_->Present();
        SelectMacro(index);
        UpdateNewItem();
    }
    // With true, the loop count, delay and repeat checks come from the slot; this happens on
    // opening only.
    RefreshDialogView(true);
    if (kind_ == AssignmentDialogKind::ComboKey || kind_ == AssignmentDialogKind::KeyboardKey)
        SetKeyCapture(true, true);
    SetCaptionTexts();

    skin_->RepaintAll();
    // Installed on the whole application once the view is ready, so the dialog sees key events
    // from any widget while it is open; CloseDialog removes it.
    qApp->installEventFilter(this);
    ModalWindow::Show(*this, services_.mainWindow, [this] { create(); });
    // Focus goes to the key field only for the kinds that placed it.
    if (!editKeyboard_->isHidden())
        editKeyboard_->setFocus();
    UpdateGrab();
    return true;
}

// Returns at once when a result is already set. The function passed ends the dialog as Cancel if
// the wait calls it.
DialogResult AssignmentDialog::WaitForResult() {
    if (modalResult_ == DialogResult::Pending)
        wait_.Wait(this, [this] { EndDialog(DialogResult::Cancel); });
    return modalResult_;
}

DialogResult AssignmentDialog::CloseDialog(ButtonSlot& slot) {
    // Runs on every exit, a failed opening included: it takes back the filter, the capture and the
    // grab before hiding, and drops the skin, which frees the dialog for the next request.
    qApp->removeEventFilter(this);
    SetKeyCapture(false, true);
    recording_ = false;
    grab_.Release();
    hide();
    // Pending counts as Cancel, so a failed opening never writes the slot.
    const DialogResult result =
        modalResult_ == DialogResult::Ok ? DialogResult::Ok : DialogResult::Cancel;
    if (result == DialogResult::Ok)
        slot = workSlot_;
    skin_.reset();
    return result;
}

// Ends the wait with a result. The result is stored before wait_.End so that WaitForResult returns
// it rather than Pending.
void AssignmentDialog::EndDialog(DialogResult result) {
    // SetRecording needs the skin; recording_ is cleared either way.
    if (skin_)
        SetRecording(false, false);
    recording_ = false;
    SetKeyCapture(false, true);
    if (kind_ == AssignmentDialogKind::MacroManager && skin_) {
        // A name still being typed is dropped with the dialog; the next
        // opening finds every control enabled.
        editMacroName_->hide();
        SetEditorEnabled(true, true);
    }
    modalResult_ = result;
    wait_.End();
}

void AssignmentDialog::PlaceWindow() {
    // The window is exactly as big as the skin picture, and imageMain_ fills it.
    const QSize size = skin_->Size();
    setFixedSize(size);
    imageMain_->setGeometry(QRect(QPoint(0, 0), size));

    // The description's start position is relative to the main window; the
    // dialog stays on the screen wherever that window is.
    move(PlaceOverWindow(services_.mainWindow, size, skin_->StartPos()));
}

// Makes the open kind's skin items behave as checks and places the Qt widgets on the items that
// stand for them. repeatMinimum_ is 0 for the key and select kinds and 1 for the manager, where a
// stored loop count of 0 is shown as 1.
void AssignmentDialog::SetUpForType() {
    Skin& skin = *skin_;
    switch (kind_) {
    case AssignmentDialogKind::ComboKey:
        skin.MakeCheck(NoneItem, -1);
        skin.MakeCheckList(ModifierItems, -1);
        PlaceControl(items::SingleKeyField, *editKeyboard_);
        break;
    case AssignmentDialogKind::KeyboardKey:
        repeatMinimum_ = 0;
        PlaceControl(items::KeyField, *editKeyboard_);
        // A field whose item the skin lacks is hidden and made read-only.
        editSpeed_->setReadOnly(!PlaceControl(items::SpeedField, *editSpeed_));
        editRepeat_->setReadOnly(!PlaceControl(items::TimesField, *editRepeat_));
        break;
    case AssignmentDialogKind::MacroManager: {
        repeatMinimum_ = 1;
        skin.MakeCheckList({DelayItem, LoopTimesItem, RecordItem}, -1);
        // Loop times is always checked when the manager opens.
        skin.SetChecked(LoopTimesItem, true);
        PlaceControl(MacroListItem, *listMacro_);
        PlaceControl(EventListItem, *listMacroData_);
        editRepeat_->setReadOnly(!PlaceControl(items::LoopTimesField, *editRepeat_));
        // The list items get white on black first, and the lists then read their colours from the
        // same items.
        for (const QString& name : {MacroListItem, EventListItem})
            skin.SetColours(name, White, Black, false);
        if (const SkinControl* item = skin.FindButton(MacroListItem))
            SetListColours(*listMacro_, item->TextColour, item->BackColour);
        if (const SkinControl* item = skin.FindButton(EventListItem))
            SetListColours(*listMacroData_, item->TextColour, item->BackColour);
        // The rename field is not a scroll area, so it takes only the palette.
        SetListColours(*editMacroName_, White, Black);
        listMacro_->setEnabled(true);
        // Recording starts off each time the manager opens.
        SetRecording(false, false);
        break;
    }
    case AssignmentDialogKind::MacroSelect:
        repeatMinimum_ = 0;
        skin.MakeCheckList(RepeatItems, 0);
        break;
    }
}

// Sets the title and every caption for the open kind; the default title matches ComboKey, and the
// switch overwrites it.
void AssignmentDialog::SetCaptionTexts() {
    Skin& skin = *skin_;
    int title = Lang::ComboKey;
    switch (kind_) {
    case AssignmentDialogKind::ComboKey:
        title = Lang::ComboKey;
        break;
    case AssignmentDialogKind::KeyboardKey:
        title = Lang::KeyboardKeys;
        break;
    case AssignmentDialogKind::MacroManager:
        title = Lang::MacroManager;
        break;
    case AssignmentDialogKind::MacroSelect:
        title = Lang::MacroSelect;
        break;
    }
    // The desktop names the window by its title (task switchers, tests).
    setWindowTitle(LanguageText(title));
    auto style = [&](const QString& name, const QString& text, int align, int size, int colour,
                     bool disable) {
        skin.SetCaptionStyle(
            name, text, {.align = align, .fontSize = size, .colour = colour, .disable = disable});
    };
    style(items::DialogTitle, LanguageText(title), AlignCentre, 14, White, true);
    style(items::SingleKeyCaption, LanguageText(Lang::SingleKey), AlignLeft, 8, Grey, true);
    style(items::MacroListCaption, LanguageText(Lang::MacroDefinitions), AlignCentre, 8, Unchanged,
          true);
    style(items::EventListCaption, LanguageText(Lang::KeySequence), AlignCentre, 8, Unchanged,
          true);
    for (const QString& name : OkItems)
        style(name, LanguageText(Lang::Ok), AlignCentre, 10, White, false);
    for (const QString& name : CancelItems)
        style(name, LanguageText(Lang::Cancel), AlignCentre, 10, White, false);
    style(NewItem, LanguageText(Lang::MacroNew), AlignCentre, 10, White, false);
    style(DeleteItem, LanguageText(Lang::MacroDelete), AlignCentre, 10, White, false);
    style(RecordItem, RecordCaption(), AlignCentre, 10, White, false);
    // Check rows: the words stand right of the box.
    const std::pair<QString, int> rows[] = {{DelayItem, Lang::MacroDelay},
                                            {LoopTimesItem, Lang::MacroLoop}};
    for (const auto& [name, text] : rows) {
        if (SkinControl* row = skin.FindButton(name)) {
            // The words start RowCaptionIndent pixels right of the row's left edge, beside its
            // box, so a row at left 40 writes from 68.
            SkinRect words = row->Area.Rect;
            words.left += RowCaptionIndent;
            skin.SetCaptionStyle(
                *row, LanguageText(text),
                {.align = AlignLeft, .fontSize = 9, .colour = LightGrey, .textRect = words});
        }
    }
    // Disabled buttons (New and OK with a full table or while naming) read
    // plainly as such.
    skin.SetDisabledTextColour(OkItems + CancelItems + QStringList{NewItem, DeleteItem, RecordItem},
                               DisabledText);
    // The hint and limit items are both optional; each keeps its own text area and wraps inside
    // it.
    if (SkinControl* hint = skin.FindButton(CaptureHintItem))
        skin.SetCaptionStyle(*hint, CaptureHint(),
                             {.align = AlignLeft,
                              .fontSize = 8,
                              .colour = Grey,
                              .disable = true,
                              .wordWrap = true,
                              .textRect = hint->TextRect});
    if (SkinControl* limit = skin.FindButton(CaptureLimitItem))
        skin.SetCaptionStyle(*limit, CaptureLimit(),
                             {.align = AlignLeft,
                              .fontSize = 8,
                              .colour = LimitText,
                              .disable = true,
                              .wordWrap = true,
                              .textRect = limit->TextRect});
    // Accessible names use the same language texts as the captions, so they change with the
    // language too.
    NameForTools();
}

void AssignmentDialog::NameForTools() {
    // Fields and lists have no words of their own: the captions beside them
    // name them. Skin buttons drawn as pictures get their meaning.
    editKeyboard_->setAccessibleName(LanguageText(Lang::SingleKey));
    // The key field's description is the same hint the skin shows, so it changes while recording.
    editKeyboard_->setAccessibleDescription(CaptureHint());
    editSpeed_->setAccessibleName(LanguageText(Lang::MacroDelay));
    editRepeat_->setAccessibleName(LanguageText(Lang::MacroLoop));
    listMacro_->setAccessibleName(LanguageText(Lang::MacroDefinitions));
    listMacroData_->setAccessibleName(LanguageText(Lang::KeySequence));
    editMacroName_->setAccessibleName(LanguageText(Lang::Rename));
    // Pairs of skin item and language text; items not listed end with an empty accessible name.
    const std::pair<QString, int> named[] = {{ModifierItems[0], Lang::Ctrl},
                                             {ModifierItems[1], Lang::Shift},
                                             {ModifierItems[2], Lang::Alt},
                                             {ModifierItems[3], Lang::Win},
                                             {NoneItem, Lang::Disable},
                                             {MacroItem, Lang::MacroSelect},
                                             {RepeatItems[0], Lang::RepeatCount},
                                             {RepeatItems[1], Lang::RepeatUntilPressed},
                                             {RepeatItems[2], Lang::RepeatUntilReleased}};
    for (SkinItemKey* key : itemKeys_) {
        // Each name is cleared first, so only the keys in the table end with a name.
        key->setAccessibleName(QString());
        for (const auto& [item, text] : named)
            if (key->Item() == item)
                key->setAccessibleName(LanguageText(text));
        if (key->Item() == RecordItem)
            key->setAccessibleDescription(LanguageText(Lang::RecordingHint));
    }
}

// Empty unless a capture is installed or wanted and the dialog is visible; an installed grab that
// reaches the desktop keys also gives an empty text.
QString AssignmentDialog::CaptureLimit() const {
    // Said whenever a capture is wanted without the whole keyboard, so that a
    // combination the desktop takes for itself is not silently lost: also
    // while the capture waits for the dialog to be in front again (GNOME
    // Shell takes the focus while it asks whether the program may have the
    // desktop's keys).
    const bool wanted = captureInstalled_ || captureWanted_;
    if (!wanted || !isVisible() || (captureInstalled_ && grab_.DesktopKeysReach()))
        return QString();
    return QStringLiteral("Keys the desktop keeps (Alt+Tab, Super) cannot be captured here.");
}

// Writes and presents the caption only when its text changed, so repeated calls cause no repaint.
void AssignmentDialog::ShowCaptureLimit() {
    if (!skin_)
        return;
    if (SkinControl* limit = skin_->FindButton(CaptureLimitItem);
        limit && limit->Caption != CaptureLimit()) {
        skin_->SetCaption(CaptureLimitItem, CaptureLimit());
        skin_->Present();
    }
}

// Recording takes precedence: while it runs, the recording hint is given whatever the kind.
QString AssignmentDialog::CaptureHint() const {
    // Where every key goes to the capture, the keyboard cannot leave the
    // dialog; the hint says what does.
    if (recording_)
        return LanguageText(Lang::RecordingHint);
    if (kind_ == AssignmentDialogKind::ComboKey || kind_ == AssignmentDialogKind::KeyboardKey)
        return LanguageText(Lang::KeyFieldHint);
    return QString();
}

// Only MacroSelect fills the menu. Each action's data is its index in the table, which MacroChosen
// passes to SelectMacro.
void AssignmentDialog::FillMacroMenu() {
    popupMacro_->clear();
    if (kind_ != AssignmentDialogKind::MacroSelect)
        return;
    LoadMacros(macros_, services_.homeFolder);
    const QStringList names = ListNames(macros_);
    for (int k = 0; k < names.size(); ++k) {
        QAction* item = popupMacro_->addAction(names[k]);
        item->setData(k);
    }
}

// CommitWorkSlot passes the current row to StoreMacro as the table index, so the rows follow
// ListNames' order.
void AssignmentDialog::FillMacroList() {
    selecting_ = true;
    listMacro_->clear();
    for (const QString& name : ListNames(macros_)) {
        auto* line = new QListWidgetItem(name, listMacro_);
        line->setSizeHint(QSize(0, MacroLineHeight));
    }
    selecting_ = false;
}

// Puts a widget over the skin item with that name and hides the item's own drawing; returns false
// and hides the widget when there is no skin or no such item. An item from (10,20) to (110,36)
// gives a widget 100 by 16 at (10,20).
bool AssignmentDialog::PlaceControl(const QString& itemName, QWidget& control) {
    SkinControl* item = skin_ ? skin_->FindButton(itemName) : nullptr;
    if (!item) {
        control.hide();
        return false;
    }
    const SkinRect& r = item->Area.Rect;
    item->Visible = false;
    control.setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    control.show();
    control.raise();
    return true;
}

// keyFieldTag_ is 0 for a key with no name, which CommitWorkSlot refuses for a keyboard key.
void AssignmentDialog::SetKeyField(KeyIndex key) {
    const QString name = KeyName(key);
    keyFieldTag_ = name.isEmpty() ? 0 : key;
    editKeyboard_->setText(name);
}

// With none true, every modifier is disabled and shown unchecked; the flags in workSlot_ are left
// as they are.
void AssignmentDialog::ShowModifiers(bool none) {
    for (int k = 0; k < ModifierItems.size(); ++k) {
        skin_->SetEnabled(ModifierItems[k], !none);
        skin_->SetChecked(ModifierItems[k],
                          !none && workSlot_.details.ComboFlagSet(ModifierFlags[size_t(k)]));
    }
}

// Shows workSlot_ in the controls of its category. withSettings also loads the macro's loop count,
// delay and repeat checks; without it, only the events are redrawn.
void AssignmentDialog::RefreshDialogView(bool withSettings) {
    if (!skin_)
        return;
    switch (workSlot_.function.Category()) {
    case CategoryCombo: {
        SetKeyField(ComboKeyOf(workSlot_));
        const bool none = workSlot_.details.ComboFlagSet(ComboFlag::NoModifier);
        skin_->SetChecked(NoneItem, none);
        ShowModifiers(none);
        break;
    }
    case CategoryKey:
        SetKeyField(workSlot_.function.SingleKey());
        // The speed and times of a keyboard key are not kept in the slot;
        // the fields start from their lowest values each time.
        editSpeed_->setText(QStringLiteral("0"));
        editRepeat_->setText(QStringLiteral("0"));
        break;
    case CategoryMacro:
        listMacroData_->clear();
        // Events whose key has no name are left out of the list, so the next commit, which writes
        // only listed events, drops them.
        for (const MacroEvent event : ReadMacroEvents(workSlot_.function)) {
            if (!KeyName(MacroEventKey(event)).isEmpty())
                AddEventLine(event, false);
        }
        FitEventList();
        if (withSettings) {
            const int loops = workSlot_.details.LoopCount();
            // A stored loop count of 0 shows as 1, the manager's minimum.
            editRepeat_->setText(QString::number(loops == 0 ? 1 : loops));
            skin_->SetChecked(DelayItem, workSlot_.details.DelayOn() != 0);
            skin_->SetChecked(RepeatItems[1], workSlot_.details.RepeatMode(2) != 0);
            skin_->SetChecked(RepeatItems[0], workSlot_.details.RepeatMode(1) != 0);
            skin_->SetChecked(RepeatItems[2], workSlot_.details.RepeatMode(3) != 0);
        }
        break;
    default:
        break;
    }
    skin_->Present();
}

// Writes the controls back into workSlot_. False means there is nothing usable to commit, and the
// dialog then ends as Cancel. savingAllowed lets the macro manager call SaveMacros.
bool AssignmentDialog::CommitWorkSlot(bool savingAllowed) {
    switch (workSlot_.function.Category()) {
    case CategoryCombo: {
        // The key field's tag, which is 0 when no key is named.
        const KeyIndex key = keyFieldTag_;
        std::vector<KeyIndex> modifiers;
        // With None checked, the flags are left alone and the combination gets no modifier keys;
        // otherwise each checked box sets its flag and adds its left-hand key, in Ctrl, Shift,
        // Alt, Win order.
        if (!skin_ || !skin_->IsChecked(NoneItem)) {
            for (int k = 0; k < ModifierItems.size(); ++k) {
                const bool checked = skin_ && skin_->IsChecked(ModifierItems[k]);
                workSlot_.details.SetComboFlag(ModifierFlags[size_t(k)], checked);
                if (checked)
                    modifiers.push_back(ModifierKeys[size_t(k)]);
            }
        }
        return WriteComboEvents(workSlot_.function, modifiers, key);
    }
    case CategoryKey:
        if (keyFieldTag_ == 0)
            return false;
        workSlot_.function.SetSingleKey(keyFieldTag_);
        return true;
    case CategoryMacro: {
        const std::vector<MacroEvent> events = ListedEvents();
        // Refused when the list holds more than MaxEvents events or the selection is not a valid
        // macro.
        if (events.size() > size_t(MaxEvents) || !ValidSelection())
            return false;
        const int index = listMacro_->currentRow();
        // The events go into the function first, so StoreMacro stores the slot with them. A typed
        // loop count passes through NumberFieldText with minimum 1, which keeps it within 1..255
        // for the uint8_t.
        WriteMacroEvents(workSlot_.function, events);
        // The loop-times field is editable in the macro manager; what the
        // user typed there is kept rather than silently dropped.
        if (kind_ == AssignmentDialogKind::MacroManager && !editRepeat_->isReadOnly() &&
            !editRepeat_->isHidden())
            workSlot_.details.SetLoopCount(
                static_cast<uint8_t>(NumberFieldText(editRepeat_->text(), 1).toInt()));
        // A failed store ends the commit; the list line is renamed only after the table has taken
        // the slot.
        if (!StoreMacro(macros_, index, workSlot_))
            return false;
        if (QListWidgetItem* line = listMacro_->item(index))
            line->setText(workSlot_.details.ShownName());
        // Only the manager saves; a macro picker stores into the in-memory table alone.
        if (savingAllowed && kind_ == AssignmentDialogKind::MacroManager)
            SaveMacros(macros_, services_.homeFolder);
        return true;
    }
    default:
        return false;
    }
}

// OK ends with Ok only when the commit succeeds. A failed commit ends as Cancel, which leaves the
// caller's slot as it was.
void AssignmentDialog::ButtonEvent(Skin& skin, SkinControl& control) {
    if (OkItems.contains(control.Name)) {
        EndDialog(CommitWorkSlot(true) ? DialogResult::Ok : DialogResult::Cancel);
        return;
    }
    if (CancelItems.contains(control.Name) || CloseItems.contains(control.Name)) {
        EndDialog(DialogResult::Cancel);
        return;
    }
    (void)skin;
    // Other items in the KeyboardKey kind do nothing here; its fields are Qt widgets.
    switch (kind_) {
    case AssignmentDialogKind::ComboKey:
        ComboClick(control);
        break;
    case AssignmentDialogKind::MacroManager:
        MacroManagerClick(control);
        break;
    case AssignmentDialogKind::MacroSelect:
        MacroSelectClick(control);
        break;
    case AssignmentDialogKind::KeyboardKey:
        break;
    }
}

// A modifier check sets its flag to the box's new state. None also redraws the four modifiers as
// disabled or enabled.
void AssignmentDialog::ComboClick(const SkinControl& control) {
    const int modifier = Skin::IndexOfName(control.Name, ModifierItems);
    if (modifier >= 0) {
        workSlot_.details.SetComboFlag(ModifierFlags[size_t(modifier)], control.Checked);
        return;
    }
    if (control.Name == NoneItem) {
        workSlot_.details.SetComboFlag(ComboFlag::NoModifier, control.Checked);
        ShowModifiers(control.Checked);
        skin_->Present();
    }
}

void AssignmentDialog::MacroSelectClick(SkinControl& control) {
    if (control.Name == MacroItem) {
        const SkinRect& r = control.Area.Rect;
        // The menu opens under the item's left edge, one pixel in; ExecPopup, when given, also
        // receives the item's width.
        const QPoint screen = imageMain_->mapToGlobal(QPoint(r.left + 1, r.bottom));
        QAction* chosen = services_.ExecPopup
                              ? services_.ExecPopup(*popupMacro_, screen, r.right - r.left)
                              : popupMacro_->exec(screen);
        if (chosen)
            MacroChosen(chosen);
        return;
    }
    // A repeat item clears all three modes and sets the one clicked, so RepeatItems[1] sets mode 2
    // to 1.
    const int repeat = Skin::IndexOfName(control.Name, RepeatItems);
    if (repeat >= 0) {
        for (int n = 1; n <= 3; ++n)
            workSlot_.details.SetRepeatMode(n, 0);
        workSlot_.details.SetRepeatMode(repeat + 1, 1);
    }
}

// The chosen index is also kept on the menu as its "tag" property; only MacroSelect shows it and
// selects that macro.
void AssignmentDialog::MacroChosen(QAction* item) {
    if (!item || !skin_)
        return;
    popupMacro_->setProperty("tag", item->data());
    if (kind_ != AssignmentDialogKind::MacroSelect)
        return;
    skin_->SetCaption(MacroItem, item->text());
    skin_->Present();
    SelectMacro(item->data().toInt());
}

// Rewrites the field only when the text differs, so the textChanged that setText causes finds the
// text already correct and stops.
void AssignmentDialog::NumberFieldChanged(QLineEdit& field, int minimum) {
    const QString text = field.text();
    const QString wanted = NumberFieldText(text, minimum);
    if (wanted != text)
        field.setText(wanted);
}

// Reads back the event stored in each line's UserRole; the list order is the macro's order.
std::vector<MacroEvent> AssignmentDialog::ListedEvents() const {
    std::vector<MacroEvent> events;
    events.reserve(size_t(listMacroData_->count()));
    for (int i = 0; i < listMacroData_->count(); ++i)
        events.push_back(
            static_cast<MacroEvent>(listMacroData_->item(i)->data(Qt::UserRole).toUInt()));
    return events;
}

void AssignmentDialog::AddEventLine(MacroEvent event, bool fitAndScroll) {
    // Both icons are built on the first call and shared by every line after it.
    static const QIcon pressed = StateImage(true);
    static const QIcon released = StateImage(false);
    auto* line = new QListWidgetItem(MacroEventIsPress(event) ? pressed : released,
                                     KeyName(MacroEventKey(event)), listMacroData_);
    line->setData(Qt::UserRole, uint(event));
    if (fitAndScroll)
        FitEventList();
}

void AssignmentDialog::FitEventList() {
    // One column as wide as the list: nothing to scroll sideways; the newest
    // event is always in view.
    listMacroData_->scrollToBottom();
}

// The close is ignored and the window only hidden, so the dialog object stays for the next
// request; a close while the result is pending cancels.
void AssignmentDialog::closeEvent(QCloseEvent* event) {
    // Closed by the desktop (a close key or the taskbar): cancelled.
    if (skin_ && modalResult_ == DialogResult::Pending)
        EndDialog(DialogResult::Cancel);
    event->ignore();
    hide();
}

std::function<DialogResult(AssignmentDialogKind kind, const QString& skinFile, ButtonSlot& slot)>
MakeAssignmentDialogRunner(AssignmentDialogServices services) {
    // Both pointers are shared, so every copy of the returned function uses the same dialog.
    auto window = std::make_shared<QPointer<AssignmentDialog>>();
    auto owned = std::make_shared<std::unique_ptr<AssignmentDialog>>();
    return [services = std::move(services), window,
            owned](AssignmentDialogKind kind, const QString& skinFile, ButtonSlot& slot) {
        // With a main window the dialog is its child, and the QPointer empties if Qt deletes it,
        // so the next call creates another. Without one, owned keeps the dialog alive as long as
        // any copy of the runner exists.
        if (!*window) {
            if (services.mainWindow) {
                *window = new AssignmentDialog(services, services.mainWindow);
            } else {
                *owned = std::make_unique<AssignmentDialog>(services);
                *window = owned->get();
            }
        }
        // A call while the dialog is open gets Cancel from RunAssignmentDialog.
        return (*window)->RunAssignmentDialog(kind, skinFile, slot);
    };
}

} // namespace halvorn

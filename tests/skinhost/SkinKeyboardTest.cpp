// The keyboard on a skin host: Tab order, rows for the arrows, keys that
// click, the focus ring only after the keyboard moved, and the objects
// screen readers get.

#include "SkinTestSupport.h"

#include "skinhost/SkinAccessible.h"
#include "skinhost/SkinHostWidget.h"
#include "support/TestApplication.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace halvorn {
namespace {

// Makes the QApplication before the first test, since every test here builds widgets and sends
// them events.
[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new test::TestApplicationEnvironment<QApplication>);

// A window with one host showing a synthetic skin:
//   row 1: B (right), A (left, a little lower: still row 1)
//   row 2: R1 R2 R3, a radio group; the middle one disabled
//   row 3: a label, a hidden button, a check box
struct Window {
    // A starts at x 0 and B at x 60 with their tops only 4 pixels apart, and the Tab test expects
    // A before B: within a row, reading order goes by left position, not by top.
    Window()
        : files({"B,60,0,20,20", "A,0,4,20,20", "R1,0,30,20,20", "R2,30,30,20,20", "R3,60,30,20,20",
                 "Label,0,60,40,10", "Hidden,50,60,10,10", "C,70,60,10,10"}) {
        host = new SkinHostWidget(&window);
        // Records the name of each control the skin reports as clicked, so the tests can tell
        // which keys clicked what and that moving the focus clicked nothing.
        skin = Skin::Create(files.Folder(), files.File(), 0, 0, host,
                            [this](Skin&, SkinControl& b) { events.push_back(b.Name); });
        skin->MakeCheckList({"R1", "R2", "R3"}, 0);
        skin->SetEnabled("R2", false);
        // With disable set, Label is no Tab stop, and tools see it as StaticText named Words.
        skin->SetCaptionStyle("Label", QStringLiteral("Words"), {.disable = true});
        skin->FindButton("Hidden")->Visible = false;
        skin->MakeCheck("C", -1);
        skin->RepaintAll();
        host->EnableKeyboard(true);
        window.resize(200, 100);
        window.show();
        // The window must be active and the host must hold the focus, because Key sends to
        // QApplication::focusWidget(). OtherFocusReason is not a keyboard reason, so no ring shows
        // at first.
        QApplication::setActiveWindow(&window);
        host->setFocus(Qt::OtherFocusReason);
        // Runs the posted focus and paint events before a test reads the focused control or grabs
        // the host.
        QApplication::processEvents();
    }
    // Sends to whatever widget holds the focus, as a real key would, then runs what the key
    // posted.
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(QApplication::focusWidget(), &press);
        QApplication::processEvents();
    }
    QString Focused() const {
        // Empty when no control holds the focus.
        return host->FocusedControl() ? host->FocusedControl()->Name : QString();
    }
    test::SyntheticSkin files;
    QWidget window;
    SkinHostWidget* host = nullptr;
    std::unique_ptr<Skin> skin;
    QStringList events;
};

TEST(SkinKeyboard, TabWalksOperableControlsInReadingOrderAndWraps) {
    Window w;
    ASSERT_TRUE(w.host->hasFocus());
    EXPECT_EQ(w.Focused(), "A") << "the first stop when the host takes the focus";
    QStringList order;
    // From A, five Tabs visit B, R1, R3, C and then A again: the disabled R2, the invisible Hidden
    // and the disabled Label are passed over.
    for (int i = 0; i < 5; ++i) {
        w.Key(Qt::Key_Tab);
        order << w.Focused();
    }
    EXPECT_EQ(order, QStringList({"B", "R1", "R3", "C", "A"}))
        << "disabled, hidden and labels are skipped; the end wraps round";
    // Backtab from A wraps backwards to the last stop, C.
    w.Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(w.Focused(), "C");
    EXPECT_TRUE(w.events.isEmpty()) << "moving the focus clicks nothing";
}

TEST(SkinKeyboard, ArrowsMoveInARowAndKeysClick) {
    Window w;
    w.host->FocusControl(w.skin->FindButton("R1"), true);
    // Trace: Right from R1 skips the disabled R2 to R3, a second Right wraps to R1, Left wraps
    // back to R3, and Space clicks R3.
    w.Key(Qt::Key_Right);
    EXPECT_EQ(w.Focused(), "R3") << "the disabled radio is skipped";
    w.Key(Qt::Key_Right);
    EXPECT_EQ(w.Focused(), "R1") << "round the row";
    w.Key(Qt::Key_Left);
    w.Key(Qt::Key_Space);
    EXPECT_EQ(w.events, QStringList{"R3"});
    EXPECT_TRUE(w.skin->IsChecked("R3"));
    w.host->FocusControl(w.skin->FindButton("C"), true);
    w.Key(Qt::Key_Return);
    // C shares its row only with controls that are no stops, so Down leaves the focus where it is.
    w.Key(Qt::Key_Down); // not a row: nothing
    EXPECT_EQ(w.events, QStringList({"R3", "C"}));
    EXPECT_TRUE(w.skin->IsChecked("C"));
    EXPECT_EQ(w.Focused(), "C");
}

TEST(SkinKeyboard, RingOnlyAfterTheKeyboardAndGoneWithThePointer) {
    Window w;
    QApplication::processEvents();
    const QImage untouched = w.host->grab().toImage();
    EXPECT_FALSE(w.host->FocusRingShown()) << "focus given by the window shows no ring";
    w.Key(Qt::Key_Tab);
    ASSERT_TRUE(w.host->FocusRingShown());
    const QRect ring = w.host->FocusRingRect();
    // B's rectangle (60, 0, 20, 20) grown by 3 on every side gives (57, -3, 26, 26).
    EXPECT_EQ(ring, QRect(57, -3, 26, 26)) << "B's rectangle, 3 pixels out";
    const QImage ringed = w.host->grab().toImage();
    // Two light pixels between dark ones on the ring's left side.
    const int y = 10;
    // Column 57 is the ring's outer edge, 58 and 59 are light, and 60 is where B begins.
    EXPECT_EQ(ringed.pixel(57, y), qRgb(0, 0, 0));
    EXPECT_EQ(ringed.pixel(58, y), qRgb(255, 255, 0));
    EXPECT_EQ(ringed.pixel(59, y), qRgb(255, 255, 0));
    EXPECT_EQ(ringed.pixel(60, y), qRgb(0, 0, 0));

    // The point (150, 90) lies past every control (C ends at x 80, the last row at y 70), so this
    // click lands on no control.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(150, 90),
                      w.host->mapToGlobal(QPointF(150, 90)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w.host, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(150, 90),
                        w.host->mapToGlobal(QPointF(150, 90)), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w.host, &release);
    EXPECT_FALSE(w.host->FocusRingShown());
    EXPECT_EQ(w.host->grab().toImage(), untouched) << "every pixel the skin's again";
}

TEST(SkinKeyboard, ToolsSeeRolesNamesStatesAndActions) {
    Window w;
    // Names A "Apply" and marks B as not the window's own, so B is left out of the children.
    w.host->SetDescriber([](const Skin&, const SkinControl& control) {
        SkinControlFacts facts;
        if (control.Name == "A")
            facts.name = QStringLiteral("Apply");
        if (control.Name == "B")
            facts.present = false;
        return facts;
    });
    QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(w.host);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->role(), QAccessible::Pane);
    QStringList seen;
    // Expected children in order: A, R1, R2, R3, Label and C, which puts R2 at index 2 and C at
    // index 5.
    for (int i = 0; i < pane->childCount(); ++i) {
        QAccessibleInterface* c = pane->child(i);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->parent()->object(), w.host);
        EXPECT_EQ(pane->indexOfChild(c), i);
        seen << QStringLiteral("%1:%2").arg(c->text(QAccessible::Name)).arg(int(c->role()));
    }
    const auto role = [](QAccessible::Role r) {
        return QString::number(int(r));
    };
    EXPECT_EQ(
        seen,
        QStringList({"Apply:" + role(QAccessible::PushButton), ":" + role(QAccessible::RadioButton),
                     ":" + role(QAccessible::RadioButton), ":" + role(QAccessible::RadioButton),
                     "Words:" + role(QAccessible::StaticText), ":" + role(QAccessible::CheckBox)}))
        << "B is not the window's own; the hidden one is left out";

    QAccessibleInterface* r2 = pane->child(2);
    EXPECT_TRUE(r2->state().disabled);
    EXPECT_FALSE(r2->state().focusable);
    QAccessibleInterface* check = pane->child(5);
    EXPECT_TRUE(check->state().checkable);
    EXPECT_FALSE(check->state().checked);
    QAccessibleActionInterface* actions = check->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    // The action is only queued, so nothing is clicked until processEvents runs.
    actions->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(w.events.isEmpty()) << "a tool's action runs from the event loop";
    QApplication::processEvents();
    EXPECT_EQ(w.events, QStringList{"C"});
    EXPECT_TRUE(check->state().checked);

    // The pane outlives the skin and afterwards reports no children.
    w.skin.reset();
    EXPECT_EQ(pane->childCount(), 0) << "no skin, no controls";
}

} // namespace
} // namespace halvorn

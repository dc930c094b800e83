#include "dialogs/SkinnedMessageBox.h"

#include "settings/Languages.h"
#include "skin/Skin.h"
#include "skinhost/SkinItemKey.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace halvorn {
namespace {

// A box skin of 240 x 120 with every item the box knows; `leaveOut` names
// items to drop, `normal` replaces the Normal picture's file name.
class BoxSkins {
public:
    BoxSkins() {
        QImage picture(240, 120, QImage::Format_RGB32);
        picture.fill(QColor(40, 40, 60));
        EXPECT_TRUE(picture.save(Path() + QStringLiteral("box.bmp"), "BMP"));
        QFile broken(Path() + QStringLiteral("broken.bmp"));
        EXPECT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("BM not really a picture");
    }

    QString Path() const { return dir_.path() + QLatin1Char('/'); }

    QString Write(const QString& file, const QStringList& leaveOut = {},
                  const QString& normal = QStringLiteral("box.bmp")) const {
        const char* const lines[] = {
            "Caption Title,10,4,200,20",     "Caption Message,10,28,220,40",
            "Caption Message1,10,70,220,14", "BUTTON_EXIT,214,4,20,20",
            "BUTTON_OK1,10,90,50,24",        "BUTTON_OK,70,90,50,24",
            "BUTTON_CANCEL,130,90,50,24",
        };
        QByteArray text = "[SCREEN]\nNormal=" + normal.toUtf8() + "\n[BUTTONPOS]\n";
        int n = 0;
        for (const char* line : lines) {
            const QString name = QString::fromLatin1(line).section(QLatin1Char(','), 0, 0);
            if (!leaveOut.contains(name)) {
                text += "Button" + QByteArray::number(++n) + "=" + line + "\n";
            }
        }
        QFile f(Path() + file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return file;
    }

private:
    QTemporaryDir dir_;
};

// Clicks a skin item of the open box as the pointer would: press, release.
void ClickItem(SkinnedMessageBox& box, const QString& name) {
    SkinControl* button = box.WindowSkin()->FindButton(name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    const SkinRect& a = button->Area.Rect;
    const QRect r(a.left, a.top, a.Width(), a.Height());
    box.WindowSkin()->MouseUpdate(r.center().x(), r.center().y(), true, true);
    box.WindowSkin()->MouseUpdate(r.center().x(), r.center().y(), true, false);
}

// Runs `whileOpen` once the box is open, then ends the box with Escape if
// it is still open, so that a failing case never hangs.
int RunBox(SkinnedMessageBox& box, const QString& file, const std::function<void()>& whileOpen,
           const QString& title = QString(), QWidget* owner = nullptr) {
    bool ran = false;
    QTimer::singleShot(0, &box, [&] {
        ran = true;
        whileOpen();
        if (box.isVisible()) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&box, &escape);
        }
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &box, [&] { box.reject(); });
    guard.start(5000);
    const int result =
        int(box.ShowMessageBox(file, QStringLiteral("Message"), title, QString(), owner));
    if (!ran) {
        QCoreApplication::processEvents(); // a box that never opened leaves the timer pending
    }
    return result;
}

TEST(MessageBox, EachAnsweringItemGivesItsResult) {
    BoxSkins skins;
    const QString file = skins.Write(QStringLiteral("skin_message.ini"));
    SkinnedMessageBox box;
    box.SetSkinsFolder(skins.Path());
    const struct {
        const char* item;
        int result;
    } cases[] = {{"BUTTON_OK1", 1}, {"BUTTON_OK", 1}, {"BUTTON_CANCEL", 2}, {"BUTTON_EXIT", 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(RunBox(box, file, [&] { ClickItem(box, QLatin1String(c.item)); }), c.result)
            << c.item;
        EXPECT_EQ(box.WindowSkin(), nullptr) << "the skin outlives the box";
    }
    // Labels raise nothing; Escape (any other way out) gives 2.
    EXPECT_EQ(RunBox(box, file, [&] { ClickItem(box, QStringLiteral("Caption Message")); }), 2);
}

TEST(MessageBox, FocusedAnswerTakesReturnAndSpace) {
    BoxSkins skins;
    const QString file = skins.Write(QStringLiteral("skin_message.ini"), {"BUTTON_OK1"});
    SkinnedMessageBox box;
    box.SetSkinsFolder(skins.Path());
    auto key = [&box](const char* item) {
        return box.findChild<SkinItemKey*>(QStringLiteral("Key ") + QLatin1String(item));
    };
    auto send = [](QWidget* to, int k) {
        ASSERT_NE(to, nullptr);
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QCoreApplication::sendEvent(to, &press);
    };
    // OK has the focus as the box opens: Return answers OK, and so does Space.
    for (const int k : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Space)}) {
        EXPECT_EQ(RunBox(box, file,
                         [&] {
                             EXPECT_EQ(box.focusWidget(), key("BUTTON_OK"));
                             send(box.focusWidget(), k);
                         }),
                  1)
            << k;
    }
    // Tab moves the focus to Cancel, whose Space or Return answers Cancel.
    EXPECT_EQ(RunBox(box, file,
                     [&] {
                         QWidget* first = box.focusWidget();
                         ASSERT_NE(first, nullptr);
                         EXPECT_EQ(first->nextInFocusChain(), key("BUTTON_CANCEL"));
                         send(key("BUTTON_CANCEL"), Qt::Key_Space);
                     }),
              2);
}

TEST(MessageBox, CaptionsFollowTheLanguageAndTheTable) {
    BoxSkins skins;
    const QString file = skins.Write(QStringLiteral("skin_message.ini"));
    SkinnedMessageBox box;
    box.SetSkinsFolder(skins.Path());
    SetCurrentLanguageList(LanguageList::English);
    auto caption = [&](const char* item) {
        return box.WindowSkin()->FindButton(QLatin1String(item));
    };
    RunBox(box, file, [&] {
        EXPECT_EQ(caption("Caption Title")->Caption, QStringLiteral("Warning!"));
        EXPECT_FALSE(caption("Caption Title")->WordWrap);
        EXPECT_FALSE(caption("Caption Title")->Enabled); // a label
        EXPECT_TRUE(caption("Caption Message")->WordWrap);
        EXPECT_EQ(caption("Caption Message")->Align, -1);
        EXPECT_EQ(caption("BUTTON_OK")->Caption, QStringLiteral("OK"));
        EXPECT_EQ(caption("BUTTON_CANCEL")->Caption, QStringLiteral("Cancel"));
        EXPECT_TRUE(caption("BUTTON_OK")->Enabled);
        EXPECT_EQ(box.size(), QSize(240, 120));
    });
    SetCurrentLanguageList(LanguageList::Turkish);
    RunBox(box, file, [&] {
        EXPECT_EQ(caption("Caption Title")->Caption,
                  LanguageTextOf(LanguageList::Turkish, Lang::Warning));
    });
    RunBox(
        box, file, [&] { EXPECT_EQ(caption("Caption Title")->Caption, QStringLiteral("Mine")); },
        QStringLiteral("Mine"));
    SetCurrentLanguageList(LanguageList::English);
}

TEST(MessageBox, BoxesThatCannotBeAnsweredAreRefusedWithoutShowing) {
    BoxSkins skins;
    SkinnedMessageBox box;
    box.SetSkinsFolder(skins.Path());
    const QString all = QStringLiteral("BUTTON_OK1,BUTTON_OK,BUTTON_CANCEL,BUTTON_EXIT");
    const QString refused[] = {
        skins.Write(QStringLiteral("broken.ini"), {}, QStringLiteral("broken.bmp")),
        skins.Write(QStringLiteral("nopicture.ini"), {}, QStringLiteral("missing.bmp")),
        skins.Write(QStringLiteral("nobuttons.ini"), all.split(QLatin1Char(','))),
        QStringLiteral("no_such_description.ini"),
    };
    for (const QString& file : refused) {
        bool opened = false;
        EXPECT_EQ(RunBox(box, file, [&] { opened = box.IsShowing(); }), 2) << file.toStdString();
        EXPECT_FALSE(opened) << file.toStdString();
    }
    // OK alone is enough to answer.
    const QString okOnly =
        skins.Write(QStringLiteral("okonly.ini"),
                    {QStringLiteral("BUTTON_CANCEL"), QStringLiteral("BUTTON_EXIT"),
                     QStringLiteral("BUTTON_OK1")});
    EXPECT_EQ(RunBox(box, okOnly, [&] { ClickItem(box, QStringLiteral("BUTTON_OK")); }), 1);
}

TEST(MessageBox, NoBoxWithinABoxAndTheBoxIsCentredOverTheMainWindow) {
    BoxSkins skins;
    const QString file = skins.Write(QStringLiteral("skin_message.ini"));
    QWidget main;
    main.setGeometry(100, 200, 401, 301);
    main.show();
    SkinnedMessageBox box;
    box.SetSkinsFolder(skins.Path());
    box.SetCentreOver(&main);
    SetMessageBoxWindow(&box);
    int inner = -1;
    QPoint where;
    const int outer = RunBox(box, file, [&] {
        where = box.pos();
        inner = int(ShowMessageBox(file, QStringLiteral("again")));
        ClickItem(box, QStringLiteral("BUTTON_OK"));
    });
    SetMessageBoxWindow(nullptr);
    EXPECT_EQ(inner, 2);
    EXPECT_EQ(outer, 1);
    const QRect frame = main.frameGeometry();
    EXPECT_EQ(where, QPoint(frame.left() + (frame.width() - 240) / 2,
                            frame.top() + (frame.height() - 120) / 2));
}

// Where a box asked for `owner` opened, and the window it was kept above.
std::pair<QPoint, QWindow*> OpenedAt(SkinnedMessageBox& box, const QString& file, QWidget* owner) {
    std::pair<QPoint, QWindow*> opened(QPoint(), nullptr);
    RunBox(
        box, file,
        [&] {
            opened = {box.pos(), box.windowHandle()->transientParent()};
        },
        QString(), owner);
    return opened;
}

// The box opens over the window it is asked for, on the screen's free area,
// whatever window is active (another of the program's windows, or none
// without a window manager). Positions are in window units: the same at
// every scale factor.
TEST(MessageBoxPlacement, OverItsOwnerAndOnTheScreen) {
    BoxSkins skins;
    const QString file = skins.Write(QStringLiteral("skin_message.ini"));
    const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_GE(a.width(), 400);
    ASSERT_GE(a.height(), 300);
    // A 200 x 60 owner: the 240 x 120 box overhangs it on every side.
    QRect middle(QPoint(0, 0), QSize(200, 60));
    middle.moveCenter(a.center());
    const QPoint overhang(-20, -30);
    auto moved = [&](auto move) {
        QRect r = middle;
        move(r);
        return r;
    };
    struct Row {
        const char* what;
        QRect owner; // empty: no owner
        QPoint expected;
    };
    const Row rows[] = {
        {"in the middle", middle, middle.topLeft() + overhang},
        {"at the left edge", moved([&](QRect& r) { r.moveLeft(a.left()); }),
         QPoint(a.left(), middle.top() + overhang.y())},
        {"at the right edge", moved([&](QRect& r) { r.moveRight(a.right()); }),
         QPoint(a.right() + 1 - 240, middle.top() + overhang.y())},
        {"at the top", moved([&](QRect& r) { r.moveTop(a.top()); }),
         QPoint(middle.left() + overhang.x(), a.top())},
        {"at the bottom", moved([&](QRect& r) { r.moveBottom(a.bottom()); }),
         QPoint(middle.left() + overhang.x(), a.bottom() + 1 - 120)},
        {"partly off the left", moved([&](QRect& r) { r.moveRight(a.left() + 50); }),
         QPoint(a.left(), middle.top() + overhang.y())},
        {"partly off the top right corner",
         moved([&](QRect& r) { r.moveBottomLeft(a.topRight() + QPoint(-50, 20)); }),
         QPoint(a.right() + 1 - 240, a.top())},
        {"no owner", QRect(),
         QPoint(a.left() + (a.width() - 240) / 2, a.top() + (a.height() - 120) / 2)},
    };
    // Another of the program's windows is active: the box does not follow it.
    QWidget panel;
    panel.setGeometry(a.left() + 10, a.top() + 10, 100, 80);
    panel.show();
    SkinnedMessageBox box;
    box.SetSkinsFolder(skins.Path());
    for (const Row& row : rows) {
        QWidget owner;
        owner.setGeometry(row.owner);
        if (!row.owner.isEmpty())
            owner.show();
        QApplication::setActiveWindow(&panel);
        const auto [where, parent] = OpenedAt(box, file, row.owner.isEmpty() ? nullptr : &owner);
        EXPECT_EQ(where, row.expected) << row.what;
        EXPECT_EQ(parent, row.owner.isEmpty() ? nullptr : owner.windowHandle()) << row.what;
    }
}

// Asked from a modal window (the macro manager, the profile window) that the
// user moved aside, the box is kept above that window but opens over the main
// window, as every box does; with the main window not given it is found as
// the dialog's parent.
TEST(MessageBoxPlacement, AboveTheModalWindowItIsAskedFromOverTheMainWindow) {
    BoxSkins skins;
    const QString file = skins.Write(QStringLiteral("skin_message.ini"));
    const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget main;
    main.setGeometry(a.left() + a.width() / 4, a.top() + a.height() / 4, a.width() / 2,
                     a.height() / 2);
    main.show();
    QWidget dialog(&main, Qt::Dialog | Qt::FramelessWindowHint); // as the program's are
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setGeometry(a.left() + 20, a.top() + a.height() / 2, 300, 150);
    dialog.show();
    const QRect over = main.frameGeometry();
    const QPoint centred(over.left() + (over.width() - 240) / 2,
                         over.top() + (over.height() - 120) / 2);
    for (QWidget* given : {&main, static_cast<QWidget*>(nullptr)}) {
        SkinnedMessageBox box;
        box.SetSkinsFolder(skins.Path());
        const auto [where, parent] = OpenedAt(box, file, given);
        EXPECT_EQ(where, centred) << (given ? "main window given" : "found as the parent");
        EXPECT_EQ(parent, dialog.windowHandle());
    }
}

} // namespace
} // namespace halvorn

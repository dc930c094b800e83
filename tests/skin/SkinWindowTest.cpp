// The skin window: pointer state machine, event rules, radio rule, which
// state picture each state draws, incremental presents, dragging and the
// leave timer. Synthetic skins give each state picture one colour.

#include "SkinTestSupport.h"

#include "skin/SkinGeometry.h"
#include "skin/SkinPainter.h"

#include <QFile>

#include <gtest/gtest.h>

namespace halvorn {
namespace {

using test::At;
using test::FakeHost;
using test::kDisable;
using test::kDown;
using test::kNormal;
using test::kOver;
using test::SyntheticSkin;

struct Harness {
    explicit Harness(const QStringList& lines, SyntheticSkin::Options options = {})
        : files(lines, options) {
        QString error;
        skin = Skin::Create(
            files.Folder(), files.File(), 0, 0, &host,
            [this](Skin&, SkinControl& b) { events.push_back(b.Name); }, &error);
        EXPECT_TRUE(skin) << error.toStdString();
    }
    // A press and release at (x, y) as the host delivers them.
    void Click(int x, int y) {
        skin->MouseUpdate(x, y, true, false);
        skin->MouseUpdate(x, y, true, true);
        skin->MouseUpdate(x, y, true, false);
    }
    SyntheticSkin files;
    FakeHost host;
    std::unique_ptr<Skin> skin;
    QStringList events;
};

const QStringList kTwoButtons = {"One,10,10,20,20", "Two,50,10,20,20"};

TEST(SkinWindow, ClickRaisesOneEventAndReleasesLooks) {
    Harness h(kTwoButtons);
    h.skin->RepaintAll();
    EXPECT_EQ(At(*h.skin, 15, 15), kNormal);
    h.skin->MouseUpdate(15, 15, true, false);
    EXPECT_EQ(At(*h.skin, 15, 15), kOver);
    EXPECT_TRUE(h.skin->LeaveTimerActive());
    h.skin->MouseUpdate(15, 15, true, true);
    EXPECT_EQ(At(*h.skin, 15, 15), kDown);
    EXPECT_EQ(h.skin->CapturedButton(), h.skin->FindButton("One"));
    h.skin->MouseUpdate(15, 15, true, false);
    EXPECT_EQ(h.events, QStringList{"One"});
    EXPECT_EQ(At(*h.skin, 15, 15), kNormal) << "looks are released after the event";
    EXPECT_FALSE(h.skin->LeaveTimerActive());
    EXPECT_EQ(h.skin->CapturedButton(), nullptr);
}

TEST(SkinWindow, PressMoveOffReleaseRaisesNothing) {
    Harness h(kTwoButtons);
    h.skin->RepaintAll();
    h.skin->MouseUpdate(15, 15, true, true);
    h.skin->MouseUpdate(55, 15, true, true); // over Two, One holds the capture
    EXPECT_EQ(At(*h.skin, 15, 15), kNormal) << "off the control: no pressed look";
    EXPECT_EQ(At(*h.skin, 55, 15), kNormal) << "only the captured control follows";
    h.skin->MouseUpdate(15, 15, true, true);
    EXPECT_EQ(At(*h.skin, 15, 15), kDown) << "coming back shows the press again";
    h.skin->MouseUpdate(55, 15, true, true);
    h.skin->MouseUpdate(55, 15, true, false);
    EXPECT_TRUE(h.events.isEmpty());
    EXPECT_EQ(h.skin->CapturedButton(), nullptr);
}

TEST(SkinWindow, DisabledInvisibleBackgroundAndRightButton) {
    Harness h({"Off,10,10,20,20", "Hidden,50,10,20,20"});
    h.skin->SetEnabled("Off", false);
    h.skin->FindButton("Hidden")->Visible = false;
    h.skin->RepaintAll();
    EXPECT_EQ(At(*h.skin, 15, 15), kDisable);

    // A disabled control takes the capture, shows no event and is no drag.
    h.skin->MouseUpdate(15, 15, true, true);
    EXPECT_FALSE(h.skin->Dragging());
    h.skin->MouseUpdate(15, 15, true, false);
    EXPECT_TRUE(h.events.isEmpty());

    // An invisible control, like the background, drags the window.
    h.host.cursor = QPoint(100, 100);
    h.skin->MouseUpdate(55, 15, true, true);
    EXPECT_TRUE(h.skin->Dragging());
    h.host.cursor = QPoint(130, 90);
    h.skin->MouseUpdate(85, 5, true, true);
    EXPECT_EQ(h.host.ownerMovedBy, QPoint(30, -10));
    h.skin->MouseUpdate(85, 5, false, true);
    EXPECT_FALSE(h.skin->Dragging()) << "losing the foreground ends the drag";
    EXPECT_EQ(h.host.systemMoves, 1) << "the window system was asked first";

    // A window system that takes the move moves the window: the skin asks it
    // once per press and moves nothing itself.
    h.host.systemMove = true;
    h.host.ownerMovedBy = QPoint();
    h.skin->MouseUpdate(55, 15, true, true);
    h.host.cursor = QPoint(160, 120);
    h.skin->MouseUpdate(85, 35, true, true);
    EXPECT_TRUE(h.skin->Dragging());
    EXPECT_EQ(h.host.systemMoves, 2);
    EXPECT_EQ(h.host.ownerMovedBy, QPoint());
    h.skin->MouseUpdate(85, 35, true, false);
    h.host.systemMove = false;
    h.skin->MouseUpdate(55, 15, true, true);
    h.host.cursor = QPoint(170, 120);
    h.skin->MouseUpdate(65, 15, true, true);
    EXPECT_EQ(h.host.ownerMovedBy, QPoint(10, 0)) << "a refused move is made by hand";

    // Other buttons than the primary one arrive as moves (down false).
    Harness r(kTwoButtons);
    r.skin->RepaintAll();
    r.skin->MouseUpdate(15, 15, true, false);
    r.skin->MouseUpdate(15, 15, true, false);
    EXPECT_TRUE(r.events.isEmpty());
    EXPECT_FALSE(r.skin->Dragging());
    EXPECT_EQ(At(*r.skin, 15, 15), kOver);

    // Not the foreground window: no hover look.
    r.skin->MouseUpdate(55, 15, false, false);
    EXPECT_EQ(At(*r.skin, 55, 15), kNormal);
    EXPECT_EQ(At(*r.skin, 15, 15), kNormal);
}

TEST(SkinWindow, CheckBoxAndRadioGroup) {
    Harness h({"C,0,0,10,10", "R0,20,0,10,10", "R1,40,0,10,10", "R2,60,0,10,10", "R3,80,0,10,10",
               "R4,100,0,10,10"});
    h.skin->MakeCheck("C", -1);
    h.skin->MakeCheckList({"R0", "R1", "R2", "R3", "R4"}, 7);
    h.skin->RepaintAll();
    h.Click(5, 5);
    EXPECT_TRUE(h.skin->IsChecked("C"));
    EXPECT_EQ(At(*h.skin, 5, 5), kDown) << "checked shows the down look";
    h.Click(5, 5);
    EXPECT_FALSE(h.skin->IsChecked("C"));
    EXPECT_EQ(h.events, QStringList({"C", "C"}));

    h.events.clear();
    h.skin->SetChecked("R0", true);
    h.skin->SetChecked("R2", true);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(h.skin->IsChecked(QStringLiteral("R%1").arg(i)), i == 2) << i;
    }
    h.Click(65, 5);
    EXPECT_TRUE(h.events.isEmpty()) << "clicking the checked radio raises nothing";
    h.skin->SetChecked("R2", false);
    EXPECT_TRUE(h.skin->IsChecked("R2")) << "a radio is not unchecked directly";
    h.Click(85, 5);
    EXPECT_EQ(h.events, QStringList{"R3"});
    EXPECT_FALSE(h.skin->IsChecked("R2"));
    EXPECT_EQ(At(*h.skin, 65, 5), kNormal);
    EXPECT_EQ(At(*h.skin, 85, 5), kDown);
}

TEST(SkinWindow, StatePictures) {
    Harness h({"A,0,0,10,10"}, {.over = false, .disable = false});
    SkinControl& a = *h.skin->FindButton("A");
    h.skin->RepaintAll();
    h.skin->MouseUpdate(5, 5, true, false);
    EXPECT_EQ(At(*h.skin, 5, 5), kNormal) << "without Over the normal look stays";
    h.skin->SetEnabled("A", false);
    EXPECT_EQ(At(*h.skin, 5, 5), kNormal) << "without Disable, disabled shows Normal";

    Harness g({"A,0,0,10,10"});
    SkinControl& b = *g.skin->FindButton("A");
    const SkinPictures pictures{g.skin->ImgNormal(),  g.skin->ImgOver(),    g.skin->ImgDown(),
                                g.skin->ImgDisable(), g.skin->ArrowImage(), kWhite};
    struct Case {
        bool checked, enabled, hover, pressed;
        Colour24 colour;
    };
    const Case cases[] = {{true, false, false, false, kDown},
                          {false, false, true, true, kDisable},
                          {false, true, false, true, kNormal},
                          {false, true, true, true, kDown},
                          {false, true, true, false, kOver}};
    for (const Case& c : cases) {
        b.Checked = c.checked;
        b.Enabled = c.enabled;
        b.Area.Hover = c.hover;
        b.Area.Pressed = c.pressed;
        EXPECT_EQ(PixelColour(StatePicture(pictures, b, b.Area), 1, 1), c.colour);
    }
    (void)a;
}

// Controls with pictures of their own, as the button page's areas show the
// mouse with their button marked: hovering shows the control's own "over"
// picture in its own rectangle, and a file several controls name is decoded
// once and shared.
TEST(SkinWindow, OwnPicturesShowOnHoverAndSharedFilesAreDecodedOnce) {
    Harness h({"One,10,10,20,20", "Two,50,10,20,20", "Picture,100,0,40,30"});
    const QString folder = h.files.Folder();
    test::WriteFile(folder + "plain.bmp", test::EncodeBmp(test::Solid(40, 30, 0x112233)));
    // Palette files, which wait to be decoded until they are shown.
    test::WriteFile(folder + "one.bmp", test::EncodeBmp(test::Solid(40, 30, 0x445566), 8));
    test::WriteFile(folder + "two.bmp", test::EncodeBmp(test::Solid(40, 30, 0x778899), 8));
    const SkinRect picture{100, 0, 140, 30};
    h.skin->SetButtonImages("One", folder, "plain.bmp", "one.bmp", "one.bmp", picture, QString());
    h.skin->SetButtonImages("Two", folder, "plain.bmp", "two.bmp", "two.bmp", picture, QString());
    const SkinControl& one = *h.skin->FindButton("One");
    const SkinControl& two = *h.skin->FindButton("Two");
    ASSERT_TRUE(one.OwnNormal && one.OwnOver && two.OwnOver);
    EXPECT_EQ(one.OwnNormal, two.OwnNormal) << "one shared picture";
    EXPECT_EQ(one.OwnOver, one.OwnDown);
    EXPECT_NE(one.OwnOver, two.OwnOver);

    h.skin->RepaintAll();
    EXPECT_FALSE(one.OwnOver->Held() || two.OwnOver->Held()) << "decoded before shown";
    h.skin->MouseUpdate(55, 15, true, false);
    EXPECT_EQ(At(*h.skin, 120, 15), Colour24(0x778899)) << "Two's marked picture";
    EXPECT_FALSE(one.OwnOver->Held());
    h.skin->MouseUpdate(15, 15, true, false);
    EXPECT_EQ(At(*h.skin, 120, 15), Colour24(0x445566)) << "One's marked picture";

    // A marked picture that does not load leaves the control without own
    // pictures, drawn from the skin's.
    test::WriteFile(folder + "bad.bmp", "BM damaged");
    h.skin->SetButtonImages("Two", folder, "plain.bmp", "bad.bmp", "bad.bmp", picture, QString());
    EXPECT_FALSE(two.OwnNormal || two.OwnOver);
}

TEST(SkinWindow, IncrementalPresentOnHoverChange) {
    Harness h(kTwoButtons);
    h.skin->RepaintAll();
    h.host.presents.clear();
    h.skin->MouseUpdate(15, 15, true, false);
    ASSERT_EQ(h.host.presents.size(), 1u);
    EXPECT_TRUE(QRect(9, 9, 22, 22).contains(h.host.presents[0].changed));
    EXPECT_FALSE(h.host.presents[0].changed.intersects(QRect(50, 10, 20, 20)));
    h.skin->MouseUpdate(16, 15, true, false);
    EXPECT_EQ(h.host.presents.size(), 1u) << "nothing changed, nothing presented";
}

TEST(SkinWindow, SpinArrowsRaiseEventsOnlyOnChange) {
    Harness h({"S,0,0,60,20"});
    h.skin->MakeSpin("S", -4, 5, 5, true, {});
    h.skin->RepaintAll();
    h.Click(50, 2); // up arrow
    EXPECT_TRUE(h.events.isEmpty());
    h.Click(50, 17); // down arrow
    EXPECT_EQ(h.events, QStringList{"S"});
    EXPECT_EQ(h.skin->FindButton("S")->SpinValue, 4);
    h.Click(10, 10); // the number itself
    EXPECT_EQ(h.events.size(), 1);
}

TEST(SkinWindow, SliderDragRaisesPerValueAndSnapsOnRelease) {
    Harness h({"T,0,0,100,10"}, {.thumb = QSize(10, 10)});
    QList<int> values;
    h.skin->OnButton = [&](Skin&, SkinControl& b) {
        values.push_back(b.SliderValue);
    };
    h.skin->MakeSlider("T", 0, 9, 0, false);
    h.skin->RepaintAll();
    SkinControl& t = *h.skin->FindButton("T");
    EXPECT_EQ(t.ThumbArea.Rect, (SkinRect{0, 0, 10, 10}));
    h.skin->MouseUpdate(5, 5, true, true); // press on the thumb
    EXPECT_EQ(t.CapturedArea, SkinAreaId::Thumb);
    h.skin->MouseUpdate(25, 5, true, true);
    h.skin->MouseUpdate(27, 5, true, true); // same band: no event
    h.skin->MouseUpdate(45, 5, true, true);
    EXPECT_EQ(values, QList<int>({2, 4}));
    EXPECT_EQ(t.ThumbArea.Rect.left, 40) << "the thumb follows the pointer while held";
    h.skin->MouseUpdate(45, 5, true, false); // release on the same value
    EXPECT_EQ(values, QList<int>({2, 4}));
    EXPECT_EQ(t.ThumbArea.Rect.left, 40) << "snapped to value 4: 4 * 90 / 9";
    EXPECT_EQ(h.skin->CapturedButton(), nullptr);

    h.skin->MouseUpdate(95, 5, true, false); // over the track
    h.skin->MouseUpdate(95, 5, true, true);  // a click on it
    h.skin->MouseUpdate(95, 5, true, false);
    EXPECT_EQ(values.back(), 9);
    EXPECT_EQ(t.ThumbArea.Rect.left, 90);
    EXPECT_EQ(At(*h.skin, 89, 5), kDown) << "the fill runs up to the thumb";
    EXPECT_EQ(At(*h.skin, 92, 2), MakeColour24(255, 0, 0)) << "the thumb picture";
    EXPECT_EQ(At(*h.skin, 90, 5), kDown) << "the thumb's key colour is left out";
}

TEST(SkinWindow, StraightSliderFillAtEnds) {
    Harness h({"T,0,0,100,20"}, {.thumb = QSize(10, 10)});
    h.skin->MakeSlider("T", 0, 9, 0, false);
    h.skin->RepaintAll();
    EXPECT_EQ(At(*h.skin, 4, 15), kDown);
    EXPECT_EQ(At(*h.skin, 5, 15), kNormal) << "fill ends at the thumb's centre column";
    h.skin->SetSliderValue("T", 9);
    EXPECT_EQ(At(*h.skin, 94, 15), kDown);
    EXPECT_EQ(At(*h.skin, 95, 15), kNormal) << "half a thumb short of the right edge";
    EXPECT_EQ(At(*h.skin, 2, 15), kDown);
}

TEST(SkinWindow, ArcFillQuarters) {
    Harness h({"A,0,0,100,100,50,50,48,30,50,90,90,50"}, {.thumb = QSize(6, 6)});
    h.skin->MakeSlider("A", 0, 270, 0, false);
    SkinControl& a = *h.skin->FindButton("A");
    a.ThumbAngle = 100; // e = 190
    const QPoint p = PointOnCircle(39, 190, {50, 50});
    a.ThumbArea.Rect = SkinRect{p.x() - 3, p.y() - 3, p.x() + 3, p.y() + 3};
    const std::vector<SkinRect> rects = ArcFillRects(a);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0], (SkinRect{0, 50, 50, 100})) << "the whole lower left quarter";
    EXPECT_EQ(rects[1], (SkinRect{0, p.y(), 50, 50})) << "then from the thumb's row down";
}

TEST(SkinWindow, GaugeFillAndThreshold) {
    Harness h({"G,0,0,10,100", "H,20,0,100,10"});
    h.skin->MakeGauge("G", 0, 100, 40, 20, false, false);
    h.skin->MakeGauge("H", 0, 100, 30, 30, false, true);
    h.skin->RepaintAll();
    EXPECT_EQ(At(*h.skin, 5, 59), kNormal);
    EXPECT_EQ(At(*h.skin, 5, 60), kOver) << "lower 40 percent, above the threshold";
    EXPECT_EQ(At(*h.skin, 89, 5), kNormal);
    EXPECT_EQ(At(*h.skin, 90, 5), kDown)
        << "at the threshold: from the down picture, from the right";
}

TEST(SkinWindow, SwatchRecoloursLightPixels) {
    Harness h({"W,0,0,10,10"}, {.over = false});
    h.skin->MakeSwatch("W");
    h.skin->SetSwatchColour("W", 0x00FF00);
    EXPECT_EQ(At(*h.skin, 5, 5), kNormal) << "dark pixels keep their colour";
    SyntheticSkin light({"W,0,0,10,10"}, {});
    QString error;
    FakeHost host;
    auto skin = Skin::Create(light.Folder(), light.File(), 0, 0, &host, {}, &error);
    ASSERT_TRUE(skin);
    skin->MakeSwatch("W");
    skin->SetChecked("W", false);
    // Light pixels are replaced: use a white back buffer area.
    const_cast<QImage&>(skin->ImgNormal()).fill(ToQRgb(kWhite));
    skin->SetSwatchColour("W", 0x0000FF);
    EXPECT_EQ(At(*skin, 5, 5), Colour24(0x0000FF));
}

// A picture shown in a placeholder is part of the normal picture: a control
// over it that is drawn again shows it, in the window's files' colours
// around it, whether the normal picture came from a palette file (which
// keeps its indices) or not, and after packing and at the finer scale.
TEST(SkinWindow, ShownPictureStaysUnderControlsDrawnAgain) {
    constexpr Colour24 kPicture = 0x33CC66;
    for (const int bits : {8, 24}) {
        SCOPED_TRACE(bits);
        Harness h({"Place,0,0,10,10", "Over,5,5,20,20"}, {.normalBits = bits});
        test::WriteFile(h.files.Folder() + "picture.bmp",
                        test::EncodeBmp(test::Solid(10, 10, kPicture)));
        h.skin->MakePicture("Place");
        ASSERT_TRUE(h.skin->ShowPicture("Place", h.files.Folder(), "picture.bmp"));
        EXPECT_EQ(h.skin->ImgNormal().format() == QImage::Format_Indexed8, bits == 8);
        for (int round = 0; round < 3; ++round) {
            if (round == 1) {
                h.skin->PackPictures(true);
                h.skin->UnpackPictures();
            } else if (round == 2) {
                h.skin->SetPictureScale(2);
            }
            h.skin->RepaintAll();
            const int s = h.skin->PictureScale();
            EXPECT_EQ(At(*h.skin, 2 * s, 2 * s), kPicture) << round;
            EXPECT_EQ(At(*h.skin, 7 * s, 7 * s), kPicture) << round << ": under the control";
            EXPECT_EQ(At(*h.skin, 12 * s, 12 * s), kNormal) << round;
        }
    }
}

TEST(SkinWindow, LeaveTimerReleasesWhenPointerLeaves) {
    Harness h(kTwoButtons);
    h.skin->RepaintAll();
    h.skin->MouseUpdate(15, 15, true, false);
    ASSERT_TRUE(h.skin->LeaveTimerActive());
    test::Spin(150);
    EXPECT_EQ(At(*h.skin, 15, 15), kOver) << "still over the host";
    h.host.underPoint = false;
    test::Spin(250);
    EXPECT_EQ(At(*h.skin, 15, 15), kNormal);
    EXPECT_FALSE(h.skin->LeaveTimerActive());
}

TEST(SkinWindow, HostWiringShapeAndOwnerCallbacks) {
    QTemporaryDir dir;
    const QString folder = dir.path() + '/';
    test::WriteFile(folder + "m.bmp", test::EncodeBmp(test::Solid(4, 2, kBlack)));
    test::WriteFile(folder + "s.ini", "[SCREEN]\nMask=m.bmp\n");
    FakeHost host;
    auto skin = Skin::Create(folder, "s.ini", 7, 9, &host, {});
    ASSERT_TRUE(skin);
    EXPECT_EQ(host.hostPos, QPoint(7, 9));
    EXPECT_TRUE(host.handler);
    EXPECT_EQ(skin->ApplyShape(kWhite), 1);
    ASSERT_TRUE(host.shape.has_value() && host.shape->has_value());
    EXPECT_TRUE((**host.shape).xored(QRegion(0, 0, 4, 2)).isEmpty());
    // Read ahead on a thread, the outline is the same; asked for another key
    // than it was read for, it is read again (black is this mask's key:
    // nothing is left).
    for (const Colour24 key : {kWhite, kBlack}) {
        host.shape.reset();
        skin->ReadShapeAhead(kWhite);
        EXPECT_EQ(skin->ApplyShape(key), 1);
        ASSERT_TRUE(host.shape.has_value() && host.shape->has_value());
        const QRegion expected = key == kWhite ? QRegion(0, 0, 4, 2) : QRegion();
        EXPECT_TRUE((**host.shape).xored(expected).isEmpty());
    }
    skin->BringToFront();
    EXPECT_EQ(host.raised, 1);
    skin.reset();
    EXPECT_FALSE(host.handler) << "destruction detaches the pointer";

    // A missing description: an empty skin that raises nothing.
    FakeHost empty;
    auto none = Skin::Create(folder, "missing.ini", 0, 0, &empty, {});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->SkinButtons().empty());
    EXPECT_EQ(empty.presents.back().size, QSize(0, 0));
    EXPECT_EQ(none->ApplyShape(kWhite), 1);
    EXPECT_FALSE(empty.shape->has_value()) << "no mask: the plain rectangle";
}

TEST(SkinWindow, OwnerMayDestroySkinFromCallback) {
    SyntheticSkin files(kTwoButtons);
    FakeHost host;
    std::unique_ptr<Skin> skin;
    skin = Skin::Create(files.Folder(), files.File(), 0, 0, &host,
                        [&](Skin&, SkinControl&) { skin.reset(); });
    ASSERT_TRUE(skin);
    Skin* raw = skin.get();
    raw->MouseUpdate(15, 15, true, true);
    raw->MouseUpdate(15, 15, true, false);
    EXPECT_EQ(skin, nullptr);
}

TEST(SkinWindow, IndexOfNameAndUnknownNames) {
    const char* const names[] = {"Btn1", "Btn2", "Btn3"};
    EXPECT_EQ(Skin::IndexOfName("Btn3", names, 3), 2);
    EXPECT_EQ(Skin::IndexOfName("btn3", names, 3), -1);
    EXPECT_EQ(Skin::IndexOfName("Btn2", QStringList{"Btn1", "Btn2"}), 1);
    Harness h(kTwoButtons);
    h.skin->SetCaption("Nobody", "x");
    h.skin->SetChecked("Nobody", true);
    EXPECT_FALSE(h.skin->IsChecked("Nobody"));
    EXPECT_EQ(h.skin->FindButton("Nobody"), nullptr);
}

} // namespace
} // namespace halvorn

namespace halvorn {
namespace {

int InkPixels(const Skin& skin, const SkinRect& r) {
    int count = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            count += At(skin, x, y) != kNormal ? 1 : 0;
        }
    }
    return count;
}

TEST(SkinWindow, CaptionAmpersandByKind) {
    // A plain control's single line shows every ampersand; a spin takes one
    // as a mnemonic mark, so "&&&&" shows two there.
    Harness h({"P,0,0,100,30", "S,0,40,116,30", "E,0,80,100,15"});
    h.skin->MakeSpin("S", 0, 9, 0, false, "&&&&");
    h.skin->SetCaption("P", "&&&&");
    h.skin->RepaintAll();
    const int plain = InkPixels(*h.skin, {0, 0, 100, 30});
    const int spin = InkPixels(*h.skin, {0, 40, 100, 70});
    EXPECT_GT(spin, 0);
    EXPECT_GT(plain, spin + spin / 2) << "plain " << plain << " spin " << spin;
    EXPECT_EQ(InkPixels(*h.skin, {0, 80, 100, 95}), 0) << "an empty caption draws nothing";
}

} // namespace
} // namespace halvorn

namespace halvorn {
namespace {

TEST(SkinWindow, PackedPicturesComeBackExactly) {
    Harness h(kTwoButtons);
    h.skin->SetCaption("One", "Aa");
    h.skin->RepaintAll();
    h.skin->MouseUpdate(55, 15, true, false); // Two hovered
    const QImage shown = h.skin->BackBuffer().copy();
    const QImage over = h.skin->ImgOver().copy();

    // Packed for a hidden window: the host lets go of its copy, and what is
    // drawn meanwhile does not reach it until the window shows again.
    h.host.presents.clear();
    h.skin->PackPictures(true);
    EXPECT_TRUE(h.skin->PicturesPacked());
    ASSERT_EQ(h.host.presents.size(), 1u);
    EXPECT_TRUE(h.host.presents[0].size.isEmpty());
    h.skin->SetCaption("One", "Aa"); // unchanged: draws nothing, stays packed
    EXPECT_TRUE(h.skin->PicturesPacked());
    h.skin->MouseUpdate(0, 0, true, false); // Two's hover ends: drawn while hidden
    EXPECT_FALSE(h.skin->PicturesPacked());
    EXPECT_EQ(h.host.presents.size(), 1u);
    EXPECT_EQ(h.skin->ImgOver(), over);
    EXPECT_EQ(At(*h.skin, 55, 15), kNormal);

    h.skin->UnpackPictures();
    ASSERT_EQ(h.host.presents.size(), 2u);
    EXPECT_EQ(h.host.presents[1].size, shown.size());
    EXPECT_EQ(h.host.presents[1].changed, shown.rect()) << "the whole picture on showing";

    // Packed while shown (idle): the host keeps its copy; the next drawing
    // unpacks, and the pixels are those it would have drawn anyway.
    h.skin->MouseUpdate(55, 15, true, false);
    const QImage hovered = h.skin->BackBuffer().copy();
    h.skin->PackPictures(false);
    EXPECT_EQ(h.host.presents.size(), 3u) << "the hover itself was presented, nothing more";
    EXPECT_EQ(h.skin->BackBuffer(), hovered);
    EXPECT_EQ(h.skin->BackBuffer().dotsPerMeterX(), hovered.dotsPerMeterX());
}

// A skin made out of sight (a page behind another) takes every setting but
// draws nothing until it first shows; then its pixels are those it would
// have drawn, overlapping controls included (the one that asked last is on
// top, not the one listed last).
TEST(SkinWindow, MadeOutOfSightDrawsWhenItFirstShows) {
    const QStringList lines = {"One,10,10,40,20", "Two,30,10,40,20", "Three,90,10,20,20"};
    SyntheticSkin files(lines, {.stateBits = 8});
    FakeHost shownHost;
    FakeHost hiddenHost;
    const auto shown = Skin::Create(files.Folder(), files.File(), 0, 0, &shownHost, {});
    const auto hidden = Skin::Create(files.Folder(), files.File(), 0, 0, &hiddenHost, {}, nullptr,
                                     SkinStart::OutOfSight);
    ASSERT_TRUE(shown && hidden);
    for (Skin* skin : {shown.get(), hidden.get()}) {
        skin->SetCaption("One", "Aa");
        skin->RepaintAll();
        skin->SetEnabled("Three", false);
        skin->MakeCheck("One", -1);
        skin->SetChecked("One", true);
        skin->PackPictures(true);
    }
    EXPECT_TRUE(hidden->OutOfSight());
    ASSERT_EQ(hiddenHost.presents.size(), 1u) << "only the host told that it holds nothing";
    EXPECT_TRUE(hiddenHost.presents[0].size.isEmpty());

    shown->UnpackPictures();
    hidden->UnpackPictures();
    EXPECT_FALSE(hidden->OutOfSight());
    ASSERT_EQ(hiddenHost.presents.size(), 2u);
    EXPECT_EQ(hiddenHost.presents[1].changed, hidden->BackBuffer().rect());
    EXPECT_EQ(At(*hidden, 48, 12), kDown) << "One, checked last, lies over Two";
    EXPECT_EQ(hidden->BackBuffer(), shown->BackBuffer());
    EXPECT_EQ(hidden->ImgNormal(), shown->ImgNormal());
}

// State pictures of palette files are checked when the skin is made and
// decoded only when a control first shows them; packing lets go of them, as
// the file gives the same pixels again. A file that stops decoding meanwhile
// leaves the control as it was drawn.
TEST(SkinWindow, StatePicturesDecodeWhenFirstShown) {
    Harness h(kTwoButtons, {.stateBits = 8});
    h.skin->RepaintAll();
    EXPECT_EQ(At(*h.skin, 15, 15), kNormal);
    h.skin->MouseUpdate(15, 15, true, false);
    EXPECT_EQ(At(*h.skin, 15, 15), kOver);
    h.skin->MouseUpdate(15, 15, true, true);
    EXPECT_EQ(At(*h.skin, 15, 15), kDown);
    h.skin->MouseUpdate(15, 15, true, false);
    h.skin->SetEnabled("Two", false);
    EXPECT_EQ(At(*h.skin, 55, 15), kDisable);

    h.skin->PackPictures(false);
    h.skin->UnpackPictures();
    h.skin->MouseUpdate(55, 15, true, false); // disabled: no hover look
    h.skin->MouseUpdate(15, 15, true, false);
    EXPECT_EQ(At(*h.skin, 15, 15), kOver) << "decoded again from its file";

    h.skin->MouseUpdate(0, 0, true, false);
    h.skin->PackPictures(false);
    test::WriteFile(h.files.Folder() + "down.bmp", "BM damaged");
    h.skin->MouseUpdate(15, 15, true, true);
    EXPECT_TRUE(h.skin->ImgDown().isNull());
    EXPECT_EQ(At(*h.skin, 15, 15), kNormal) << "no pressed look to draw: it stays as drawn";

    // A picture decoded ahead on its own thread whose file does not decode
    // is no picture, and is not tried again.
    const SkinPicture ahead = SkinPicture::FromFile(h.files.Folder() + "down.bmp", true);
    EXPECT_TRUE(ahead.Image().isNull());
    EXPECT_TRUE(ahead.Image().isNull());

    // Damaged when the skin is made: refused then, as any picture is, the
    // pictures decoded ahead too; missing, a state has no picture.
    for (const char* file : {"over.bmp", "down.bmp", "disable.bmp"}) {
        SCOPED_TRACE(file);
        SyntheticSkin damaged(kTwoButtons, {.stateBits = 8});
        test::WriteFile(damaged.Folder() + file, "BM damaged");
        FakeHost host;
        QString error;
        EXPECT_EQ(Skin::Create(damaged.Folder(), damaged.File(), 0, 0, &host, {}, &error), nullptr);
        EXPECT_TRUE(error.contains(damaged.Folder() + file)) << error.toStdString();

        QFile::remove(damaged.Folder() + file);
        error.clear();
        const std::unique_ptr<Skin> made =
            Skin::Create(damaged.Folder(), damaged.File(), 0, 0, &host, {}, &error);
        ASSERT_NE(made, nullptr) << error.toStdString();
        const QImage& state = file[1] == 'v'   ? made->ImgOver()
                              : file[1] == 'o' ? made->ImgDown()
                                               : made->ImgDisable();
        EXPECT_TRUE(state.isNull());
        EXPECT_FALSE(made->ImgNormal().isNull());
    }
}

TEST(SkinWindow, PacksWhenIdle) {
    Harness h(kTwoButtons);
    h.skin->SetPackWhenIdle(30);
    h.skin->RepaintAll();
    EXPECT_FALSE(h.skin->PicturesPacked());
    test::Spin(120);
    EXPECT_TRUE(h.skin->PicturesPacked());
    EXPECT_EQ(At(*h.skin, 15, 15), kNormal);
}

} // namespace
} // namespace halvorn

namespace halvorn {
namespace {

// The keyboard and screen readers click a control by name: each case ends
// exactly as a pointer click at the same area does (events, values, looks).
TEST(SkinWindow, ClickControlEndsAsAPointerClickDoes) {
    struct Case {
        const char* what;
        std::function<void(Skin&)> setUp;
        SkinAreaId area;
        QPoint point; // where the pointer clicks the same area
    };
    const Case cases[] = {
        {"plain", [](Skin&) {}, SkinAreaId::Main, {10, 10}},
        {"check box", [](Skin& s) { s.MakeCheck("A", -1); }, SkinAreaId::Main, {10, 10}},
        {"radio, unchecked",
         [](Skin& s) {
             s.MakeCheckList({"A", "B"}, 1);
             s.SetChecked("B", true);
         },
         SkinAreaId::Main,
         {10, 10}},
        {"radio, checked already",
         [](Skin& s) {
             s.MakeCheckList({"A", "B"}, 1);
             s.SetChecked("A", true);
         },
         SkinAreaId::Main,
         {10, 10}},
        {"spin up",
         [](Skin& s) { s.MakeSpin("A", 0, 5, 2, true, {}); },
         SkinAreaId::SpinUp,
         {55, 2}},
        {"spin down at its minimum",
         [](Skin& s) { s.MakeSpin("A", 0, 5, 0, true, {}); },
         SkinAreaId::SpinDown,
         {55, 17}},
        {"disabled", [](Skin& s) { s.SetEnabled("A", false); }, SkinAreaId::Main, {10, 10}},
        {"hidden", [](Skin& s) { s.FindButton("A")->Visible = false; }, SkinAreaId::Main, {10, 10}},
    };
    const QStringList lines = {"A,0,0,60,20", "B,80,0,20,20"};
    for (const Case& c : cases) {
        Harness byPointer(lines);
        Harness byName(lines);
        for (Harness* h : {&byPointer, &byName}) {
            c.setUp(*h->skin);
            h->skin->RepaintAll();
        }
        byPointer.Click(c.point.x(), c.point.y());
        byPointer.skin->MouseUpdate(300, 300, true, false); // the pointer leaves
        const bool clicked = byName.skin->ClickControl(*byName.skin->FindButton("A"), c.area);
        EXPECT_EQ(clicked, !byPointer.events.isEmpty()) << c.what;
        EXPECT_EQ(byName.events, byPointer.events) << c.what;
        for (const char* name : {"A", "B"}) {
            const SkinControl& p = *byPointer.skin->FindButton(name);
            const SkinControl& n = *byName.skin->FindButton(name);
            EXPECT_EQ(n.Checked, p.Checked) << c.what << " " << name;
            EXPECT_EQ(n.SpinValue, p.SpinValue) << c.what << " " << name;
            EXPECT_EQ(n.Caption, p.Caption) << c.what << " " << name;
        }
        EXPECT_EQ(byName.skin->BackBuffer(), byPointer.skin->BackBuffer()) << c.what;
    }
}

TEST(SkinWindow, StepSliderMovesAsTheThumbDoes) {
    Harness byPointer({"T,0,0,100,10"}, {.thumb = QSize(10, 10)});
    Harness byName({"T,0,0,100,10"}, {.thumb = QSize(10, 10)});
    for (Harness* h : {&byPointer, &byName}) {
        h->skin->MakeSlider("T", 0, 9, 3, false);
        h->skin->RepaintAll();
    }
    // Value 4 lies in the band from x = 40 to 49.
    byPointer.Click(45, 5);
    byPointer.skin->MouseUpdate(300, 300, true, false);
    SkinControl& t = *byName.skin->FindButton("T");
    EXPECT_TRUE(byName.skin->StepSlider(t, 1));
    EXPECT_EQ(t.SliderValue, 4);
    EXPECT_EQ(byName.events, byPointer.events);
    EXPECT_EQ(t.ThumbArea.Rect, byPointer.skin->FindButton("T")->ThumbArea.Rect);
    EXPECT_EQ(byName.skin->BackBuffer(), byPointer.skin->BackBuffer());

    EXPECT_TRUE(byName.skin->StepSlider(t, 20)) << "clamped to the end";
    EXPECT_EQ(t.SliderValue, 9);
    EXPECT_FALSE(byName.skin->StepSlider(t, 1)) << "at the end: nothing";
    EXPECT_EQ(byName.events.size(), 2);
    byName.skin->SetEnabled("T", false);
    EXPECT_FALSE(byName.skin->StepSlider(t, -1)) << "disabled";
    EXPECT_EQ(t.SliderValue, 9);
}

} // namespace
} // namespace halvorn

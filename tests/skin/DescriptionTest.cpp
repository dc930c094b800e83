// Skin descriptions: the ini rules, control lines and what a description
// file declares.

#include "SkinTestSupport.h"

#include "skin/SkinDescription.h"

#include <gtest/gtest.h>

namespace halvorn {
namespace {

using test::EncodeBmp;
using test::EncodeJpeg;
using test::Solid;
using test::WriteFile;

// The reader skips the leading UTF-8 byte order mark and takes both CRLF and LF line ends. Section
// and key names match without regard to case, and values lose their surrounding blanks. Lines with
// no '=' and lines starting with ';' are dropped.
TEST(SkinIni, SectionsKeysAndFirstOccurrence) {
    const SkinIni ini = SkinIni::FromBytes("\xEF\xBB\xBF[screen]\r\n"
                                           "NORMAL =  a.bmp  \r\n"
                                           "normal=b.bmp\n"
                                           "no equals sign here\n"
                                           "; Over=comment.bmp\n"
                                           "[Other]\nNormal=c.bmp\n"
                                           "[ButtonPos]\nz=Z,1,2,3,4\na=A,1,2,3,4\nZ=again\n");
    // "NORMAL" comes first, so the later "normal=b.bmp" in the same section is ignored: the first
    // occurrence of a key wins.
    EXPECT_EQ(ini.Value("SCREEN", "Normal"), "a.bmp");
    EXPECT_EQ(ini.Value("Screen", "Over"), "");
    // The same key in another section keeps its own value.
    EXPECT_EQ(ini.Value("OTHER", "normal"), "c.bmp");
    // "Z=again" adds no third key, because it repeats "z" without regard to case. Keys and Values
    // keep file order.
    EXPECT_EQ(ini.Keys("BUTTONPOS"), QStringList({"z", "a"}));
    EXPECT_EQ(ini.Values("ButtonPos"), QStringList({"Z,1,2,3,4", "A,1,2,3,4"}));
    EXPECT_EQ(ini.Value("BUTTONPOS", "z"), "Z,1,2,3,4");
}

TEST(SkinDescription, ControlLines) {
    // The defaults describe a plain rectangle with a full 360-degree sweep, so rejected lines need
    // only set declared to false.
    struct Case {
        const char* line = nullptr;
        bool declared = false;
        QString name = {};
        SkinRect rect = {};
        bool round = false;
        int mid = 0;
        bool arc = false;
        double start = 0;
        double sweep = 360;
    };
    // The rectangle is stored as left, top, right, bottom: "10,20,30,40" gives {10, 20, 40, 60}. A
    // blank or '+' may come before a number. A zero or negative size, a minus sign before the
    // size, or a value that overflows rejects the line. A ring's mid radius is the mean of outer
    // and inner: (48+30)/2 = 39. An inner radius of 0, or one not below the outer, leaves the area
    // a plain rectangle. An arc needs all four extra numbers; with only three the ring stays full.
    const Case cases[] = {
        {"Page position,10,20,30,40",
         true,
         "Page position",
         {10, 20, 40, 60},
         false,
         0,
         false,
         0,
         360},
        {"Name ,1,2,3,4", true, "Name ", {1, 2, 4, 6}, false, 0, false, 0, 360},
        {"A,1,2,0,4", false},
        {"OnlyName", false},
        {",1,2,3,4", false},
        {"A,1,2,3", false},
        {"A,1,2,3,-4", false},
        {"A,1 ,2,3,4", false}, // a blank before a comma ends the reading
        {"A, 1,+2, -3,4", false},
        {"A, 1,+2, 3,4", true, "A", {1, 2, 4, 6}, false, 0, false, 0, 360},
        {"A,1,2,99999999999,4", false},
        {"Ring,0,0,100,100,50,50,48,30", true, "Ring", {0, 0, 100, 100}, true, 39, false, 0, 360},
        {"Arc,0,0,100,100,50,50,48,30,50,90,90,50",
         true,
         "Arc",
         {0, 0, 100, 100},
         true,
         39,
         true,
         90,
         270},
        {"Arc,0,0,100,100,50,50,48,30,50,90,90",
         true,
         "Arc",
         {0, 0, 100, 100},
         true,
         39,
         false,
         0,
         360},
        {"Same,0,0,100,100,50,50,48,30,90,50,99,50",
         true,
         "Same",
         {0, 0, 100, 100},
         true,
         39,
         true,
         0,
         0},
        {"NoInner,0,0,100,100,50,50,48,0,50,90,90,50",
         true,
         "NoInner",
         {0, 0, 100, 100},
         false,
         0,
         false,
         0,
         360},
        {"Inverted,0,0,100,100,50,50,30,30,50,90,90,50",
         true,
         "Inverted",
         {0, 0, 100, 100},
         false,
         0,
         false,
         0,
         360},
        {"Partial,0,0,100,100,50,x,48,30",
         true,
         "Partial",
         {0, 0, 100, 100},
         false,
         0,
         false,
         0,
         360},
    };
    // ASSERT stops at the first line whose acceptance differs. Rejected lines have no area to
    // check.
    for (const Case& c : cases) {
        const std::optional<SkinControlLine> line = ParseControlLine(QString::fromUtf8(c.line));
        ASSERT_EQ(line.has_value(), c.declared) << c.line;
        if (!line) {
            continue;
        }
        const SkinArea area = AreaFromLine(*line);
        EXPECT_EQ(line->name, c.name) << c.line;
        EXPECT_EQ(area.Rect, c.rect) << c.line;
        EXPECT_EQ(area.Round, c.round) << c.line;
        EXPECT_EQ(area.Arc, c.arc) << c.line;
        // MidRadius is only compared for round areas.
        if (c.round) {
            EXPECT_EQ(area.MidRadius, c.mid) << c.line;
        }
        EXPECT_DOUBLE_EQ(area.StartAngle, c.start) << c.line;
        EXPECT_DOUBLE_EQ(area.Sweep, c.sweep) << c.line;
    }
    // Reading stops at "x", so the 7 after it is never read.
    const std::optional<SkinControlLine> partial = ParseControlLine("P,0,0,10,10,5,x,7");
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->cx, 5);
    EXPECT_EQ(partial->cy, -1);
    EXPECT_EQ(partial->outer, -1) << "fields after the first non-number keep their defaults";

    // A name of 259 characters is accepted and one of 260 is refused.
    EXPECT_TRUE(ParseControlLine(QString(259, 'n') + ",1,1,1,1"));
    EXPECT_FALSE(ParseControlLine(QString(260, 'n') + ",1,1,1,1"));
}

TEST(SkinDescription, StartPositionPartly) {
    // Each coordinate that cannot be read stays -1. Only a comma separates the two, so "12;5"
    // loses y. Reading stops at the first bad field, so "x,5" loses both.
    EXPECT_EQ(ParseStartPos("-1,40"), QPoint(-1, 40));
    EXPECT_EQ(ParseStartPos("12"), QPoint(12, -1));
    EXPECT_EQ(ParseStartPos("12;5"), QPoint(12, -1));
    EXPECT_EQ(ParseStartPos("x,5"), QPoint(-1, -1));
    EXPECT_EQ(ParseStartPos(""), QPoint(-1, -1));
}

TEST(SkinDescription, ReadsFilesPicturesAndDefaults) {
    QTemporaryDir dir;
    const QString folder = dir.path() + '/';
    QImage normal = Solid(40, 20, MakeColour24(0x11, 0x22, 0x33));
    // This pixel is the centre of control 1 (5,5,4,5): 5 + 4/2 = 7 and 5 + 5/2 = 7. The back
    // colour is sampled there, and the text colour is each channel's complement, 255 - value:
    // F0,0F,55 gives 0F,F0,AA.
    normal.setPixel(5 + 4 / 2, 5 + 5 / 2, ToQRgb(MakeColour24(0xF0, 0x0F, 0x55)));
    WriteFile(folder + "n.bmp", EncodeBmp(normal));
    QImage thumb = Solid(6, 9, kBlack);
    // The arrow's key colour is read at column 0, row 9/2 = 4.
    thumb.setPixel(0, 4, ToQRgb(0x00FF00)); // column 0, row H/2
    WriteFile(folder + "scroll_arrow_down.bmp", EncodeBmp(thumb));
    // Entry 3 is empty and entry 4 has zero width, so both are dropped, leaving three controls.
    // m.bmp is never written, yet its path is still recorded.
    WriteFile(folder + "d.ini", "[Screen]\nnormal=n.bmp\nmask=m.bmp\nStartPosi=-1,40\n"
                                "[ButtonPos]\n1=First,5,5,4,5\n2=Off,100,100,4,4\n3=\n"
                                "4=Bad,1,1,0,1\n5=First,0,0,2,2\n");
    SkinDescription d;
    QString error;
    ASSERT_TRUE(ReadSkinDescription(folder, "d.ini", d, &error)) << error.toStdString();
    EXPECT_EQ(d.maskFile, folder + "m.bmp");
    EXPECT_EQ(d.startPos, QPoint(-1, 40));
    // No over picture is named, so it stays null.
    EXPECT_TRUE(d.over.Image().isNull());
    EXPECT_EQ(d.arrow.size(), QSize(6, 9));
    EXPECT_EQ(d.arrowKey, Colour24(0x00FF00));
    ASSERT_EQ(d.controls.size(), 3u);
    EXPECT_EQ(d.controls[0].name, "First");
    EXPECT_EQ(d.controls[0].backColour, MakeColour24(0xF0, 0x0F, 0x55));
    EXPECT_EQ(d.controls[0].textColour, MakeColour24(0x0F, 0xF0, 0xAA));
    EXPECT_EQ(d.controls[1].backColour, kWhite) << "centre outside the picture";
    EXPECT_EQ(d.controls[2].name, "First") << "names may repeat";

    // A missing description is an empty skin, not an error.
    SkinDescription empty;
    // No error string is passed here.
    EXPECT_TRUE(ReadSkinDescription(folder, "missing.ini", empty));
    EXPECT_TRUE(empty.controls.empty());
    EXPECT_TRUE(empty.normal.isNull());
    EXPECT_EQ(empty.startPos, QPoint(-1, -1));

    // A JPEG behind an upper-case extension is read as a BMP and fails.
    WriteFile(folder + "n.JPG", EncodeJpeg(normal));
    WriteFile(folder + "j.ini", "[SCREEN]\nNormal=n.JPG\n");
    SkinDescription failed;
    error.clear();
    // The failure comes with a message.
    EXPECT_FALSE(ReadSkinDescription(folder, "j.ini", failed, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(SkinDescription, NoNormalPictureGivesWhiteAndBlack) {
    QTemporaryDir dir;
    const QString folder = dir.path() + '/';
    WriteFile(folder + "d.ini", "[BUTTONPOS]\nk=K,0,0,3,3\n");
    SkinDescription d;
    ASSERT_TRUE(ReadSkinDescription(folder, "d.ini", d));
    ASSERT_EQ(d.controls.size(), 1u);
    // With no normal picture to sample, the back is white and the text black. Without
    // scroll_arrow_down.bmp the arrow stays null.
    EXPECT_EQ(d.controls[0].backColour, kWhite);
    EXPECT_EQ(d.controls[0].textColour, kBlack);
    EXPECT_TRUE(d.arrow.isNull());
}

} // namespace
} // namespace halvorn

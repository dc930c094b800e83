#pragma once
// Skin descriptions: the ini-style text file naming a window's state
// pictures, its mask and its controls.

#include "skin/Picture.h"
#include "skin/SkinArea.h"
#include "skin/SkinPicture.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace halvorn {

// The fixed thumb picture of every slider, loaded from each skins folder.
inline constexpr const char* kThumbPictureFile = "scroll_arrow_down.bmp";
// The longest control name a description line may hold.
inline constexpr int kMaxControlNameLength = 259;

// An ini-style text: sections and keys matched without regard to case, the
// first occurrence of a key in a section counts, blanks around values are
// removed, lines without '=' carry nothing. Lines starting with ';' or '#'
// are comments. A section that appears twice continues the first.
class SkinIni {
public:
    // Reads text as UTF-8 (an initial byte-order mark skipped), or as
    // Latin-1 when it is not valid UTF-8.
    static SkinIni FromBytes(const QByteArray& bytes);
    // A file that does not exist or cannot be read gives an empty ini.
    static SkinIni FromFile(const QString& path);

    // The value of key in section; empty when either is missing.
    QString Value(const QString& section, const QString& key) const;
    // The keys of a section in file order (first occurrences only).
    QStringList Keys(const QString& section) const;
    // The values of a section in the order of Keys.
    QStringList Values(const QString& section) const;

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
        // Case-folded key -> position in entries: a description may hold
        // tens of thousands of keys, and every line looks its key up.
        QHash<QString, qsizetype> index;
    };
    const Section* FindSection(const QString& name) const;
    std::vector<Section> sections_;
    QHash<QString, size_t> sectionIndex_; // case-folded name -> position
};

// One BUTTONPOS line as read by the pattern name,x,y,w,h,cx,cy,outer,inner,
// x1,y1,x2,y2. Optional fields that are missing stay -1.
struct SkinControlLine {
    QString name;
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    int cx = -1;
    int cy = -1;
    int outer = -1;
    int inner = -1;
    int x1 = -1;
    int y1 = -1;
    int x2 = -1;
    int y2 = -1;
};

// Reads one control line. Nothing when the name is empty or longer than
// kMaxControlNameLength, or when w and h are not both present and positive
// (or the rectangle does not fit in int).
std::optional<SkinControlLine> ParseControlLine(const QString& value);

// The main area of a control declared by a line: rectangle, ring, arc.
SkinArea AreaFromLine(const SkinControlLine& line);

// Reads "x,y" partly as the pattern "%d,%d" does: the coordinates that
// parse are set, the others stay -1.
QPoint ParseStartPos(const QString& value);

// Everything a description declares, its pictures loaded.
struct SkinDescription {
    QImage normal;
    // Checked to decode, and decoded when first drawn with.
    SkinPicture over;
    SkinPicture down;
    SkinPicture disable;
    // The folder joined with the Mask value (even when that is empty).
    QString maskFile;
    QPoint startPos{-1, -1};
    QImage arrow;
    Colour24 arrowKey = kWhite;
    struct Control {
        QString name;
        SkinArea area;
        Colour24 backColour = kWhite;
        Colour24 textColour = kBlack;
    };
    std::vector<Control> controls;
};

// Reads folder + file (plain concatenation: folder ends in '/'). A missing
// description reads as empty. False, with *error set, when a picture file
// exists but does not decode. The pictures come at `scale` device pixels to a
// window unit (PictureScale.h); the controls are in window units. The normal
// picture is read as LoadStatePicture gives it: like the state pictures it
// only gives parts of itself to the back buffer. For a window made out of
// sight (outOfSight) no state picture is decoded ahead: nothing is drawn with
// them until it shows.
bool ReadSkinDescription(const QString& folder, const QString& file, SkinDescription& out,
                         QString* error = nullptr, qreal scale = 1, bool outOfSight = false);

} // namespace halvorn

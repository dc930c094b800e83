/*
 * Builds a SkinDescription from a skin's ini-style description file. SkinIni splits the decoded
 * text into sections and keys, both found without regard to case. The SCREEN section names the
 * state pictures, the mask and the start position. Each BUTTONPOS value is parsed by
 * ParseControlLine and turned into an area by AreaFromLine. ReadSkinDescription loads the normal
 * picture before it reads the controls, because each control's colours are sampled from that
 * picture at the control's centre. The pictures decoded ahead are decoded only after the controls
 * are built, so a failure there still makes the call return false.
 */
#include "skin/SkinDescription.h"

#include "skin/ImageLoader.h"
#include "skin/PictureScale.h"
#include "skin/SkinGeometry.h"

#include <QFile>
#include <QStringDecoder>

#include <limits>
#include <vector>

namespace halvorn {

namespace {

// Descriptions are a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxDescriptionBytes = 16 * 1024 * 1024;

// Decoding is all or nothing: one invalid UTF-8 sequence makes the whole text Latin-1, so a file
// is never part one and part the other. The byte-order mark is looked for only on the UTF-8 path.
QString DecodeText(const QByteArray& bytes) {
    // Stateless means a sequence cut off at the end of bytes counts as an error instead of being
    // held for a later call, so such a file also falls back to Latin-1.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        return QString::fromLatin1(bytes);
    }
    if (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);
    }
    return text;
}

} // namespace

SkinIni SkinIni::FromBytes(const QByteArray& bytes) {
    SkinIni ini;
    const QString text = DecodeText(bytes);
    Section* current = nullptr;
    qsizetype start = 0;
    // The bound includes text.size(), so a last line without '\n' is still read. For "a\n" (size
    // 2), the loop reads "a", then visits one empty line at start 2 and stops at start 3.
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0) {
            end = text.size();
        }
        // Only '\n' splits lines, and trimmed() removes the '\r' of a CRLF ending along with other
        // blanks.
        const QStringView line = QStringView(text).mid(start, end - start).trimmed();
        start = end + 1;
        if (line.isEmpty() || line.front() == QLatin1Char(';') ||
            line.front() == QLatin1Char('#')) {
            continue;
        }
        // Text after ']' is ignored, so "[A] x" opens section "A". A header without ']' is skipped
        // and leaves the current section unchanged, so the keys under it go to the previous
        // section.
        if (line.front() == QLatin1Char('[')) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            if (close < 0) {
                continue;
            }
            const QString name = line.mid(1, close - 1).trimmed().toString();
            const QString folded = name.toCaseFolded();
            const auto found = ini.sectionIndex_.constFind(folded);
            if (found == ini.sectionIndex_.constEnd()) {
                ini.sectionIndex_.insert(folded, ini.sections_.size());
                // current is taken only after the push_back, because growing sections_ may move
                // its elements.
                ini.sections_.push_back(Section{name, {}, {}});
                current = &ini.sections_.back();
            } else {
                current = &ini.sections_[*found];
            }
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Keys before the first header and lines without '=' are dropped.
        if (!current || eq < 0) {
            continue;
        }
        // The split is at the first '=', so "a=b=c" gives key "a" and value "b=c". "=x" stores an
        // empty key.
        const QString key = line.left(eq).trimmed().toString();
        const QString folded = key.toCaseFolded();
        // A repeated key, in any case, keeps its first value and first position.
        if (!current->index.contains(folded)) {
            current->index.insert(folded, qsizetype(current->entries.size()));
            current->entries.push_back(Entry{key, line.mid(eq + 1).trimmed().toString()});
        }
    }
    return ini;
}

SkinIni SkinIni::FromFile(const QString& path) {
    QFile file(path);
    // A file over kMaxDescriptionBytes gives the same empty ini as one that cannot be opened.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxDescriptionBytes) {
        return {};
    }
    return FromBytes(file.readAll());
}

const SkinIni::Section* SkinIni::FindSection(const QString& name) const {
    const auto found = sectionIndex_.constFind(name.toCaseFolded());
    // sectionIndex_ holds positions rather than pointers, so it stays valid as sections_ grows.
    return found == sectionIndex_.constEnd() ? nullptr : &sections_[*found];
}

QString SkinIni::Value(const QString& section, const QString& key) const {
    if (const Section* s = FindSection(section)) {
        const auto found = s->index.constFind(key.toCaseFolded());
        if (found != s->index.constEnd()) {
            // The stored position is a qsizetype; it is cast to index the vector.
            return s->entries[size_t(*found)].value;
        }
    }
    return {};
}

QStringList SkinIni::Keys(const QString& section) const {
    QStringList keys;
    if (const Section* s = FindSection(section)) {
        for (const Entry& e : s->entries) {
            keys.push_back(e.key);
        }
    }
    return keys;
}

QStringList SkinIni::Values(const QString& section) const {
    QStringList values;
    if (const Section* s = FindSection(section)) {
        // Values come in entry order, so they line up one to one with Keys.
        values.reserve(qsizetype(s->entries.size()));
        for (const Entry& e : s->entries) {
            values.push_back(e.value);
        }
    }
    return values;
}

namespace {

// Reads one "%d" at pos as scanf does: blanks skipped, an optional sign, at
// least one digit. Numbers outside int count as not numbers, so that no
// later arithmetic can overflow on them.
bool ScanInt(QStringView text, qsizetype& pos, int& value) {
    qsizetype p = pos;
    // These six blanks are the ones C's isspace accepts in the C locale.
    while (p < text.size() && (text[p] == QLatin1Char(' ') || text[p] == QLatin1Char('\t') ||
                               text[p] == QLatin1Char('\r') || text[p] == QLatin1Char('\n') ||
                               text[p] == QLatin1Char('\v') || text[p] == QLatin1Char('\f'))) {
        ++p;
    }
    bool negative = false;
    if (p < text.size() && (text[p] == QLatin1Char('+') || text[p] == QLatin1Char('-'))) {
        negative = text[p] == QLatin1Char('-');
        ++p;
    }
    const qsizetype digitsStart = p;
    qint64 magnitude = 0;
    while (p < text.size() && text[p] >= QLatin1Char('0') && text[p] <= QLatin1Char('9')) {
        // The check after each digit keeps magnitude at most 2^31 before the next multiply, so the
        // qint64 never overflows: at most 2^31 × 10 + 9.
        magnitude = magnitude * 10 + (text[p].unicode() - '0');
        // INT_MAX + 1 is let through so that "-2147483648" is accepted; the positive form is
        // refused below.
        if (magnitude > qint64(std::numeric_limits<int>::max()) + 1) {
            return false;
        }
        ++p;
    }
    // A sign or blanks without digits, such as "+" or " ,", is not a number, and pos is left where
    // it was.
    if (p == digitsStart) {
        return false;
    }
    const qint64 v = negative ? -magnitude : magnitude;
    if (v > std::numeric_limits<int>::max()) {
        return false;
    }
    value = int(v);
    // pos advances only on success, so a caller that fails keeps its place.
    pos = p;
    return true;
}

bool ScanComma(QStringView text, qsizetype& pos) {
    // No blanks are skipped before the comma, as with a literal ',' in scanf: "1 ,2" stops after
    // 1.
    if (pos < text.size() && text[pos] == QLatin1Char(',')) {
        ++pos;
        return true;
    }
    return false;
}

} // namespace

std::optional<SkinControlLine> ParseControlLine(const QString& value) {
    const QStringView text(value);
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    // The name is everything before the first comma, kept untrimmed. A line with no comma has no
    // fields and is refused.
    const qsizetype nameEnd = comma < 0 ? text.size() : comma;
    // The name field holds at most 259 characters; a longer one does not fit
    // the pattern, and the fields after it are then not read.
    if (nameEnd == 0 || nameEnd > kMaxControlNameLength || comma < 0) {
        return std::nullopt;
    }
    SkinControlLine line;
    line.name = text.left(nameEnd).toString();
    qsizetype pos = comma + 1;
    int* const fields[] = {&line.x,     &line.y,     &line.w,  &line.h,  &line.cx, &line.cy,
                           &line.outer, &line.inner, &line.x1, &line.y1, &line.x2, &line.y2};
    int read = 0;
    // Reading stops at the first field that does not parse, and the later fields keep their
    // defaults. For "ok,1,2,3,4,5,x", x to h are 1 to 4, cx is 5 and cy stays -1. Text after the
    // last field read is ignored.
    for (int i = 0; i < 12; ++i) {
        if (i > 0 && !ScanComma(text, pos)) {
            break;
        }
        int v = 0;
        if (!ScanInt(text, pos, v)) {
            break;
        }
        *fields[i] = v;
        ++read;
    }
    // x, y, w and h must all have been read.
    if (read < 4 || line.w <= 0 || line.h <= 0) {
        return std::nullopt;
    }
    // The right and bottom edges must fit in int, since AreaFromLine adds x + w and y + h in int.
    if (qint64(line.x) + line.w > std::numeric_limits<int>::max() ||
        qint64(line.y) + line.h > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return line;
}

SkinArea AreaFromLine(const SkinControlLine& line) {
    SkinArea area;
    // The right and bottom edges lie one past the control: x=10, w=20 gives left 10, right 30.
    area.Rect = SkinRect{line.x, line.y, line.x + line.w, line.y + line.h};
    area.Centre = QPoint(line.cx, line.cy);
    area.OuterRadius = line.outer;
    area.InnerRadius = line.inner;
    area.ArcStart = QPoint(line.x1, line.y1);
    area.ArcEnd = QPoint(line.x2, line.y2);
    // A ring needs a non-negative centre, two positive radii and inner below outer. Otherwise the
    // missing optional fields, all -1, make Round false.
    area.Round =
        line.cx >= 0 && line.cy >= 0 && line.outer > 0 && line.inner > 0 && line.inner < line.outer;
    if (area.Round) {
        // The sum is taken in 64 bits so that two large radii cannot overflow: outer 50, inner 30
        // gives 40.
        area.MidRadius = int((qint64(line.outer) + line.inner) / 2);
    }
    // An arc also needs all four end-point coordinates non-negative. Without one, the area is
    // treated as a full 360-degree turn from 0.
    area.Arc = area.Round && line.x1 >= 0 && line.y1 >= 0 && line.x2 >= 0 && line.y2 >= 0;
    if (area.Arc) {
        area.StartAngle = VectorAngle(double(line.x1) - line.cx, double(line.y1) - line.cy);
        area.Sweep = SweepAngle(area.Centre, area.ArcStart, area.ArcEnd);
    } else {
        area.StartAngle = 0.0;
        area.Sweep = 360.0;
    }
    return area;
}

QPoint ParseStartPos(const QString& value) {
    QPoint pos(-1, -1);
    const QStringView text(value);
    qsizetype p = 0;
    int v = 0;
    // Each coordinate is set as soon as it parses, so "120" gives (120, -1) and an empty value
    // gives (-1, -1).
    if (!ScanInt(text, p, v)) {
        return pos;
    }
    pos.setX(v);
    if (!ScanComma(text, p) || !ScanInt(text, p, v)) {
        return pos;
    }
    pos.setY(v);
    return pos;
}

bool ReadSkinDescription(const QString& folder, const QString& file, SkinDescription& out,
                         QString* error, qreal scale, bool outOfSight) {
    // out is reset first, so nothing from an earlier call survives. After a false return, it holds
    // whatever was loaded before the failing picture.
    out = SkinDescription();
    const SkinIni ini = SkinIni::FromFile(folder + file);
    const QString screen = QStringLiteral("SCREEN");
    // A missing key leaves the target null and counts as success. Failure is judged by a non-empty
    // why, not by a null image.
    auto picture = [&](const char* key, QImage& target) {
        const QString name = ini.Value(screen, QString::fromLatin1(key));
        if (name.isEmpty()) {
            return true;
        }
        QString why;
        target = LoadStatePictureAt(folder + name, scale, &why);
        if (!why.isEmpty()) {
            if (error) {
                *error = why;
            }
            return false;
        }
        return true;
    };
    // The state pictures show only where a control is hovered, pressed,
    // checked or disabled: they are checked now and decoded when needed.
    // Nearly every window shows checked or disabled controls when it opens,
    // so those two are decoded ahead, beside the window's own making, and
    // that decoding is their check (below): each file is read once.
    std::vector<SkinPicture*> decodedAhead;
    auto statePicture = [&](const char* key, SkinPicture& target, bool ahead) {
        const QString name = ini.Value(screen, QString::fromLatin1(key));
        if (name.isEmpty()) {
            return true;
        }
        // Decoded-ahead pictures skip the check and are recorded, so that DecodeNow at the end
        // both decodes them and reports their errors.
        if (ahead && !outOfSight) {
            target = SkinPicture::FromFile(folder + name, true, scale);
            // These pointers point into out, which outlives the vector; they are used only by the
            // loop at the end.
            decodedAhead.push_back(&target);
            return true;
        }
        QString why;
        bool later = false;
        QImage image = CheckSkinImageAt(folder + name, scale, later, &why);
        if (!why.isEmpty()) {
            if (error) {
                *error = why;
            }
            return false;
        }
        // When the check says the picture is to be read later, the SkinPicture keeps only the
        // file; otherwise the image the check already decoded is moved in.
        target = later ? SkinPicture::FromFile(folder + name, ahead && !outOfSight, scale)
                       : SkinPicture(std::move(image));
        return true;
    };
    // A missing Mask key leaves just the folder.
    out.maskFile = folder + ini.Value(screen, QStringLiteral("Mask"));
    // The || chain stops at the first picture that fails, with *error set by that picture's
    // lambda. The normal picture must load before the control loop samples it.
    if (!statePicture("Over", out.over, false) || !statePicture("Down", out.down, true) ||
        !statePicture("Disable", out.disable, true) || !picture("Normal", out.normal)) {
        return false;
    }
    out.startPos = ParseStartPos(ini.Value(screen, QStringLiteral("StartPosi")));

    QString why;
    // why is reused by the decode-ahead loop below.
    out.arrow = LoadKeyedImageAt(folder + QString::fromLatin1(kThumbPictureFile), scale, &why);
    if (!why.isEmpty()) {
        if (error) {
            *error = why;
        }
        return false;
    }
    if (!out.arrow.isNull()) {
        // The key is the left pixel of the middle row; at a fractional scale,
        // of the first device row of the unit that row is in.
        const qreal s = PictureScaleOf(out.arrow);
        // At a whole scale the row is half the device height: a 15-row thumb picture keys on row
        // 7.
        const int row = IsWholeScale(s) ? out.arrow.height() / 2
                                        : DeviceEdge(LogicalSize(out.arrow).height() / 2, s);
        out.arrowKey = PixelColour(out.arrow, 0, row);
    }

    const QString buttons = QStringLiteral("BUTTONPOS");
    // Only the values matter; each control's name comes from its value, not from its key.
    const QStringList values = ini.Values(buttons);
    out.controls.reserve(size_t(values.size()));
    for (const QString& value : values) {
        if (value.isEmpty()) {
            continue;
        }
        const std::optional<SkinControlLine> line = ParseControlLine(value);
        // A malformed control line is skipped without failing the description.
        if (!line) {
            continue;
        }
        SkinDescription::Control control;
        control.name = line->name;
        control.area = AreaFromLine(*line);
        // The centre is in window units with truncating halves: x=10, w=21 gives cx=20.
        const int cx = line->x + line->w / 2;
        const int cy = line->y + line->h / 2;
        // A centre outside the picture keeps the defaults of a skin without
        // one rather than inventing a colour.
        const qreal s = PictureScaleOf(out.normal);
        const int dx = DeviceEdge(cx, s);
        const int dy = DeviceEdge(cy, s);
        // valid() is false for points off the picture, and for a null picture, so such controls
        // keep kWhite and kBlack.
        if (out.normal.valid(dx, dy)) {
            control.backColour = PixelColour(out.normal, dx, dy);
            // The text colour is always the inverse of the sampled back colour.
            control.textColour = InvertColour24(control.backColour);
        }
        out.controls.push_back(std::move(control));
    }
    for (SkinPicture* ahead : decodedAhead) {
        // The first picture that fails to decode ends the call with its message.
        if (!ahead->DecodeNow(&why)) {
            if (error) {
                *error = why;
            }
            return false;
        }
    }
    return true;
}

} // namespace halvorn

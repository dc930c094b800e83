/*
 * Turns a profile record into a JSON object and parses such an object back into a record.
 * ProfileToJson writes every stored field plus derived ones: 1-based stage and button numbers, DPI
 * values, key names, button captions and the checksum. ProfileFromJson runs one Reader over the
 * parsed document. The Reader checks each object's key set and each field's type and range, and
 * keeps only the first refusal with its path. The record is returned only if nothing was refused,
 * with its game path and a fresh checksum set last.
 */
#include "cli/ProfileJson.h"

#include "profiles/KeyCodes.h"
#include "profiles/ProfileIdentity.h"
#include "profiles/SlotText.h"
#include "settings/Languages.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace halvorn {

namespace {

QJsonObject ColourJson(ColourLevels c) {
    return {{"red", c.red}, {"green", c.green}, {"blue", c.blue}};
}

// Reads the bytes as little-endian UTF-16 and stops at the first zero unit. A trailing odd byte is
// ignored. For example {0x41,0x00,0x42,0x00,0x00,0x00} gives "AB".
QString Utf16Text(std::span<const uint8_t> bytes) {
    QString text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = char16_t(bytes[i] | (bytes[i + 1] << 8));
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

// Reads the document field by field and keeps the first refusal with its path.
class Reader {
public:
    // A refusal is recorded as a non-empty error string, so every reading method below checks this
    // first. Once anything has failed, each later call returns a default value.
    bool Failed() const { return !error_.isEmpty(); }
    QString Error() const { return error_; }

    bool Fail(const QString& path, const QString& what) {
        if (error_.isEmpty())
            error_ = path + QStringLiteral(": ") + what;
        return false;
    }

    // Every stored key must be there; derived keys may be; nothing else may.
    bool Keys(const QJsonValue& value, const QString& path,
              std::initializer_list<const char*> stored,
              std::initializer_list<const char*> derived = {}) {
        if (!value.isObject())
            return Fail(path, QStringLiteral("must be an object"));
        const QJsonObject o = value.toObject();
        // Unknown keys are looked for before missing ones, so an object with both reports the
        // unknown key.
        for (auto it = o.begin(); it != o.end(); ++it) {
            const QByteArray key = it.key().toUtf8();
            bool known = false;
            for (const char* k : stored)
                known = known || key == k;
            for (const char* k : derived)
                known = known || key == k;
            if (!known)
                return Fail(path + u'.' + it.key(), QStringLiteral("unknown key"));
        }
        for (const char* k : stored) {
            if (!o.contains(QLatin1String(k)))
                return Fail(path + u'.' + QLatin1String(k), QStringLiteral("missing"));
        }
        return true;
    }

    int Int(const QJsonObject& o, const QString& path, const char* key, qint64 low, qint64 high) {
        if (Failed())
            return 0;
        const QJsonValue v = o.value(QLatin1String(key));
        const QString at = path + u'.' + QLatin1String(key);
        const double d = v.toDouble();
        // A missing or non-number value fails isDouble(). A fractional one fails the floor test,
        // so 2.5 is refused rather than truncated.
        if (!v.isDouble() || std::floor(d) != d) {
            Fail(at, QStringLiteral("must be a whole number"));
            return 0;
        }
        // The bounds are inclusive: Int(o, p, "x", 1, 20) accepts 1 and 20 and refuses 0 and 21.
        if (d < double(low) || d > double(high)) {
            Fail(at, QStringLiteral("takes %1..%2").arg(low).arg(high));
            return 0;
        }
        return int(d);
    }

    bool Bool(const QJsonObject& o, const QString& path, const char* key) {
        if (Failed())
            return false;
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isBool())
            Fail(path + u'.' + QLatin1String(key), QStringLiteral("must be true or false"));
        return v.toBool();
    }

    QString String(const QJsonObject& o, const QString& path, const char* key, int maxUnits) {
        if (Failed())
            return {};
        const QJsonValue v = o.value(QLatin1String(key));
        const QString at = path + u'.' + QLatin1String(key);
        if (!v.isString()) {
            Fail(at, QStringLiteral("must be a string"));
            return {};
        }
        const QString s = v.toString();
        // The limit counts UTF-16 code units, not user-visible characters. An embedded NUL is
        // refused.
        if (s.size() > maxUnits || s.contains(QChar(0))) {
            Fail(at, QStringLiteral("takes at most %1 characters and no NUL").arg(maxUnits));
            return {};
        }
        return s;
    }

    // One of `words`; its index.
    int Word(const QJsonObject& o, const QString& path, const char* key,
             std::initializer_list<const char*> words) {
        if (Failed())
            return 0;
        // A non-string value reads as an empty string, but the isString() test still refuses it
        // even if an empty word were listed. The index returned is the word's position in `words`,
        // starting at 0.
        const QString s = o.value(QLatin1String(key)).toString();
        int index = 0;
        QStringList names;
        for (const char* w : words) {
            if (s == QLatin1String(w) && o.value(QLatin1String(key)).isString())
                return index;
            names << QStringLiteral("\"%1\"").arg(QLatin1String(w));
            ++index;
        }
        // The message lists the accepted words, e.g. `takes "key"|"motion"`.
        Fail(path + u'.' + QLatin1String(key), QStringLiteral("takes ") + names.join(u'|'));
        return 0;
    }

    QJsonArray Array(const QJsonObject& o, const QString& path, const char* key, int size) {
        if (Failed())
            return {};
        const QJsonValue v = o.value(QLatin1String(key));
        const QString at = path + u'.' + QLatin1String(key);
        if (!v.isArray()) {
            Fail(at, QStringLiteral("must be an array"));
            return {};
        }
        // A negative size skips the length check.
        if (size >= 0 && v.toArray().size() != size) {
            Fail(at, QStringLiteral("must have %1 entries").arg(size));
            return {};
        }
        return v.toArray();
    }

    ColourLevels Colour(const QJsonObject& o, const QString& path, const char* key) {
        const QString at = path + u'.' + QLatin1String(key);
        // The colour must be an object holding exactly red, green and blue. Each level is then a
        // whole number from 0 to 9.
        if (Failed() || !Keys(o.value(QLatin1String(key)), at, {"red", "green", "blue"}))
            return {};
        const QJsonObject c = o.value(QLatin1String(key)).toObject();
        const int red = Int(c, at, "red", 0, 9);
        const int green = Int(c, at, "green", 0, 9);
        const int blue = Int(c, at, "blue", 0, 9);
        return {uint8_t(red), uint8_t(green), uint8_t(blue)};
    }

private:
    QString error_;
};

} // namespace

QJsonArray EventsJson(const FunctionRecord& f) {
    QJsonArray events;
    // Only the stored events are listed, each with its raw key number and a readable name. Reading
    // ignores the name.
    for (int i = 0; i < f.StoredEventCount(); ++i) {
        events.append(QJsonObject{{"key", f.EventKey(i)},
                                  {"name", KeyName(f.EventKey(i))},
                                  {"press", f.EventIsPress(i)}});
    }
    return events;
}

QJsonObject ProfileToJson(const QString& file, const ProfileRecord& p) {
    QJsonArray stages;
    for (int n = 0; n < DpiStageCount; ++n) {
        const DpiStage s = p.Stage(n);
        const std::optional<int> dpi = s.Dpi();
        // Stages are numbered from 1 for people. The dpi entry is null when the stage has no DPI
        // value for its index.
        stages.append(QJsonObject{{"stage", n + 1},
                                  {"enabled", s.Enabled()},
                                  {"dpiIndex", s.DpiIndex()},
                                  {"dpi", dpi ? QJsonValue(*dpi) : QJsonValue()},
                                  {"colour", ColourJson(s.Colour())}});
    }
    QJsonArray buttons;
    for (int n = 0; n < ButtonCount; ++n) {
        const ButtonSlot slot = p.Button(n);
        const FunctionRecord& f = slot.function;
        // The details bytes are written as lowercase hex, two digits per byte. ProfileFromJson
        // requires exactly that many digits back.
        const auto& details = slot.details.Bytes();
        buttons.append(QJsonObject{
            {"button", n + 1},
            {"text", SlotText(slot, LanguageText)},
            {"category", f.CategoryByte()},
            {"functionIndex", f.FunctionIndex()},
            {"singleKey", f.SingleKey()},
            {"buttonIndex", f.ButtonIndex()},
            {"checkByte", f.CheckByte()},
            {"eventCount", f.EventCount()},
            {"events", EventsJson(f)},
            {"details",
             QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(details.data()),
                                            qsizetype(details.size()))
                                     .toHex())}});
    }
    // The file, checksumValid and checksum entries are informational; ProfileFromJson accepts them
    // but does not read them.
    return QJsonObject{
        {"file", file},
        {"checksumValid", p.ChecksumValid()},
        {"checksum", p.StoredChecksum()},
        {"name", p.Name()},
        {"gamePath", Utf16Text(p.GamePath())},
        {"reportRate", QJsonObject{{"code", p.ReportRate()}, {"hz", ReportRateHz(p.ReportRate())}}},
        {"currentStage", p.CurrentStage() + 1},
        {"wakeMode", p.WakeMode() == 1 ? "motion" : "key"},
        {"batteryLowLevel", p.BatteryLowLevel()},
        {"lighting", QJsonObject{{"mode", p.Breathing() ? "breathing" : "standard"},
                                 {"breathSpeed", p.BreathSpeed()},
                                 {"brightness", p.Brightness()}}},
        {"profileColour", ColourJson(p.ProfileColour())},
        {"dpiStages", stages},
        {"pointer", QJsonObject{{"speed", p.PointerSpeed()},
                                {"enhancePrecision", p.PointerPrecision() != 0},
                                {"doubleClickTime", p.DoubleClickTime()},
                                {"wheelLines", p.WheelLines()},
                                {"wheelPage", p.WheelPage() == 1}}},
        {"buttons", buttons},
    };
}

ProfileFromJsonResult ProfileFromJson(const QByteArray& text) {
    ProfileFromJsonResult result;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    // Parse errors are reported with Qt's message and the byte offset, under the root path "$".
    if (parseError.error != QJsonParseError::NoError) {
        result.error = QStringLiteral("$: not JSON (%1 at byte %2)")
                           .arg(parseError.errorString())
                           .arg(parseError.offset);
        return result;
    }
    Reader r;
    const QString root = QStringLiteral("$");
    // A document whose top level is not an object is passed on as a null value, so Keys refuses it
    // as "$: must be an object".
    if (!r.Keys(document.isObject() ? QJsonValue(document.object()) : QJsonValue(), root,
                {"name", "gamePath", "reportRate", "currentStage", "wakeMode", "batteryLowLevel",
                 "lighting", "profileColour", "dpiStages", "pointer", "buttons"},
                {"file", "checksumValid", "checksum"})) {
        result.error = r.Error();
        return result;
    }
    const QJsonObject o = document.object();
    ProfileRecord p;
    const QString name = r.String(o, root, "name", int(ProfileRecord::NameMaxUnits));
    // Checked as `profile name` and `profile game` check them: a shared file
    // is no safer than a typed value.
    if (const QString problem = r.Failed() ? QString() : ProfileNameProblem(name);
        !problem.isEmpty())
        r.Fail(root + QStringLiteral(".name"), problem);
    p.SetName(name);
    // The limit leaves one UTF-16 unit of the stored bytes for a zero terminator, which is where
    // Utf16Text stops. For example, 8 bytes would hold 3 units plus the zero unit.
    QString gamePath = r.String(o, root, "gamePath", int(ProfileRecord::GamePathBytes / 2) - 1);
    // The game may be installed only on the machine the profile comes from:
    // its path is kept as written, once it is one a record can hold safely.
    if (!r.Failed() && !gamePath.isEmpty()) {
        if (const QString problem = GamePathTextProblem(gamePath); !problem.isEmpty())
            r.Fail(root + QStringLiteral(".gamePath"), problem);
    }

    const QString rateAt = root + QStringLiteral(".reportRate");
    // The hz entry is derived and is ignored. Only the code is stored, and only the codes 1, 2, 4
    // and 8 are accepted.
    if (r.Keys(o.value(QLatin1String("reportRate")), rateAt, {"code"}, {"hz"})) {
        const int code =
            r.Int(o.value(QLatin1String("reportRate")).toObject(), rateAt, "code", 0, 255);
        if (!r.Failed() && code != 1 && code != 2 && code != 4 && code != 8)
            r.Fail(rateAt + QStringLiteral(".code"), QStringLiteral("takes 1, 2, 4 or 8"));
        p.SetReportRate(uint8_t(code));
    }
    // The document numbers stages from 1, the record from 0. With five stages, "currentStage": 5
    // is accepted and stored as 4.
    p.SetCurrentStage(uint8_t(r.Int(o, root, "currentStage", 1, DpiStageCount) - 1));
    p.SetWakeMode(uint8_t(r.Word(o, root, "wakeMode", {"key", "motion"})));
    p.SetBatteryLowLevel(uint8_t(r.Int(o, root, "batteryLowLevel", 0, 5)));

    const QString lightAt = root + QStringLiteral(".lighting");
    // Each block is skipped once something has failed, so a later missing object does not replace
    // the first refusal.
    if (!r.Failed() && r.Keys(o.value(QLatin1String("lighting")), lightAt,
                              {"mode", "breathSpeed", "brightness"})) {
        const QJsonObject l = o.value(QLatin1String("lighting")).toObject();
        p.SetLightMode(uint8_t(r.Word(l, lightAt, "mode", {"standard", "breathing"})));
        p.SetBreathSpeed(uint8_t(r.Int(l, lightAt, "breathSpeed", 0, 3)));
        p.SetBrightness(uint8_t(r.Int(l, lightAt, "brightness", 0, 3)));
    }
    p.SetProfileColour(r.Colour(o, root, "profileColour"));

    const QJsonArray stages = r.Array(o, root, "dpiStages", DpiStageCount);
    // The position in the array decides which stage is written; the "stage" entry is only
    // informational. The array must hold exactly DpiStageCount entries.
    for (int n = 0; n < stages.size() && !r.Failed(); ++n) {
        const QString at = QStringLiteral("$.dpiStages[%1]").arg(n);
        if (!r.Keys(stages[n], at, {"enabled", "dpiIndex", "colour"}, {"stage", "dpi"}))
            break;
        const QJsonObject s = stages[n].toObject();
        const bool enabled = r.Bool(s, at, "enabled");
        // The range of dpiIndex is bounded by the number of stages, from 0 to DpiStageCount - 1.
        const int index = r.Int(s, at, "dpiIndex", 0, DpiStageCount - 1);
        p.SetStage(n, DpiStage(enabled, r.Colour(s, at, "colour"), uint8_t(index)));
    }

    const QString pointerAt = root + QStringLiteral(".pointer");
    if (!r.Failed() &&
        r.Keys(o.value(QLatin1String("pointer")), pointerAt,
               {"speed", "enhancePrecision", "doubleClickTime", "wheelLines", "wheelPage"})) {
        const QJsonObject q = o.value(QLatin1String("pointer")).toObject();
        p.SetPointerSpeed(r.Int(q, pointerAt, "speed", 1, 20));
        p.SetPointerPrecision(r.Bool(q, pointerAt, "enhancePrecision") ? 1 : 0);
        p.SetDoubleClickTime(r.Int(q, pointerAt, "doubleClickTime", 200, 900));
        p.SetWheelLines(r.Int(q, pointerAt, "wheelLines", 1, 10));
        p.SetWheelPage(r.Bool(q, pointerAt, "wheelPage") ? 1 : 0);
    }

    const QJsonArray buttons = r.Array(o, root, "buttons", ButtonCount);
    // The loop stops at the first refusal, so any remaining buttons keep the defaults of the new
    // record. Those are discarded anyway when an error is returned.
    for (int n = 0; n < buttons.size() && !r.Failed(); ++n) {
        const QString at = QStringLiteral("$.buttons[%1]").arg(n);
        if (!r.Keys(buttons[n], at,
                    {"category", "functionIndex", "singleKey", "buttonIndex", "checkByte",
                     "eventCount", "events", "details"},
                    {"button", "text"}))
            break;
        const QJsonObject b = buttons[n].toObject();
        ButtonSlot slot;
        FunctionRecord& f = slot.function;
        f.SetCategory(uint8_t(r.Int(b, at, "category", 0, 255)));
        f.SetFunctionIndex(uint8_t(r.Int(b, at, "functionIndex", 0, 255)));
        f.SetSingleKey(uint8_t(r.Int(b, at, "singleKey", 0, 255)));
        f.SetButtonIndex(uint8_t(r.Int(b, at, "buttonIndex", 0, 255)));
        f.SetCheckByte(uint8_t(r.Int(b, at, "checkByte", 0, 255)));
        // The events array must hold exactly as many entries as eventCount says, and eventCount
        // may not exceed MaxEvents. If the count is refused, Array is skipped because a failure is
        // already recorded.
        const int count = r.Int(b, at, "eventCount", 0, MaxEvents);
        f.SetEventCount(uint8_t(count));
        const QJsonArray events = r.Array(b, at, "events", count);
        for (int i = 0; i < events.size() && !r.Failed(); ++i) {
            const QString eventAt = at + QStringLiteral(".events[%1]").arg(i);
            if (!r.Keys(events[i], eventAt, {"key", "press"}, {"name"}))
                break;
            const QJsonObject e = events[i].toObject();
            const int key = r.Int(e, eventAt, "key", 0, 255);
            // The key number is range-checked as a byte and then passed through KeyIndex before it
            // is stored.
            f.SetEvent(i, KeyIndex(key), r.Bool(e, eventAt, "press"));
        }
        const QString hex = r.String(b, at, "details", int(AssignmentDetails::Size) * 2);
        const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
        // fromHex does not reject stray characters. Comparing the length, the decoded size and the
        // re-encoded text refuses any string that is not exactly Size bytes of hex digits.
        // Uppercase digits are still accepted through toLower.
        if (!r.Failed() && (hex.size() != int(AssignmentDetails::Size) * 2 ||
                            bytes.size() != qsizetype(AssignmentDetails::Size) ||
                            bytes.toHex() != hex.toLower().toLatin1()))
            r.Fail(at + QStringLiteral(".details"),
                   QStringLiteral("takes %1 hexadecimal digits").arg(AssignmentDetails::Size * 2));
        // This break must come before the span below, which reads Size bytes from `bytes`. That is
        // only valid once the size check has passed.
        if (r.Failed())
            break;
        slot.details = AssignmentDetails(std::span<const uint8_t, AssignmentDetails::Size>(
            reinterpret_cast<const uint8_t*>(bytes.constData()), AssignmentDetails::Size));
        p.SetButton(n, slot);
    }
    if (r.Failed()) {
        result.error = r.Error();
        return result;
    }
    // The game path is stored only after every field has been accepted.
    p.SetGamePath(gamePath);
    // The checksum is recomputed after all setters have run, so it covers the final contents. Any
    // checksum in the document is ignored.
    p.UpdateChecksum();
    result.record = p;
    return result;
}

} // namespace halvorn

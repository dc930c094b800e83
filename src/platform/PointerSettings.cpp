/*
 * Applies a pointer profile to any PointerSettings store, and provides a store kept in a small
 * key=value file. ApplyPointerProfile puts its reads and setters between Begin and Commit. In the
 * file store, Begin reads the file into held_. Getters and setters then work on that copy through
 * Read and Store, and Commit writes the file once, and only when some setter ran. Outside Begin ..
 * Commit, each setter reads and rewrites the file on its own, and missing keys read as the FileKey
 * fallbacks.
 */
#include "platform/PointerSettings.h"

#include "platform/AtomicFileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <algorithm>
#include <optional>

namespace halvorn {

PointerChanges ApplyPointerProfile(PointerSettings& settings, const PointerProfile& profile) {
    PointerChanges changes;
    settings.Begin();
    const bool wantOn = profile.precision != 0;
    const std::optional<PointerAcceleration> current = settings.Acceleration();
    // Only the on/off state is compared: a current level 1 against precision 2 counts as equal and
    // is left alone. A store that cannot read acceleration (nullopt) is always written.
    if (!current || (current->acceleration != 0) != wantOn) {
        // Keeps the current thresholds when they are known, so only the level changes; otherwise
        // it starts from the defaults 6 and 10.
        PointerAcceleration value = current.value_or(PointerAcceleration{});
        // The acceleration level is the precision byte; a damaged profile's
        // byte above the highest level asks for acceleration, no more.
        value.acceleration = std::min<int>(profile.precision, 2);
        changes.acceleration = settings.SetAcceleration(value);
    }
    auto inRange = [](int v, int low, int high) {
        return v >= low && v <= high;
    };
    // A profile value out of range is skipped, not clamped. A nullopt current value never equals
    // the profile's value, so a setting the store cannot read is written.
    if (inRange(profile.speed, kPointerSpeedMin, kPointerSpeedMax) &&
        settings.Speed() != profile.speed) {
        changes.speed = settings.SetSpeed(profile.speed);
    }
    if (inRange(profile.doubleClickTime, kDoubleClickTimeMin, kDoubleClickTimeMax) &&
        settings.DoubleClickTime() != profile.doubleClickTime) {
        changes.doubleClickTime = settings.SetDoubleClickTime(profile.doubleClickTime);
    }
    if (inRange(profile.wheelLines, kWheelLinesMin, kWheelLinesMax) &&
        settings.WheelLines() != profile.wheelLines) {
        changes.wheelLines = settings.SetWheelLines(profile.wheelLines);
    }
    // When the commit is refused, nothing is reported as changed, whatever the setters returned.
    if (!settings.Commit())
        return {};
    return changes;
}

namespace {

// Key names of the file store, and the values a fresh desktop starts with.
struct FileKey {
    const char* name;
    int fallback;
};
constexpr FileKey kThreshold1{"MouseThreshold1", 6};
constexpr FileKey kThreshold2{"MouseThreshold2", 10};
constexpr FileKey kAcceleration{"MouseAcceleration", 1};
constexpr FileKey kSpeed{"MouseSpeed", 10};
constexpr FileKey kDoubleClick{"DoubleClickTime", 500};
constexpr FileKey kWheelLines{"WheelScrollLines", 3};
// The order of the lines Write produces. A key read from the file under any other name is not in
// this list, so it is dropped at the next write.
constexpr FileKey kAllKeys[] = {kThreshold1, kThreshold2,  kAcceleration,
                                kSpeed,      kDoubleClick, kWheelLines};
// A store file is a few lines; anything longer is not ours.
constexpr qint64 kMaxStoreFile = 64 * 1024;

class FilePointerSettings final : public PointerSettings {
public:
    explicit FilePointerSettings(QString path)
        : path_(std::move(path)) {}

    QString Where(PointerSetting) const override { return "file " + path_; }

    // A set of changes reads the file once and writes it once, if at all.
    void Begin() override {
        held_ = Read();
        changed_ = false;
    }
    bool Commit() override {
        // held_ is cleared before writing, so later reads go to the file again. A Commit without
        // Begin has no held copy and succeeds without writing.
        const std::optional<QMap<QString, int>> held = std::move(held_);
        held_.reset();
        return !held || !changed_ || Write(*held);
    }

    // Never nullopt: missing keys give 6, 10 and 1, so ApplyPointerProfile always has a value to
    // compare against.
    std::optional<PointerAcceleration> Acceleration() const override {
        const QMap<QString, int> values = Read();
        return PointerAcceleration{Value(values, kThreshold1), Value(values, kThreshold2),
                                   Value(values, kAcceleration)};
    }
    std::optional<int> Speed() const override { return Value(Read(), kSpeed); }
    std::optional<int> DoubleClickTime() const override { return Value(Read(), kDoubleClick); }
    std::optional<int> WheelLines() const override { return Value(Read(), kWheelLines); }

    bool SetAcceleration(const PointerAcceleration& value) override {
        QMap<QString, int> values = Read();
        values[kThreshold1.name] = value.threshold1;
        values[kThreshold2.name] = value.threshold2;
        values[kAcceleration.name] = value.acceleration;
        return Store(values);
    }
    bool SetSpeed(int speed) override { return Set(kSpeed, speed); }
    bool SetDoubleClickTime(int milliseconds) override { return Set(kDoubleClick, milliseconds); }
    bool SetWheelLines(int lines) override { return Set(kWheelLines, lines); }

private:
    // A key that is absent, or whose line did not parse as an integer, reads as its fallback.
    static int Value(const QMap<QString, int>& values, const FileKey& key) {
        return values.value(key.name, key.fallback);
    }

    bool Set(const FileKey& key, int value) {
        QMap<QString, int> values = Read();
        values[key.name] = value;
        return Store(values);
    }

    // Within Begin .. Commit the values are held until Commit; otherwise
    // they are written now.
    bool Store(const QMap<QString, int>& values) {
        if (!held_)
            return Write(values);
        held_ = values;
        changed_ = true;
        return true;
    }

    // Outside Begin .. Commit, every call reads the file anew, so a value edited by hand is seen
    // at once.
    QMap<QString, int> Read() const {
        if (held_)
            return *held_;
        QMap<QString, int> values;
        QFile file(path_);
        // A FIFO or a device could block the open; only a regular file is read.
        if (!QFileInfo(path_).isFile() || !file.open(QIODevice::ReadOnly)) {
            return values;
        }
        // Only the first kMaxStoreFile bytes are read.
        const QList<QByteArray> lines = file.read(kMaxStoreFile).split('\n');
        for (const QByteArray& line : lines) {
            const qsizetype eq = line.indexOf('=');
            // Skips lines without '=', lines with '=' first (an empty key) and lines starting with
            // '#'. When a key appears twice, the later line wins.
            if (eq <= 0 || line.startsWith('#')) {
                continue;
            }
            bool ok = false;
            // A value that is not an integer, such as "MouseSpeed=fast", leaves the key out, so it
            // reads as its fallback.
            const int value = line.mid(eq + 1).trimmed().toInt(&ok);
            if (ok) {
                values[QString::fromUtf8(line.left(eq).trimmed())] = value;
            }
        }
        return values;
    }

    bool Write(const QMap<QString, int>& values) const {
        // Creates the parent folder when it is missing, so the first write into a fresh folder can
        // succeed.
        QDir().mkpath(QFileInfo(path_).absolutePath());
        QByteArray text = "# Pointer settings of halvorn-mouse that the desktop does not keep.\n";
        for (const FileKey& key : kAllKeys) {
            // Every key is written, using its fallback when values lacks it, so after any write
            // the file holds all six keys.
            text += QByteArray(key.name) + '=' + QByteArray::number(Value(values, key)) + '\n';
        }
        return WriteFileAtomically(path_, text, nullptr);
    }

    QString path_;
    // The values of a set of changes in progress, and whether it set any.
    std::optional<QMap<QString, int>> held_;
    bool changed_ = false;
};

} // namespace

// Nothing is read until Begin or a getter runs, and a missing file reads as all fallbacks.
std::unique_ptr<PointerSettings> CreateFilePointerSettings(const QString& path) {
    return std::make_unique<FilePointerSettings>(path);
}

} // namespace halvorn

// The program's pointer settings store: the desktop's own where it keeps the
// setting (GNOME), the file store for the rest.

#include "desktop/DesktopPointerSettings.h"

#include <QByteArray>
#include <QList>

namespace halvorn {

namespace {

// Sends each setting to the desktop's store when it offers it, to the file
// otherwise.
class LayeredPointerSettings final : public PointerSettings {
public:
    LayeredPointerSettings(std::unique_ptr<PointerSettings> desktop,
                           std::unique_ptr<PointerSettings> file)
        : desktop_(std::move(desktop))
        , file_(std::move(file)) {}

    QString Where(PointerSetting setting) const override { return Pick(setting).Where(setting); }

    std::optional<PointerAcceleration> Acceleration() const override {
        return Pick(PointerSetting::Acceleration).Acceleration();
    }
    std::optional<int> Speed() const override { return Pick(PointerSetting::Speed).Speed(); }
    std::optional<int> DoubleClickTime() const override {
        return Pick(PointerSetting::DoubleClickTime).DoubleClickTime();
    }
    std::optional<int> WheelLines() const override {
        return Pick(PointerSetting::WheelLines).WheelLines();
    }
    bool SetAcceleration(const PointerAcceleration& value) override {
        return Pick(PointerSetting::Acceleration).SetAcceleration(value);
    }
    bool SetSpeed(int speed) override { return Pick(PointerSetting::Speed).SetSpeed(speed); }
    bool SetDoubleClickTime(int ms) override {
        return Pick(PointerSetting::DoubleClickTime).SetDoubleClickTime(ms);
    }
    bool SetWheelLines(int lines) override {
        return Pick(PointerSetting::WheelLines).SetWheelLines(lines);
    }

private:
    PointerSettings& Pick(PointerSetting setting) const {
        return desktop_->Where(setting).isEmpty() ? *file_ : *desktop_;
    }

    std::unique_ptr<PointerSettings> desktop_;
    std::unique_ptr<PointerSettings> file_;
};

bool IsGnomeSession() {
    const QByteArray desktops = qgetenv("XDG_CURRENT_DESKTOP");
    for (const QByteArray& name : desktops.split(':')) {
        if (name.trimmed().compare("GNOME", Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

std::unique_ptr<PointerSettings> CreatePointerSettings(const QString& fileStorePath) {
    const QByteArray forced = qgetenv("HALVORN_POINTER_BACKEND");
    auto file = CreateFilePointerSettings(fileStorePath);
    if (forced == "file" || (forced != "gnome" && !IsGnomeSession())) {
        return file;
    }
    auto gnome = CreateGnomePointerSettings();
    if (!gnome) {
        return file;
    }
    return std::make_unique<LayeredPointerSettings>(std::move(gnome), std::move(file));
}

} // namespace halvorn

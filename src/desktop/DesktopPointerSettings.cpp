// The program's pointer settings store: the desktop's own where it keeps the
// setting, the file store for the rest.

#include "desktop/DesktopPointerSettings.h"

#include "desktop/Session.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <cstdio>

namespace halvorn {

namespace {

// What a set of changes gave one store, kept so that a refused part can go to
// the file instead.
struct Staged {
    // Each field is set only for a setting this desktop store was picked for since the last Begin.
    std::optional<PointerAcceleration> acceleration;
    std::optional<int> speed;
    std::optional<int> doubleClickTime;
    std::optional<int> wheelLines;

    // True when nothing went to this store, so Commit skips it and never calls its Commit.
    bool Empty() const { return !acceleration && !speed && !doubleClickTime && !wheelLines; }
};

// Routes each setting to the first desktop store that reaches it and the rest to the file store,
// and owns all of them. staged_ holds one Staged per desktop store at the same index, so that a
// store that refuses at Commit can have its values written into the file instead.
class LayeredPointerSettings final : public PointerSettings {
public:
    LayeredPointerSettings(QString name, std::vector<std::unique_ptr<PointerSettings>> desktop,
                           std::unique_ptr<PointerSettings> file)
        : name_(std::move(name))
        , desktop_(std::move(desktop))
        , file_(std::move(file))
        , staged_(desktop_.size()) {}

    QString Where(PointerSetting setting) const override { return Pick(setting).Where(setting); }
    // IndexOf returns desktop_.size() when no desktop store takes the setting, so any smaller
    // index means a desktop has it.
    bool ReachesDesktop(PointerSetting setting) const override {
        return IndexOf(setting) < desktop_.size();
    }
    QString DesktopName() const override { return name_; }
    QString Error() const override { return error_; }
    // Joins the non-empty lock texts of the desktop stores with "; ". Two stores reporting "a" and
    // "b" give "a; b", and the result is empty when none reports any.
    QString AdministratorLocks() const override {
        QStringList locks;
        for (const auto& store : desktop_) {
            const QString text = store->AdministratorLocks();
            if (!text.isEmpty())
                locks << text;
        }
        return locks.join(QStringLiteral("; "));
    }

    std::optional<PointerAcceleration> Acceleration() const override {
        std::optional<PointerAcceleration> value =
            Pick(PointerSetting::Acceleration).Acceleration();
        // The desktop says on or off; the thresholds are the file's.
        if (value && ReachesDesktop(PointerSetting::Acceleration)) {
            // The thresholds are taken from the file only when the file has an acceleration value
            // at all. Otherwise the desktop's value is returned with the thresholds it set.
            if (const std::optional<PointerAcceleration> kept = file_->Acceleration()) {
                value->threshold1 = kept->threshold1;
                value->threshold2 = kept->threshold2;
            }
        }
        return value;
    }
    std::optional<int> Speed() const override { return Pick(PointerSetting::Speed).Speed(); }
    std::optional<int> DoubleClickTime() const override {
        return Pick(PointerSetting::DoubleClickTime).DoubleClickTime();
    }
    std::optional<int> WheelLines() const override {
        return Pick(PointerSetting::WheelLines).WheelLines();
    }

    bool SetAcceleration(const PointerAcceleration& value) override {
        // The thresholds have no place on any desktop: the file keeps them
        // with the on/off state it last had.
        const size_t i = IndexOf(PointerSetting::Acceleration);
        // When a desktop store takes acceleration, the whole value also goes to the file so the
        // thresholds survive. Staging it makes the store non-empty, so Commit calls that store's
        // Commit. The file write's result does not affect the return value.
        if (i < desktop_.size()) {
            staged_[i].acceleration = value;
            file_->SetAcceleration(value);
        }
        return Pick(PointerSetting::Acceleration).SetAcceleration(value);
    }
    bool SetSpeed(int speed) override {
        // Staged before the write, so Commit knows this store has changes and what to write into
        // the file if it refuses.
        Stage(PointerSetting::Speed, &Staged::speed, speed);
        return Pick(PointerSetting::Speed).SetSpeed(speed);
    }
    bool SetDoubleClickTime(int ms) override {
        Stage(PointerSetting::DoubleClickTime, &Staged::doubleClickTime, ms);
        return Pick(PointerSetting::DoubleClickTime).SetDoubleClickTime(ms);
    }
    bool SetWheelLines(int lines) override {
        Stage(PointerSetting::WheelLines, &Staged::wheelLines, lines);
        return Pick(PointerSetting::WheelLines).SetWheelLines(lines);
    }

    // Clears the last error and every store's staged values, then starts a change set on each
    // desktop store and on the file store. Commit relies on staged_ being empty for stores nothing
    // was set on.
    void Begin() override {
        error_.clear();
        for (size_t i = 0; i < desktop_.size(); ++i) {
            staged_[i] = Staged{};
            desktop_[i]->Begin();
        }
        file_->Begin();
    }

    // Commits each desktop store that has staged changes. When one refuses, its staged speed,
    // double-click time and wheel lines go to the file store and error_ names the desktop, so the
    // result is false. The file store is committed last so that these values are in it.
    bool Commit() override {
        bool ok = true;
        for (size_t i = 0; i < desktop_.size(); ++i) {
            if (staged_[i].Empty() || desktop_[i]->Commit())
                continue;
            // The desktop refused: its part is kept in the file, so that
            // nothing of the profile is lost, and the user learns why.
            const Staged& s = staged_[i];
            // Each write's call comes before "&& kept", so every staged value is tried even after
            // one write fails. kept ends true only if all of them succeeded.
            bool kept = true;
            if (s.speed)
                kept = file_->SetSpeed(*s.speed) && kept;
            if (s.doubleClickTime)
                kept = file_->SetDoubleClickTime(*s.doubleClickTime) && kept;
            if (s.wheelLines)
                kept = file_->SetWheelLines(*s.wheelLines) && kept;
            const QString reason = desktop_[i]->Error();
            // For example, name "KDE Plasma" with reason "timeout" gives "KDE Plasma did not take
            // the pointer settings (timeout); they are kept in " followed by the file's name. An
            // empty reason leaves out the parentheses.
            error_ =
                QStringLiteral("%1 did not take the pointer settings%2; %3")
                    .arg(name_, reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason),
                         kept ? QStringLiteral("they are kept in %1").arg(FileName())
                              : QStringLiteral("%1 could not be written").arg(FileName()));
            std::fprintf(stderr, "halvorn-mouse: %s\n", qPrintable(error_));
            ok = false;
            // The store's staged values are dropped once they have been written to the file.
            staged_[i] = Staged{};
        }
        // file_->Commit() comes first in the && so it runs even when a desktop store failed.
        return file_->Commit() && ok;
    }

private:
    // Uses the file store's Where text for speed with a leading "file " stripped, so "file a.conf"
    // gives "a.conf". Any other text is used whole.
    QString FileName() const {
        QString where = file_->Where(PointerSetting::Speed);
        return where.startsWith(QStringLiteral("file ")) ? where.mid(5) : where;
    }

    // Index of the first desktop store, in the order given to the constructor, that reaches the
    // setting. desktop_.size() means none does, and the file store handles it.
    size_t IndexOf(PointerSetting setting) const {
        for (size_t i = 0; i < desktop_.size(); ++i) {
            if (desktop_[i]->ReachesDesktop(setting))
                return i;
        }
        return desktop_.size();
    }

    PointerSettings& Pick(PointerSetting setting) const {
        const size_t i = IndexOf(setting);
        return i < desktop_.size() ? *desktop_[i] : *file_;
    }

    // A pointer to a Staged member lets one helper serve the three integer settings. Nothing is
    // staged when the file store handles the setting, as there is nothing to move back into the
    // file.
    void Stage(PointerSetting setting, std::optional<int> Staged::*field, int value) {
        const size_t i = IndexOf(setting);
        if (i < desktop_.size())
            staged_[i].*field = value;
    }

    QString name_;
    std::vector<std::unique_ptr<PointerSettings>> desktop_;
    std::unique_ptr<PointerSettings> file_;
    // One entry per desktop store at the same index. It is sized in the constructor and never
    // resized, which keeps staged_[i] valid for every i of desktop_.
    std::vector<Staged> staged_;
    QString error_;
};

// Skips null stores. When none is left, the file store is returned alone instead of a layer over
// no desktop.
std::unique_ptr<PointerSettings> Layered(const QString& name,
                                         std::unique_ptr<PointerSettings> first,
                                         std::unique_ptr<PointerSettings> second,
                                         std::unique_ptr<PointerSettings> file) {
    std::vector<std::unique_ptr<PointerSettings>> stores;
    if (first)
        stores.push_back(std::move(first));
    if (second)
        stores.push_back(std::move(second));
    if (stores.empty())
        return file;
    // Order matters: first is asked before second. For KDE, the device store therefore wins over
    // kdeglobals for any setting both reach.
    return CreateLayeredPointerSettings(name, std::move(stores), std::move(file));
}

} // namespace

std::unique_ptr<PointerSettings>
CreateLayeredPointerSettings(const QString& desktopName,
                             std::vector<std::unique_ptr<PointerSettings>> desktop,
                             std::unique_ptr<PointerSettings> file) {
    return std::make_unique<LayeredPointerSettings>(desktopName, std::move(desktop),
                                                    std::move(file));
}

std::unique_ptr<PointerSettings> CreatePointerSettings(const QString& fileStorePath,
                                                       PointerDeviceIds ids) {
    auto file = CreateFilePointerSettings(fileStorePath);
    // A non-empty HALVORN_POINTER_BACKEND, compared in lower case, wins over detection. An unknown
    // value, or a session that matches nothing, ends with the file store alone.
    QByteArray backend = qgetenv("HALVORN_POINTER_BACKEND").toLower();
    const DesktopSession session = CurrentSession();
    const bool x11Session = session.type == SessionType::X11;
    // Desktop names are checked before sway and before plain X11, so an X11 KDE session picks
    // "kde", not "x11".
    if (backend.isEmpty()) {
        if (session.Is(QStringLiteral("GNOME")))
            backend = "gnome";
        else if (session.Is(QStringLiteral("X-Cinnamon")) || session.Is(QStringLiteral("Cinnamon")))
            backend = "cinnamon";
        else if (session.Is(QStringLiteral("MATE")))
            backend = "mate";
        else if (session.Is(QStringLiteral("KDE")))
            backend = "kde";
        else if (session.Sway())
            backend = "sway";
        else if (x11Session)
            backend = "x11";
    }
    if (backend == "gnome" || backend == "cinnamon" || backend == "mate") {
        const GSettingsDesktop which = backend == "gnome"      ? GSettingsDesktop::Gnome
                                       : backend == "cinnamon" ? GSettingsDesktop::Cinnamon
                                                               : GSettingsDesktop::Mate;
        auto store = CreateGSettingsPointerSettings(which);
        // No GIO, no schema or no settings object gives null here, and then the file store is used
        // alone.
        if (!store)
            return file;
        // The name is read before std::move hands the store to Layered.
        const QString name = store->DesktopName();
        return Layered(name, std::move(store), nullptr, std::move(file));
    }
    if (backend == "kde") {
        // KWin manages the input devices on Wayland; on X11 the X server does.
        if (x11Session)
            return Layered(QStringLiteral("KDE Plasma"), CreateXInputPointerSettings(ids),
                           CreateKdeGlobalsPointerSettings(true), std::move(file));
        return Layered(QStringLiteral("KDE Plasma"), CreateKWinPointerSettings(ids),
                       CreateKdeGlobalsPointerSettings(false), std::move(file));
    }
    if (backend == "sway")
        return Layered(QStringLiteral("sway"), CreateSwayPointerSettings(ids), nullptr,
                       std::move(file));
    if (backend == "x11")
        return Layered(QStringLiteral("X11"), CreateXInputPointerSettings(ids), nullptr,
                       std::move(file));
    return file;
}

} // namespace halvorn

// The mouse settings of the desktops that keep them in GSettings (GNOME,
// Cinnamon, MATE). Only keys that the installed schema really has are used;
// the rest stay with the file store. These desktops have one setting for all
// mice: the values reach every mouse, not the receiver's alone.
//
// GIO is loaded when these settings are first wanted, not linked: the other
// desktops never map it (nor GObject, libmount, libselinux and the rest it
// brings). Its header gives every function's type.

#include "desktop/DesktopPointerSettings.h"

#include "platform/PointerMapping.h"

#include <gio/gio.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <optional>

namespace halvorn {

namespace {

// The functions of GIO (and of GLib and GObject below it) this file calls.
struct Gio {
    // Each member has the exact type of the GIO function it is named after, taken with decltype,
    // so every call through the table is type-checked against the header.
    decltype(&::g_settings_schema_source_get_default) schema_source_get_default;
    decltype(&::g_settings_schema_source_lookup) schema_source_lookup;
    decltype(&::g_settings_schema_unref) schema_unref;
    decltype(&::g_settings_schema_has_key) schema_has_key;
    decltype(&::g_settings_schema_get_key) schema_get_key;
    decltype(&::g_settings_schema_key_get_value_type) schema_key_get_value_type;
    decltype(&::g_settings_schema_key_range_check) schema_key_range_check;
    decltype(&::g_settings_schema_key_unref) schema_key_unref;
    decltype(&::g_settings_new_full) new_full;
    decltype(&::g_settings_get_string) get_string;
    decltype(&::g_settings_get_double) get_double;
    decltype(&::g_settings_get_int) get_int;
    decltype(&::g_settings_set_value) set_value;
    decltype(&::g_settings_delay) delay;
    decltype(&::g_settings_apply) apply;
    decltype(&::g_settings_revert) revert;
    decltype(&::g_settings_sync) sync;
    decltype(&::g_object_unref) object_unref;
    decltype(&::g_variant_new_string) variant_new_string;
    decltype(&::g_variant_new_double) variant_new_double;
    decltype(&::g_variant_new_int32) variant_new_int32;
    decltype(&::g_variant_ref_sink) variant_ref_sink;
    decltype(&::g_variant_unref) variant_unref;
    decltype(&::g_variant_is_of_type) variant_is_of_type;
    decltype(&::g_free) free_string;
};

// The soname with its major version, the name the runtime library is installed under.
constexpr char kGioLibrary[] = "libgio-2.0.so.0";

// Looks the symbol up by name and casts it to the member's function type. Returns false when the
// library lacks the symbol.
template <typename Function>
bool Bind(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// GIO, loaded on first use; null (said once on stderr) when it cannot be.
const Gio* LoadGio() {
    // A function-local static: the lambda runs once, on the first call, and C++ makes that
    // initialisation thread-safe. A failure is remembered as nullopt too, so the message on stderr
    // appears once and loading is never retried.
    static const std::optional<Gio> gio = []() -> std::optional<Gio> {
        void* library = dlopen(kGioLibrary, RTLD_NOW | RTLD_LOCAL);
        Gio g{};
        const char* missing = nullptr;
// Binding stops at the first missing symbol, and its name is kept for the message.
#define HALVORN_BIND(member, name)                                                                 \
    if (!missing && !Bind(library, name, g.member))                                                \
        missing = name;
        if (library) {
            HALVORN_BIND(schema_source_get_default, "g_settings_schema_source_get_default")
            HALVORN_BIND(schema_source_lookup, "g_settings_schema_source_lookup")
            HALVORN_BIND(schema_unref, "g_settings_schema_unref")
            HALVORN_BIND(schema_has_key, "g_settings_schema_has_key")
            HALVORN_BIND(schema_get_key, "g_settings_schema_get_key")
            HALVORN_BIND(schema_key_get_value_type, "g_settings_schema_key_get_value_type")
            HALVORN_BIND(schema_key_range_check, "g_settings_schema_key_range_check")
            HALVORN_BIND(schema_key_unref, "g_settings_schema_key_unref")
            HALVORN_BIND(new_full, "g_settings_new_full")
            HALVORN_BIND(get_string, "g_settings_get_string")
            HALVORN_BIND(get_double, "g_settings_get_double")
            HALVORN_BIND(get_int, "g_settings_get_int")
            HALVORN_BIND(set_value, "g_settings_set_value")
            HALVORN_BIND(delay, "g_settings_delay")
            HALVORN_BIND(apply, "g_settings_apply")
            HALVORN_BIND(revert, "g_settings_revert")
            HALVORN_BIND(sync, "g_settings_sync")
            HALVORN_BIND(object_unref, "g_object_unref")
            HALVORN_BIND(variant_new_string, "g_variant_new_string")
            HALVORN_BIND(variant_new_double, "g_variant_new_double")
            HALVORN_BIND(variant_new_int32, "g_variant_new_int32")
            HALVORN_BIND(variant_ref_sink, "g_variant_ref_sink")
            HALVORN_BIND(variant_unref, "g_variant_unref")
            HALVORN_BIND(variant_is_of_type, "g_variant_is_of_type")
            HALVORN_BIND(free_string, "g_free")
        }
#undef HALVORN_BIND
        // All symbols bound: the library stays open for the life of the program, since every
        // pointer in g refers into it.
        if (library && !missing)
            return g;
        // Names either the missing symbol or dlerror's reason why the library did not load.
        std::fprintf(stderr,
                     "halvorn-mouse: the desktop's mouse settings cannot be reached, so they stay "
                     "in the program's own file: %s %s%s\n",
                     kGioLibrary,
                     library ? "lacks " : "does not load: ", library ? missing : dlerror());
        return std::nullopt;
    }();
    return gio ? &*gio : nullptr;
}

// How the desktop's speed key maps to the program's integer speed: libinput's speed value, or
// MATE's motion acceleration.
enum class SpeedScale { Libinput, Mate };

// The schema and key names of one desktop, plus the scale of its speed key.
struct GSettingsLayout {
    const char* desktop;
    const char* schema;
    const char* speedKey;
    SpeedScale scale;
    const char* accelKey;
    const char* doubleClickKey;
};

// Indexed by GSettingsDesktop, so the entries must stay in that enum's order: Gnome, Cinnamon,
// Mate.
constexpr GSettingsLayout kLayouts[] = {
    {"GNOME", "org.gnome.desktop.peripherals.mouse", "speed", SpeedScale::Libinput, "accel-profile",
     "double-click"},
    {"Cinnamon", "org.cinnamon.desktop.peripherals.mouse", "speed", SpeedScale::Libinput,
     "accel-profile", "double-click"},
    // MATE's speed is its 1..10 "motion acceleration", which its settings
    // daemon hands to libinput as the speed.
    {"MATE", "org.mate.peripherals-mouse", "motion-acceleration", SpeedScale::Mate, "accel-profile",
     "double-click"},
};

// Reads and writes one desktop's mouse schema through the bound GIO functions. It owns the schema
// and settings object it is given. gio_ and layout_ refer to the static Gio and a kLayouts entry,
// both of which outlive it.
class GSettingsPointerSettings final : public PointerSettings {
public:
    GSettingsPointerSettings(const Gio& gio, const GSettingsLayout& layout, GSettingsSchema* schema,
                             GSettings* settings)
        : gio_(gio)
        , layout_(layout)
        , schema_(schema)
        , settings_(settings) {}

    // Releases the settings object before the schema it was made from.
    ~GSettingsPointerSettings() override {
        // Changes of a Begin without Commit are dropped, not written.
        gio_.revert(settings_);
        gio_.object_unref(settings_);
        gio_.schema_unref(schema_);
    }
    GSettingsPointerSettings(const GSettingsPointerSettings&) = delete;
    GSettingsPointerSettings& operator=(const GSettingsPointerSettings&) = delete;

    // Empty for wheel lines and for any key the installed schema lacks. Otherwise it gives
    // desktop, schema and key, for example "GNOME org.gnome.desktop.peripherals.mouse speed".
    QString Where(PointerSetting setting) const override {
        const char* key = KeyOf(setting);
        if (!key || !Has(key)) {
            return {};
        }
        return QStringLiteral("%1 %2 %3")
            .arg(QString::fromUtf8(layout_.desktop), QString::fromUtf8(layout_.schema),
                 QString::fromUtf8(key));
    }
    // So a setting reaches this desktop exactly when its key exists in the installed schema.
    bool ReachesDesktop(PointerSetting setting) const override { return !Where(setting).isEmpty(); }
    QString DesktopName() const override { return QString::fromUtf8(layout_.desktop); }

    std::optional<PointerAcceleration> Acceleration() const override {
        if (!Has(layout_.accelKey)) {
            return std::nullopt;
        }
        gchar* profile = gio_.get_string(settings_, layout_.accelKey);
        // 'default' leaves it to the input driver, which accelerates mice.
        const bool on = !profile || std::strcmp(profile, "flat") != 0;
        gio_.free_string(profile);
        PointerAcceleration value;
        value.acceleration = on ? 1 : 0;
        return value;
    }
    std::optional<int> Speed() const override {
        if (!Has(layout_.speedKey)) {
            return std::nullopt;
        }
        // The stored double is converted back to the program's integer speed on the scale that set
        // it.
        const double value = gio_.get_double(settings_, layout_.speedKey);
        return layout_.scale == SpeedScale::Mate ? SpeedFromMateAcceleration(value)
                                                 : SpeedFromLibinput(value);
    }
    std::optional<int> DoubleClickTime() const override {
        if (!Has(layout_.doubleClickKey)) {
            return std::nullopt;
        }
        return gio_.get_int(settings_, layout_.doubleClickKey);
    }
    std::optional<int> WheelLines() const override { return std::nullopt; }

    bool SetAcceleration(const PointerAcceleration& value) override {
        // No thresholds here: the profile's on/off is what the desktop gets.
        const bool adaptive = AccelProfileFor(value.acceleration) == AccelProfile::Adaptive;
        // The GVariant is made inside the &&, so none is created when the key is missing.
        return Has(layout_.accelKey) &&
               SetChecked(layout_.accelKey,
                          gio_.variant_new_string(adaptive ? "adaptive" : "flat"));
    }
    bool SetSpeed(int speed) override {
        const double value =
            layout_.scale == SpeedScale::Mate ? MateAcceleration(speed) : LibinputSpeed(speed);
        // The result is false both when the key is missing and when the value falls outside the
        // schema's range.
        return Has(layout_.speedKey) &&
               SetChecked(layout_.speedKey, gio_.variant_new_double(value));
    }
    bool SetDoubleClickTime(int milliseconds) override {
        return Has(layout_.doubleClickKey) &&
               SetChecked(layout_.doubleClickKey, gio_.variant_new_int32(milliseconds));
    }
    // None of these schemas has a wheel-lines key, so the layered store keeps them in the file.
    bool SetWheelLines(int) override { return false; }

    // Between Begin and Commit the changes wait in GSettings' delay mode and
    // reach the store in one go.
    void Begin() override {
        // revert drops anything still pending from an earlier Begin that had no Commit. delay then
        // holds later writes until apply.
        gio_.revert(settings_);
        gio_.delay(settings_);
        delayed_ = true;
    }
    // Without a Begin nothing is pending, because SetChecked already synced each write. The result
    // is always true, since apply and sync give no status.
    bool Commit() override {
        if (!delayed_) {
            return true;
        }
        delayed_ = false;
        gio_.apply(settings_);
        // Flushes to the store, so that the values outlive the program.
        gio_.sync();
        return true;
    }

private:
    // Wheel lines have no key, and neither does an enum value outside the switch; in both cases
    // Where and ReachesDesktop report nothing.
    const char* KeyOf(PointerSetting setting) const {
        switch (setting) {
        case PointerSetting::Acceleration:
            return layout_.accelKey;
        case PointerSetting::Speed:
            return layout_.speedKey;
        case PointerSetting::DoubleClickTime:
            return layout_.doubleClickKey;
        case PointerSetting::WheelLines:
            return nullptr;
        }
        return nullptr;
    }

    bool Has(const char* key) const { return gio_.schema_has_key(schema_, key); }

    // Writes a value the schema accepts (type and range); outside a Begin it
    // is flushed at once.
    bool SetChecked(const char* key, GVariant* value) {
        // Takes over the floating reference from variant_new_*, so the unref below frees the value
        // whether or not it was stored.
        gio_.variant_ref_sink(value);
        GSettingsSchemaKey* schemaKey = gio_.schema_get_key(schema_, key);
        const bool fits =
            gio_.variant_is_of_type(value, gio_.schema_key_get_value_type(schemaKey)) &&
            gio_.schema_key_range_check(schemaKey, value);
        gio_.schema_key_unref(schemaKey);
        const bool ok = fits && gio_.set_value(settings_, key, value);
        gio_.variant_unref(value);
        // Inside a Begin, Commit does the single sync instead.
        if (ok && !delayed_) {
            gio_.sync();
        }
        return ok;
    }

    const Gio& gio_;
    const GSettingsLayout& layout_;
    GSettingsSchema* schema_;
    GSettings* settings_;
    // True between Begin and Commit. It decides whether SetChecked syncs at once.
    bool delayed_ = false;
};

} // namespace

// Each failing step returns null and frees what was made before it. The lookup passes TRUE, so
// schemas from parent sources are found too. On success, the new store takes ownership of the
// schema and the settings.
std::unique_ptr<PointerSettings> CreateGSettingsPointerSettings(GSettingsDesktop desktop) {
    const Gio* loaded = LoadGio();
    if (!loaded) {
        return nullptr;
    }
    const Gio& gio = *loaded;
    // The enum's value is the index into kLayouts.
    const GSettingsLayout& layout = kLayouts[size_t(desktop)];
    GSettingsSchemaSource* source = gio.schema_source_get_default();
    if (!source) {
        return nullptr;
    }
    GSettingsSchema* schema = gio.schema_source_lookup(source, layout.schema, TRUE);
    if (!schema) {
        return nullptr;
    }
    // A null backend means GSettings' default backend, and a null path means the schema's own
    // path.
    GSettings* settings = gio.new_full(schema, nullptr, nullptr);
    if (!settings) {
        gio.schema_unref(schema);
        return nullptr;
    }
    return std::make_unique<GSettingsPointerSettings>(gio, layout, schema, settings);
}

// Shorthand for the GNOME entry of kLayouts.
std::unique_ptr<PointerSettings> CreateGnomePointerSettings() {
    return CreateGSettingsPointerSettings(GSettingsDesktop::Gnome);
}

} // namespace halvorn

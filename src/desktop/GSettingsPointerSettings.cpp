// The mouse settings of the desktops that keep them in GSettings (GNOME,
// Cinnamon, MATE). Only keys that the installed schema really has are used;
// the rest stay with the file store. These desktops have one setting for all
// mice: the values reach every mouse, not the receiver's alone.

#include "desktop/DesktopPointerSettings.h"

#include "platform/PointerMapping.h"

#include <gio/gio.h>

namespace halvorn {

namespace {

enum class SpeedScale { Libinput, Mate };

struct GSettingsLayout {
    const char* desktop;
    const char* schema;
    const char* speedKey;
    SpeedScale scale;
    const char* accelKey;
    const char* doubleClickKey;
};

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

class GSettingsPointerSettings final : public PointerSettings {
public:
    GSettingsPointerSettings(const GSettingsLayout& layout, GSettingsSchema* schema,
                             GSettings* settings)
        : layout_(layout)
        , schema_(schema)
        , settings_(settings) {}

    ~GSettingsPointerSettings() override {
        // Changes of a Begin without Commit are dropped, not written.
        g_settings_revert(settings_);
        g_object_unref(settings_);
        g_settings_schema_unref(schema_);
    }
    GSettingsPointerSettings(const GSettingsPointerSettings&) = delete;
    GSettingsPointerSettings& operator=(const GSettingsPointerSettings&) = delete;

    QString Where(PointerSetting setting) const override {
        const char* key = KeyOf(setting);
        if (!key || !Has(key)) {
            return {};
        }
        return QStringLiteral("%1 %2 %3")
            .arg(QString::fromUtf8(layout_.desktop), QString::fromUtf8(layout_.schema),
                 QString::fromUtf8(key));
    }
    bool ReachesDesktop(PointerSetting setting) const override { return !Where(setting).isEmpty(); }
    QString DesktopName() const override { return QString::fromUtf8(layout_.desktop); }

    std::optional<PointerAcceleration> Acceleration() const override {
        if (!Has(layout_.accelKey)) {
            return std::nullopt;
        }
        gchar* profile = g_settings_get_string(settings_, layout_.accelKey);
        // 'default' leaves it to the input driver, which accelerates mice.
        const bool on = g_strcmp0(profile, "flat") != 0;
        g_free(profile);
        PointerAcceleration value;
        value.acceleration = on ? 1 : 0;
        return value;
    }
    std::optional<int> Speed() const override {
        if (!Has(layout_.speedKey)) {
            return std::nullopt;
        }
        const double value = g_settings_get_double(settings_, layout_.speedKey);
        return layout_.scale == SpeedScale::Mate ? SpeedFromMateAcceleration(value)
                                                 : SpeedFromLibinput(value);
    }
    std::optional<int> DoubleClickTime() const override {
        if (!Has(layout_.doubleClickKey)) {
            return std::nullopt;
        }
        return g_settings_get_int(settings_, layout_.doubleClickKey);
    }
    std::optional<int> WheelLines() const override { return std::nullopt; }

    bool SetAcceleration(const PointerAcceleration& value) override {
        // No thresholds here: the profile's on/off is what the desktop gets.
        const bool adaptive = AccelProfileFor(value.acceleration) == AccelProfile::Adaptive;
        return Has(layout_.accelKey) &&
               SetChecked(layout_.accelKey, g_variant_new_string(adaptive ? "adaptive" : "flat"));
    }
    bool SetSpeed(int speed) override {
        const double value =
            layout_.scale == SpeedScale::Mate ? MateAcceleration(speed) : LibinputSpeed(speed);
        return Has(layout_.speedKey) && SetChecked(layout_.speedKey, g_variant_new_double(value));
    }
    bool SetDoubleClickTime(int milliseconds) override {
        return Has(layout_.doubleClickKey) &&
               SetChecked(layout_.doubleClickKey, g_variant_new_int32(milliseconds));
    }
    bool SetWheelLines(int) override { return false; }

    // Between Begin and Commit the changes wait in GSettings' delay mode and
    // reach the store in one go.
    void Begin() override {
        g_settings_revert(settings_);
        g_settings_delay(settings_);
        delayed_ = true;
    }
    bool Commit() override {
        if (!delayed_) {
            return true;
        }
        delayed_ = false;
        g_settings_apply(settings_);
        // Flushes to the store, so that the values outlive the program.
        g_settings_sync();
        return true;
    }

private:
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

    bool Has(const char* key) const { return g_settings_schema_has_key(schema_, key); }

    // Writes a value the schema accepts (type and range); outside a Begin it
    // is flushed at once.
    bool SetChecked(const char* key, GVariant* value) {
        g_variant_ref_sink(value);
        GSettingsSchemaKey* schemaKey = g_settings_schema_get_key(schema_, key);
        const bool fits =
            g_variant_is_of_type(value, g_settings_schema_key_get_value_type(schemaKey)) &&
            g_settings_schema_key_range_check(schemaKey, value);
        g_settings_schema_key_unref(schemaKey);
        const bool ok = fits && g_settings_set_value(settings_, key, value);
        g_variant_unref(value);
        if (ok && !delayed_) {
            g_settings_sync();
        }
        return ok;
    }

    const GSettingsLayout& layout_;
    GSettingsSchema* schema_;
    GSettings* settings_;
    bool delayed_ = false;
};

} // namespace

std::unique_ptr<PointerSettings> CreateGSettingsPointerSettings(GSettingsDesktop desktop) {
    const GSettingsLayout& layout = kLayouts[size_t(desktop)];
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) {
        return nullptr;
    }
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, layout.schema, TRUE);
    if (!schema) {
        return nullptr;
    }
    GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
    if (!settings) {
        g_settings_schema_unref(schema);
        return nullptr;
    }
    return std::make_unique<GSettingsPointerSettings>(layout, schema, settings);
}

std::unique_ptr<PointerSettings> CreateGnomePointerSettings() {
    return CreateGSettingsPointerSettings(GSettingsDesktop::Gnome);
}

} // namespace halvorn

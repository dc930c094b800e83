// The GNOME desktop's mouse settings through GSettings. Only keys that the
// installed schema really has are used; the rest stay with the file store.

#include "desktop/DesktopPointerSettings.h"

#include <gio/gio.h>

#include <algorithm>
#include <cmath>

namespace halvorn {

namespace {

constexpr const char* kSchema = "org.gnome.desktop.peripherals.mouse";
constexpr const char* kSpeedKey = "speed";
constexpr const char* kAccelKey = "accel-profile";
constexpr const char* kDoubleClickKey = "double-click";

// GNOME's speed runs from -1 to 1 with 0 the neutral middle; the profile's
// from 1 to 20 with 10 the middle. Each half is mapped linearly so that both
// ends and the middle meet, and reading back gives the same integer.
double GnomeSpeed(int speed) {
    return speed <= 10 ? (speed - 10) / 9.0 : (speed - 10) / 10.0;
}

int ProfileSpeed(double gnome) {
    gnome = std::clamp(gnome, -1.0, 1.0);
    return int(std::lround(gnome <= 0 ? 10 + 9 * gnome : 10 + 10 * gnome));
}

class GnomePointerSettings final : public PointerSettings {
public:
    GnomePointerSettings(GSettingsSchema* schema, GSettings* settings)
        : schema_(schema)
        , settings_(settings) {}

    ~GnomePointerSettings() override {
        g_object_unref(settings_);
        g_settings_schema_unref(schema_);
    }
    GnomePointerSettings(const GnomePointerSettings&) = delete;
    GnomePointerSettings& operator=(const GnomePointerSettings&) = delete;

    QString Where(PointerSetting setting) const override {
        const char* key = KeyOf(setting);
        if (!key || !g_settings_schema_has_key(schema_, key)) {
            return {};
        }
        return QStringLiteral("GNOME %1 %2")
            .arg(QString::fromUtf8(kSchema), QString::fromUtf8(key));
    }

    std::optional<PointerAcceleration> Acceleration() const override {
        if (!Has(kAccelKey)) {
            return std::nullopt;
        }
        gchar* profile = g_settings_get_string(settings_, kAccelKey);
        // 'default' leaves it to the input driver, which accelerates mice.
        const bool on = g_strcmp0(profile, "flat") != 0;
        g_free(profile);
        PointerAcceleration value;
        value.acceleration = on ? 1 : 0;
        return value;
    }
    std::optional<int> Speed() const override {
        if (!Has(kSpeedKey)) {
            return std::nullopt;
        }
        return ProfileSpeed(g_settings_get_double(settings_, kSpeedKey));
    }
    std::optional<int> DoubleClickTime() const override {
        if (!Has(kDoubleClickKey)) {
            return std::nullopt;
        }
        return g_settings_get_int(settings_, kDoubleClickKey);
    }
    std::optional<int> WheelLines() const override { return std::nullopt; }

    bool SetAcceleration(const PointerAcceleration& value) override {
        // GNOME keeps no thresholds: the profile's on/off is what it gets.
        return Has(kAccelKey) &&
               SetChecked(kAccelKey,
                          g_variant_new_string(value.acceleration != 0 ? "adaptive" : "flat"));
    }
    bool SetSpeed(int speed) override {
        return Has(kSpeedKey) && SetChecked(kSpeedKey, g_variant_new_double(GnomeSpeed(speed)));
    }
    bool SetDoubleClickTime(int milliseconds) override {
        return Has(kDoubleClickKey) &&
               SetChecked(kDoubleClickKey, g_variant_new_int32(milliseconds));
    }
    bool SetWheelLines(int) override { return false; }

private:
    static const char* KeyOf(PointerSetting setting) {
        switch (setting) {
        case PointerSetting::Acceleration:
            return kAccelKey;
        case PointerSetting::Speed:
            return kSpeedKey;
        case PointerSetting::DoubleClickTime:
            return kDoubleClickKey;
        case PointerSetting::WheelLines:
            return nullptr;
        }
        return nullptr;
    }

    bool Has(const char* key) const { return g_settings_schema_has_key(schema_, key); }

    // Writes a value the schema accepts (type and range), and flushes it to
    // the store so that it outlives the program.
    bool SetChecked(const char* key, GVariant* value) {
        g_variant_ref_sink(value);
        GSettingsSchemaKey* schemaKey = g_settings_schema_get_key(schema_, key);
        const bool fits =
            g_variant_is_of_type(value, g_settings_schema_key_get_value_type(schemaKey)) &&
            g_settings_schema_key_range_check(schemaKey, value);
        g_settings_schema_key_unref(schemaKey);
        const bool ok = fits && g_settings_set_value(settings_, key, value);
        g_variant_unref(value);
        if (ok) {
            g_settings_sync();
        }
        return ok;
    }

    GSettingsSchema* schema_;
    GSettings* settings_;
};

} // namespace

std::unique_ptr<PointerSettings> CreateGnomePointerSettings() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) {
        return nullptr;
    }
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, kSchema, TRUE);
    if (!schema) {
        return nullptr;
    }
    GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
    if (!settings) {
        g_settings_schema_unref(schema);
        return nullptr;
    }
    return std::make_unique<GnomePointerSettings>(schema, settings);
}

} // namespace halvorn

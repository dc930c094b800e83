/*
 * Applies SETTING=VALUE strings to a ProfileRecord through Editor, which lowercases the setting,
 * splits it at dots and sends it by its first part to the button, dpi, pointer or plain-setting
 * handler. Each handler checks the value and writes to the record, or returns one error line
 * prefixed with the setting as it was typed. A button value is tried in turn as macro:NAME, which
 * is resolved through the caller's macros callback, then as a menu caption rendered by SlotText,
 * then as a key-combination caption. EditProfile stops at the first error. After a run that
 * touched a button, it also requires that some button still keeps Click.
 */
#include "profiles/ProfileEdit.h"

#include "profiles/FunctionTemplates.h"
#include "profiles/KeyCodes.h"
#include "profiles/ProfileStore.h"
#include "profiles/SlotText.h"
#include "profiles/StageRules.h"

#include <QRegularExpression>

#include <array>
#include <optional>

namespace halvorn {

namespace {

// The functions the menu assigns at once, by the caption the button shows;
// those that open a dialog (combo key, keyboard key, macros) are named by
// what the dialog would caption instead.
std::optional<TemplateId> TemplateByCaption(const QString& text, FunctionNameLookup functionName) {
    // Renders each assignable template's caption through SlotText with the caller's name lookup
    // and compares it case-insensitively; the lowest template id that matches wins. The three
    // skipped templates get their captions from dialog details, so a bare template could never
    // produce the text a user types for them.
    for (int id = 0; id < FunctionTemplateCount; ++id) {
        const auto templateId = static_cast<TemplateId>(id);
        if (templateId == TemplateId::MacroManagement || templateId == TemplateId::KeyboardRepeat ||
            templateId == TemplateId::HotKey)
            continue;
        // A default slot carrying only the template, so the caption comes from default details.
        ButtonSlot slot;
        slot.function = FunctionTemplate(templateId);
        if (SlotText(slot, functionName).compare(text, Qt::CaseInsensitive) == 0)
            return templateId;
    }
    return std::nullopt;
}

// Key indices 1..141 are searched case-insensitively and the first match wins; 0 means that no key
// has this name.
KeyIndex KeyByName(const QString& name) {
    for (int k = 1; k <= 141; ++k) {
        if (KeyName(k).compare(name, Qt::CaseInsensitive) == 0)
            return KeyIndex(k);
    }
    return 0;
}

// "Ctrl+Alt+A" as the combination dialog captions it: the modifiers in the
// dialog's order, then at most one key. The slot keeps its other details, as
// in the dialog.
bool ComboFromCaption(const QString& text, ButtonSlot& slot) {
    // Each modifier's combo flag, its caption word and the key recorded as pressed for it.
    struct Modifier {
        ComboFlag flag;
        const char* word;
        KeyIndex key;
    };
    // The order here is the order the caption is expected in, because each word is consumed only
    // once and in this sequence.
    static constexpr std::array<Modifier, 4> modifiers{{{ComboFlag::Ctrl, "Ctrl", KeyLeftCtrl},
                                                        {ComboFlag::Shift, "Shift", KeyLeftShift},
                                                        {ComboFlag::Alt, "Alt", KeyLeftAlt},
                                                        {ComboFlag::Win, "Win", KeyLeftWin}}};
    QString rest = text;
    std::array<bool, 4> on{};
    std::vector<KeyIndex> pressed;
    // A word is consumed when rest starts with "Word+", or when rest is just the word and an
    // earlier modifier was taken. "Ctrl+Alt+A" consumes Ctrl (rest "Alt+A"), then Alt (rest "A"),
    // and "A" is left for KeyByName. "Ctrl+Shift" consumes Ctrl, then Shift as the last word,
    // leaving nothing. A lone "Ctrl" consumes nothing and is then looked up as a key name.
    for (std::size_t k = 0; k < modifiers.size(); ++k) {
        const QString word = QLatin1String(modifiers[k].word);
        const bool last = rest.compare(word, Qt::CaseInsensitive) == 0 && !pressed.empty();
        if (rest.startsWith(word + u'+', Qt::CaseInsensitive) || last) {
            on[k] = true;
            pressed.push_back(modifiers[k].key);
            rest = last ? QString() : rest.mid(word.size() + 1);
        }
    }
    // Key 0 with an empty rest means a caption of modifiers only; a non-empty rest that names no
    // key rejects the caption.
    const KeyIndex key = rest.isEmpty() ? 0 : KeyByName(rest);
    if (key == 0 && !rest.isEmpty())
        return false;
    // Works on a copy, so the caller's slot is untouched on every false return.
    ButtonSlot built = slot;
    const FunctionRecord& combo = FunctionTemplate(TemplateId::HotKey);
    // A slot that already holds the combination function keeps its own function record; any other
    // slot gets the template.
    if (built.function.FunctionIndex() != combo.FunctionIndex())
        built.function = combo;
    // NoModifier is cleared and all four modifier flags are then set from on[], so flags left over
    // from the old slot cannot survive.
    built.details.SetComboFlag(ComboFlag::NoModifier, false);
    for (std::size_t k = 0; k < modifiers.size(); ++k)
        built.details.SetComboFlag(modifiers[k].flag, on[k]);
    if (!WriteComboEvents(built.function, pressed, key))
        return false;
    // Only what the dialog itself would caption this way.
    if (DescribeAssignment(AssignmentKind::ComboKey, built).compare(text, Qt::CaseInsensitive) != 0)
        return false;
    slot = built;
    return true;
}

// Bounds are inclusive; text that toInt cannot parse gives nullopt, just like a value out of
// range.
std::optional<int> Number(const QString& text, int low, int high) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

// Accepts only "on" or "off" in any case; anything else gives nullopt.
std::optional<bool> OnOffValue(const QString& text) {
    if (text.compare(QStringLiteral("on"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QStringLiteral("off"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

// "#RRGGBB" to the colour levels the colour dialog's choice is stored as.
std::optional<ColourLevels> ColourValue(const QString& text) {
    // The pattern requires exactly '#' and six hex digits, so the parsed value always fits an int.
    // "#FF8000" gives rgb 0xFF8000, and components 255, 128 and 0 each go through
    // ComponentToLevel.
    static const QRegularExpression pattern(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    const int rgb = text.mid(1).toInt(nullptr, 16);
    return ColourLevels{uint8_t(ComponentToLevel((rgb >> 16) & 0xFF)),
                        uint8_t(ComponentToLevel((rgb >> 8) & 0xFF)),
                        uint8_t(ComponentToLevel(rgb & 0xFF))};
}

// Joins the allowed DPI values with '|', for both the refusal text and the help text.
QString DpiChoices() {
    QStringList values;
    for (int dpi : DpiValueTable)
        values << QString::number(dpi);
    return values.join(u'|');
}

// Holds references to the record and to the caller's macros function, so an Editor must not
// outlive the EditProfile call that creates it.
class Editor {
public:
    Editor(ProfileRecord& record, const std::function<const MacroTable*(QString&)>& macros,
           FunctionNameLookup functionName)
        : p_(record)
        , macros_(macros)
        , functionName_(functionName) {}

    // Empty when applied.
    QString Apply(const QString& assignment) {
        // eq is -1 when there is no '=' and 0 when the setting is empty; both are refused. The
        // value may be empty or contain further '=' characters.
        const qsizetype eq = assignment.indexOf(u'=');
        if (eq <= 0)
            return QStringLiteral("'%1': a setting is SETTING=VALUE").arg(assignment);
        setting_ = assignment.left(eq);
        const QString value = assignment.mid(eq + 1);
        // split always yields at least one part, so parts[0] exists. "dpi.2.enabled" passes ["2",
        // "enabled"] to Dpi, and "rate" reaches Plain.
        const QStringList parts = setting_.toLower().split(u'.');
        const QString& head = parts[0];
        if (head == u"button" && parts.size() == 2)
            return Button(parts[1], value);
        if (head == u"dpi" && (parts.size() == 2 || parts.size() == 3))
            return Dpi(parts.mid(1), value);
        if (head == u"pointer" && parts.size() == 2)
            return Pointer(parts[1], value);
        if (parts.size() == 1)
            return Plain(head, value);
        return Refuse(QStringLiteral("is no setting (see: halvorn-mousectl profile edit --help)"));
    }

    bool ButtonsChanged() const { return buttonsChanged_; }

private:
    // Prefixes the setting as typed, before lowercasing, so the message echoes the user's
    // spelling.
    QString Refuse(const QString& what) const { return setting_ + QStringLiteral(": ") + what; }

    // Takes a 1-based button number and works on n, which is 0-based.
    QString Button(const QString& which, const QString& value) {
        const std::optional<int> number = Number(which, 1, ButtonCount);
        if (!number)
            return Refuse(QStringLiteral("buttons are 1..%1").arg(ButtonCount));
        const int n = *number - 1;
        // Set before the value is checked; a refusal ends EditProfile before the Click check runs
        // anyway.
        buttonsChanged_ = true;
        // The "macro:" prefix is 6 characters, and it is matched in any case.
        if (value.startsWith(QStringLiteral("macro:"), Qt::CaseInsensitive))
            return Macro(n, value.mid(6));
        // Menu captions are tried before combination captions, so text that matches both is
        // assigned as the menu function.
        if (const std::optional<TemplateId> id = TemplateByCaption(value, functionName_)) {
            // A template tied to one button gives that button's 0-based index; any other value
            // lets every button take it.
            const int only = NativeButtonOf(*id);
            if (only >= 0 && only != n)
                return Refuse(QStringLiteral("%1 is only for button %2").arg(value).arg(only + 1));
            // Only the function is replaced, so the slot keeps its existing details.
            ButtonSlot slot = p_.Button(n);
            slot.function = FunctionTemplate(*id);
            p_.SetButton(n, slot);
            return {};
        }
        ButtonSlot slot = p_.Button(n);
        if (ComboFromCaption(value, slot)) {
            p_.SetButton(n, slot);
            return {};
        }
        return Refuse(QStringLiteral("'%1' is no function: it takes a function as the menu names "
                                     "it (Click, Right Click, Copy, DPI +, Disable, ...), a key "
                                     "combination (Ctrl+Alt+A, F5) or macro:NAME")
                          .arg(value));
    }

    // An empty macros function gives nullptr with an empty error; otherwise the callback fills
    // error.
    QString Macro(int n, const QString& name) {
        QString error;
        const MacroTable* table = macros_ ? macros_(error) : nullptr;
        if (!table)
            return Refuse(QStringLiteral("the macro file %1").arg(error));
        // An exact name match comes first. Only if that fails does the loop compare ShownName
        // case-insensitively, bounded by both Count and MaxMacros.
        int index = FindMacroByName(*table, name);
        for (int k = 0; index < 0 && k < table->Count() && k < MacroTable::MaxMacros; ++k) {
            if (table->Macro(k).details.ShownName().compare(name, Qt::CaseInsensitive) == 0)
                index = k;
        }
        // An empty name is refused even when a macro with an empty name would match it exactly.
        if (index < 0 || name.isEmpty())
            return Refuse(QStringLiteral("no macro named '%1' in the home's macro file").arg(name));
        // As the macro selection dialog does: the macro's record, with the
        // repeat choice the button had.
        const ButtonSlot old = p_.Button(n);
        // The whole macro record replaces the button, except that repeat modes 1..3 are carried
        // over from the button's old slot.
        ButtonSlot slot = table->Macro(index);
        for (int r = 1; r <= 3; ++r)
            slot.details.SetRepeatMode(r, old.details.RepeatMode(r));
        p_.SetButton(n, slot);
        return {};
    }

    QString Dpi(const QStringList& parts, const QString& value) {
        // "current" counts only as dpi.current; "dpi.current.x" falls through and fails as a stage
        // number.
        if (parts[0] == u"current" && parts.size() == 1) {
            const std::optional<int> s = Number(value, 1, DpiStageCount);
            if (!s)
                return Refuse(QStringLiteral("takes a stage 1..%1").arg(DpiStageCount));
            // Stages are 1-based in the text and 0-based in the record, hence the *s - 1.
            if (!StageCanBeChosen(*s - 1, p_.CurrentStage(), p_.Stage(*s - 1).Enabled()))
                return Refuse(QStringLiteral("stage %1 is switched off; switch it on first "
                                             "(dpi.%1.enabled=on)")
                                  .arg(*s));
            p_.SetCurrentStage(uint8_t(*s - 1));
            return {};
        }
        const std::optional<int> stage = Number(parts[0], 1, DpiStageCount);
        if (!stage)
            return Refuse(QStringLiteral("stages are 1..%1").arg(DpiStageCount));
        // st is a copy, written back only after its field has been accepted.
        const int s = *stage - 1;
        DpiStage st = p_.Stage(s);
        const QString field = parts.size() == 2 ? parts[1] : QString();
        if (field.isEmpty()) {
            // The number must equal a DpiValueTable entry exactly, and the record stores that
            // entry's index, not the DPI value itself.
            const std::optional<int> dpi = Number(value, 0, 100000);
            const auto it = dpi ? std::find(DpiValueTable.begin(), DpiValueTable.end(), *dpi)
                                : DpiValueTable.end();
            if (it == DpiValueTable.end())
                return Refuse(QStringLiteral("takes %1").arg(DpiChoices()));
            st.SetDpiIndex(uint8_t(it - DpiValueTable.begin()));
        } else if (field == u"enabled") {
            const std::optional<bool> on = OnOffValue(value);
            if (!on)
                return Refuse(QStringLiteral("takes on|off"));
            // The switching rule is checked only when the state actually changes, so re-sending
            // the current state is always accepted.
            if (*on != st.Enabled() && !StageCanBeSwitched(s, p_.CurrentStage()))
                return Refuse(QStringLiteral("the active stage cannot be switched off; make "
                                             "another stage active first (dpi.current=S)"));
            st.SetEnabled(*on);
        } else if (field == u"color" || field == u"colour") {
            const std::optional<ColourLevels> colour = ColourValue(value);
            if (!colour)
                return Refuse(QStringLiteral("takes a colour #RRGGBB"));
            st.SetColour(*colour);
        } else {
            return Refuse(QStringLiteral("is no setting: dpi.S takes =DPI, .enabled or .color"));
        }
        // Reached only from the three accepted fields; every refusal returns before the stage is
        // written.
        p_.SetStage(s, st);
        return {};
    }

    // Each field stores its own record setting, and an unknown field is refused without changing
    // anything.
    QString Pointer(const QString& field, const QString& value) {
        if (field == u"speed") {
            const std::optional<int> speed = Number(value, 1, 20);
            if (!speed)
                return Refuse(QStringLiteral("takes 1..20"));
            p_.SetPointerSpeed(*speed);
        } else if (field == u"acceleration") {
            const std::optional<bool> on = OnOffValue(value);
            if (!on)
                return Refuse(QStringLiteral("takes on|off"));
            // The on/off value is stored through SetPointerPrecision as 1 or 0.
            p_.SetPointerPrecision(*on ? 1 : 0);
        } else if (field == u"doubleclick") {
            const std::optional<int> ms = Number(value, 200, 900);
            if (!ms)
                return Refuse(QStringLiteral("takes 200..900 (milliseconds)"));
            p_.SetDoubleClickTime(*ms);
        } else if (field == u"wheel") {
            // "page" sets page mode and leaves the stored line count as it was; a number sets the
            // lines and clears page mode.
            if (value.compare(QStringLiteral("page"), Qt::CaseInsensitive) == 0) {
                p_.SetWheelPage(1);
                return {};
            }
            const std::optional<int> lines = Number(value, 1, 10);
            if (!lines)
                return Refuse(QStringLiteral("takes 1..10 (lines) or page"));
            p_.SetWheelLines(*lines);
            p_.SetWheelPage(0);
        } else {
            return Refuse(QStringLiteral(
                "is no setting: pointer takes .speed, .acceleration, .doubleclick or .wheel"));
        }
        return {};
    }

    QString Plain(const QString& name, const QString& value) {
        if (name == u"rate") {
            // A non-numeric value leaves hz empty, so no code matches and the refusal below is
            // returned.
            const std::optional<int> hz = Number(value, 0, 100000);
            for (uint8_t code : {ReportRate125, ReportRate250, ReportRate500, ReportRate1000}) {
                if (hz && ReportRateHz(code) == *hz) {
                    p_.SetReportRate(code);
                    return {};
                }
            }
            return Refuse(QStringLiteral("takes 125|250|500|1000"));
        }
        if (name == u"light") {
            if (value.compare(QStringLiteral("steady"), Qt::CaseInsensitive) == 0)
                p_.SetLightMode(0);
            else if (value.compare(QStringLiteral("breathing"), Qt::CaseInsensitive) == 0)
                p_.SetLightMode(1);
            else
                return Refuse(QStringLiteral("takes steady|breathing"));
            return {};
        }
        // Both settings share the 0..3 parse; the name chooses which field receives the level.
        if (name == u"brightness" || name == u"speed") {
            const std::optional<int> level = Number(value, 0, 3);
            if (!level)
                return Refuse(QStringLiteral("takes 0..3"));
            if (name == u"brightness")
                p_.SetBrightness(uint8_t(*level));
            else
                p_.SetBreathSpeed(uint8_t(*level));
            return {};
        }
        if (name == u"color" || name == u"colour") {
            const std::optional<ColourLevels> colour = ColourValue(value);
            if (!colour)
                return Refuse(QStringLiteral("takes a colour #RRGGBB"));
            p_.SetProfileColour(*colour);
            return {};
        }
        return Refuse(QStringLiteral("is no setting (see: halvorn-mousectl profile edit --help)"));
    }

    ProfileRecord& p_;
    // A reference to EditProfile's parameter, which lives for the whole call.
    const std::function<const MacroTable*(QString&)>& macros_;
    FunctionNameLookup functionName_;
    // The current assignment's setting as typed, used by Refuse.
    QString setting_;
    bool buttonsChanged_ = false;
};

} // namespace

// A fresh Editor per call means buttonsChanged_ reflects only this call's assignments.
QString EditProfile(ProfileRecord& record, const QStringList& assignments,
                    const std::function<const MacroTable*(QString& macroError)>& macros,
                    FunctionNameLookup functionName) {
    Editor editor(record, macros, functionName);
    for (const QString& assignment : assignments) {
        // Assignments before the failing one stay applied to record.
        const QString error = editor.Apply(assignment);
        if (!error.isEmpty())
            return error;
    }
    // The window refuses to leave the mouse without a primary click.
    if (editor.ButtonsChanged() && !HasOtherClick(record, -1))
        return QStringLiteral("button: no button would keep Click; one button must keep it");
    return {};
}

QString EditSettingsHelp() {
    // %1 is filled with DpiChoices(), so the DPI list in the help always matches the one used for
    // validation.
    return QStringLiteral(
               "  button.B=FUNCTION    B 1..10; a function as the menu names it (Click, Right "
               "Click,\n"
               "                       Copy, DPI +, Fire Key, Disable, ...; any case), a key\n"
               "                       combination (Ctrl+Alt+A, F5) or macro:NAME. DPI - only "
               "on\n"
               "                       button 4, DPI + only on 5, Fire Key only on 10; one "
               "button\n"
               "                       keeps Click\n"
               "  dpi.S=DPI            S 1..6; DPI %1\n"
               "  dpi.S.enabled=on|off the active stage stays on\n"
               "  dpi.S.color=#RRGGBB  the stage's colour\n"
               "  dpi.current=S        a stage that is on\n"
               "  rate=125|250|500|1000\n"
               "  light=steady|breathing\n"
               "  brightness=0..3      speed=0..3 (breathing speed)\n"
               "  color=#RRGGBB        the profile colour\n"
               "  pointer.speed=1..20  pointer.acceleration=on|off\n"
               "  pointer.doubleclick=200..900 (ms)  pointer.wheel=1..10|page\n")
        .arg(DpiChoices());
}

} // namespace halvorn

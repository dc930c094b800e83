/*
 * Emulates the mouse firmware behind the receiver. HandleOutputReport counts each output report
 * and lets ApplyCommand store what the command sets. It then builds the echo, any fault decoys and
 * the upload confirmation as timed replies. Button programs arrive either in one command or as a
 * block written in 4-byte chunks and closed by a sequence-end command, and a stage command both
 * stores a stage and makes it active. State exposes everything stored, and ParseSimFault turns
 * command-line fault names into SimFaults.
 */
#include "sim/SimMouse.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace halvorn {

namespace {
constexpr uint8_t kSettings = 0x31;
constexpr uint8_t kChunk = 0x51;
constexpr uint8_t kSequenceEnd = 0x52;
constexpr uint8_t kButton = 0x53;
constexpr uint8_t kStage = 0xB2;
constexpr uint8_t kConfirm = 0x62;
constexpr uint8_t kBattery = 0x75;
constexpr uint8_t kStageReport = 0x76;
constexpr unsigned kAllStages = 0x3F;
} // namespace

// Exact names come first; anything else must be NAME=K with K at least 1, so "no-echo" alone or
// "late-echo=0" fails. Each call sets one field and leaves the rest, so several faults combine
// across calls.
bool ParseSimFault(const QString& fault, SimFaults& faults) {
    if (fault == u"silent") {
        faults.silent = true;
        return true;
    }
    if (fault == u"never-confirm") {
        faults.neverConfirm = true;
        return true;
    }
    if (fault == u"confirm-before-echo") {
        faults.confirmBeforeEcho = true;
        return true;
    }
    const QString name = fault.section(u'=', 0, 0);
    bool ok = false;
    const int k = fault.section(u'=', 1).toInt(&ok);
    if (!ok || k < 1)
        return false;
    if (name == u"no-echo")
        faults.noEchoForCommand = k;
    else if (name == u"wrong-echo")
        faults.wrongEchoForCommand = k;
    else if (name == u"late-echo")
        faults.lateEchoForCommand = k;
    else if (name == u"malformed-echo")
        faults.malformedEchoForCommand = k;
    else if (name == u"unplug")
        faults.unplugDuringCommand = k;
    else if (name == u"unplug-after")
        faults.unplugAfterMs = k;
    else
        return false;
    return true;
}

QByteArray SimMouse::ReportDescriptor() {
    static const unsigned char bytes[] = {
        0x06, 0xF2,      0xF1, // Usage Page (0xF1F2)
        0x0A, 0xF2,      0xF1, // Usage (0xF1F2)
        0xA1, 0x01,            // Collection (Application)
        0x85, kReportId,       //   Report ID (5)
        0x09, 0x01,            //   Usage (1)
        0x15, 0x00,            //   Logical Minimum (0)
        0x26, 0xFF,      0x00, //   Logical Maximum (255)
        0x75, 0x08,            //   Report Size (8)
        0x95, 0x05,            //   Report Count (5)
        0x81, 0x02,            //   Input (Data, Variable, Absolute)
        0x09, 0x02,            //   Usage (2)
        0x95, 0x06,            //   Report Count (6)
        0x91, 0x02,            //   Output (Data, Variable, Absolute)
        0xC0,                  // End Collection
    };
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

QByteArray SimMouse::InputReport(uint8_t code, uint8_t value) {
    // Six bytes: report ID, code, value, then three zeros.
    QByteArray r(kInputReportLength, '\0');
    r[0] = static_cast<char>(kReportId);
    r[1] = static_cast<char>(code);
    r[2] = static_cast<char>(value);
    return r;
}

std::vector<SimReply> SimMouse::HandleOutputReport(const QByteArray& report) {
    // Counted before the size and ID check, so a rejected report still takes a command number that
    // faults refer to.
    const int k = ++commandCount_;
    if (report.size() < kOutputReportLength || static_cast<uint8_t>(report[0]) != kReportId)
        return {};
    std::array<uint8_t, 6> c{};
    for (size_t i = 0; i < c.size(); ++i)
        c[i] = static_cast<uint8_t>(report[static_cast<int>(i) + 1]);
    // Stored before any fault is looked at, so a silent mouse, or one unplugging during this
    // command, still keeps what it was sent.
    ApplyCommand(c.data());

    std::vector<SimReply> replies;
    if (faults.silent || UnplugsDuring(k))
        return replies;
    // Two decoy reports, one with report ID 4 and one a byte short, precede the echo; a reader
    // must skip reports of the wrong ID or size.
    if (faults.noiseBeforeEveryEcho) {
        QByteArray wrongId = InputReport(c[0], 0);
        wrongId[0] = 4;
        replies.push_back({wrongId});
        replies.push_back({InputReport(c[0], 0).left(kInputReportLength - 1)});
    }
    // When one number matches several faults, malformed wins, then wrong, then late, then no echo.
    // A malformed echo is only decoys plus a 7-byte report, so no well-formed echo arrives.
    if (k == faults.malformedEchoForCommand) {
        QByteArray wrongId = InputReport(c[0], 0);
        wrongId[0] = 4;
        replies.push_back({wrongId});
        replies.push_back({InputReport(c[0], 0).left(kInputReportLength - 1)});
        replies.push_back({InputReport(c[0], 0) + QByteArray(1, '\0')});
    } else if (k == faults.wrongEchoForCommand) {
        // The top bit is flipped: an echo of 0x31 arrives as 0xB1.
        replies.push_back({InputReport(static_cast<uint8_t>(c[0] ^ 0x80), 0)});
    } else if (k == faults.lateEchoForCommand) {
        replies.push_back({InputReport(c[0], 0), faults.lateEchoMs});
    } else if (k != faults.noEchoForCommand) {
        replies.push_back({InputReport(c[0], 0)});
    }
    // The mouse confirms once it holds the settings and all six stages.
    if (c[0] == kStage && settingsStarted_ && stagesSinceSettings_ == kAllStages) {
        settingsStarted_ = false;
        if (!faults.neverConfirm) {
            ++confirmations_;
            if (faults.confirmBeforeEcho)
                replies.insert(replies.begin(), {InputReport(kConfirm, 0)});
            else
                replies.push_back({InputReport(kConfirm, 0), confirmDelayMs});
        }
    }
    return replies;
}

void SimMouse::ApplyCommand(const uint8_t* c) {
    switch (c[0]) {
    case kSettings:
        reportRate_ = c[1];
        light_ = c[2];
        breathing_ = c[3];
        // A settings command starts a new upload and forgets which stages came since the last one.
        settingsStarted_ = true;
        stagesSinceSettings_ = 0;
        break;
    case kButton:
        if (c[1] < buttons_.size()) {
            SimButtonProgram p;
            if (c[2] == 0xFF && c[3] == 0xA5) {
                p.kind = SimButtonProgram::Kind::SingleCode;
                p.code = c[4];
            } else if (c[2] == 0 && c[3] == 0 && c[4] == 0 && c[5] == 0) {
                p.kind = SimButtonProgram::Kind::Native;
            } else {
                break; // not a form the firmware knows; the button keeps its program
            }
            buttons_[c[1]] = p;
        }
        break;
    case kChunk:
        // Offset 0 starts a new block, clearing whatever an unfinished one held.
        if (c[1] == 0) {
            block_.fill(0);
            blockLength_ = 0;
        }
        // Offsets must be multiples of 4 up to 60. blockLength_ is the end of the highest chunk
        // written, so chunks at 0 and 8 give 12, with bytes 4 to 7 left zero.
        if (c[1] % 4 == 0 && c[1] + 4 <= static_cast<int>(block_.size())) {
            std::copy(c + 2, c + 6, block_.begin() + c[1]);
            blockLength_ = std::max(blockLength_, c[1] + 4);
        }
        break;
    case kSequenceEnd: {
        const uint8_t n = block_[0];
        const uint8_t count = block_[1];
        // The block holds the button at byte 0 and the event count at byte 1. Byte 2 must equal
        // count ^ 0x5A, bytes 3 to 7 hold the 40-bit press bitmap (hence the count limit), and the
        // keys start at byte 8. With 4 events, blockLength_ must reach at least 12.
        const bool valid = c[1] == 0x80 && blockLength_ >= 8 && n < buttons_.size() &&
                           count <= 40 && block_[2] == (count ^ 0x5A) && blockLength_ >= count + 8;
        if (valid) {
            SimButtonProgram p;
            p.kind = SimButtonProgram::Kind::Sequence;
            p.eventCount = count;
            std::copy(block_.begin() + 3, block_.begin() + 8, p.pressBitmap.begin());
            p.keys.assign(block_.begin() + 8, block_.begin() + 8 + count);
            buttons_[n] = p;
        }
        // Cleared whether or not the sequence was taken, so a rejected one leaves nothing behind
        // for the next.
        block_.fill(0);
        blockLength_ = 0;
        break;
    }
    case kStage:
        if (c[1] < stages_.size()) {
            stages_[c[1]] = {c[2], c[3], c[4], c[5], true};
            stagesSinceSettings_ |= 1u << c[1];
            // The stage sent last in an upload is the one the mouse uses.
            activeStage_ = c[1];
        }
        break;
    default:
        break;
    }
}

QByteArray SimMouse::PressDpiButton(int direction) {
    // The double modulo keeps the result in 0 to 5 for negative sums: from stage 0, -1 gives ((-1
    // % 6) + 6) % 6 = 5.
    activeStage_ = ((activeStage_ + direction) % 6 + 6) % 6;
    return InputReport(kStageReport, static_cast<uint8_t>(activeStage_));
}

QByteArray SimMouse::BatteryReport() const {
    if (charging_)
        return InputReport(kBattery, 0);
    if (full_)
        return InputReport(kBattery, 0xFF);
    return InputReport(kBattery, battery_);
}

QJsonObject SimMouse::State() const {
    QJsonArray buttons;
    for (size_t n = 0; n < buttons_.size(); ++n) {
        const SimButtonProgram& p = buttons_[n];
        // Every button appears, unset ones included, so the array always has ten entries.
        QJsonObject b{{"button", static_cast<int>(n)}};
        switch (p.kind) {
        case SimButtonProgram::Kind::Unset:
            b["kind"] = "unset";
            break;
        case SimButtonProgram::Kind::Native:
            b["kind"] = "native";
            break;
        case SimButtonProgram::Kind::SingleCode:
            b["kind"] = "code";
            b["code"] = p.code;
            break;
        case SimButtonProgram::Kind::Sequence: {
            b["kind"] = "sequence";
            QJsonArray events;
            for (size_t i = 0; i < p.keys.size(); ++i) {
                // Event i's press flag is bit i % 8 of byte i / 8: event 10 reads bit 2 of byte 1.
                const bool press = (p.pressBitmap[i / 8] >> (i % 8)) & 1;
                events.append(QJsonObject{{"key", p.keys[i]}, {"press", press}});
            }
            b["events"] = events;
            break;
        }
        }
        buttons.append(b);
    }
    QJsonArray stages;
    for (const SimStage& s : stages_) {
        if (!s.set) {
            // A stage never sent appears as null, keeping each stage at its own index.
            stages.append(QJsonValue());
            continue;
        }
        stages.append(QJsonObject{
            {"red", s.red}, {"green", s.green}, {"blue", s.blue}, {"dpiCode", s.dpiCode}});
    }
    return QJsonObject{{"buttons", buttons},
                       {"reportRate", reportRate_},
                       {"light", light_},
                       {"breathing", breathing_},
                       {"stages", stages},
                       {"activeStage", activeStage_},
                       {"confirmations", confirmations_}};
}

QString SimMouse::StateJson() const {
    return QString::fromUtf8(QJsonDocument(State()).toJson(QJsonDocument::Indented));
}

} // namespace halvorn

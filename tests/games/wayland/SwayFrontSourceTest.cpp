// What sway's events and tree mean for the program in front. A real sway
// drives the source in the compositor cases (front_cases.py).

#include "games/wayland/SwayFrontSource.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace halvorn {
namespace {

// Parses text as a JSON object; text that does not parse as an object yields an empty object.
QJsonObject Json(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

TEST(SwayFrontSource, EventsThatMoveTheFrontAndEventsThatDoNot) {
    constexpr auto window = static_cast<quint32>(SwayEvent::Window);
    constexpr auto workspace = static_cast<quint32>(SwayEvent::Workspace);
    // Each case holds a description, the sway event type, the event body and the expected result:
    // nullopt means the event leaves the front as it was, 0 means no window is in front.
    const std::tuple<const char*, quint32, const char*, std::optional<qint64>> cases[] = {
        {"a window takes the focus", window,
         R"({"change":"focus","container":{"type":"con","pid":4242,"focused":true}})", 4242},
        {"a window without a process", window,
         R"({"change":"focus","container":{"type":"con","focused":true}})", 0},
        {"the focused window closes", window,
         R"({"change":"close","container":{"pid":4242,"focused":true}})", 0},
        {"another window closes", window,
         R"({"change":"close","container":{"pid":77,"focused":false}})", std::nullopt},
        {"a title changes", window, R"({"change":"title","container":{"pid":77,"focused":true}})",
         std::nullopt},
        {"an empty workspace takes the focus", workspace,
         R"({"change":"focus","current":{"type":"workspace","nodes":[],"floating_nodes":[]}})", 0},
        {"a workspace with a window (its window sends its own focus)", workspace,
         R"({"change":"focus","current":{"type":"workspace","nodes":[{"pid":5}]}})", std::nullopt},
        {"a floating window alone on its workspace", workspace,
         R"({"change":"focus","current":{"nodes":[],"floating_nodes":[{"pid":5}]}})", std::nullopt},
        {"a workspace is made", workspace, R"({"change":"init","current":{"nodes":[]}})",
         std::nullopt},
    };
    // FrontPidOfEvent takes the event type as a raw number, which is why the enum values above are
    // cast to quint32.
    for (const auto& [what, type, body, expected] : cases)
        EXPECT_EQ(SwayFrontSource::FrontPidOfEvent(type, Json(body)), expected) << what;
}

TEST(SwayFrontSource, FocusedWindowOfTheTree) {
    // The tiled windows 10 and 11 (11 nested one container deeper) are unfocused and the floating
    // window 12 is focused, so the search has to walk floating_nodes as well as nodes at every
    // depth.
    const QJsonObject tree = Json(R"({"type":"root","nodes":[
        {"type":"output","nodes":[{"type":"workspace","nodes":[
            {"type":"con","pid":10,"focused":false},
            {"type":"con","nodes":[{"type":"con","pid":11,"focused":false}]}],
         "floating_nodes":[{"type":"floating_con","pid":12,"focused":true}]}]}]})");
    // Twelve comes from floating_nodes; a search of nodes alone would find no focused window here.
    EXPECT_EQ(SwayFrontSource::FocusedPid(tree), 12);
    // The focus on an empty workspace: no window in front.
    EXPECT_EQ(SwayFrontSource::FocusedPid(Json(R"({"type":"root","nodes":[{"type":"output",
        "nodes":[{"type":"workspace","focused":true,"nodes":[]}]}]})")),
              0);
}

} // namespace
} // namespace halvorn

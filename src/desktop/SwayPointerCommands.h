#pragma once
// The sway side of the pointer settings: which inputs are the receiver's, and
// the `input` commands that set them.

#include "desktop/DesktopPointerSettings.h"
#include "platform/PointerMapping.h"

#include <QJsonDocument>
#include <QList>
#include <QString>

#include <optional>

namespace halvorn {

struct SwayPointerValues {
    std::optional<AccelProfile> profile;
    std::optional<double> speed;        // libinput's -1..1
    std::optional<double> scrollFactor; // 1 = the toolkit's lines a notch
};

struct SwayPointerInput {
    QString identifier;
    SwayPointerValues values; // as sway reports them
};

// The pointer inputs of a get_inputs reply with the receiver's IDs.
QList<SwayPointerInput> SwayPointerInputs(const QJsonDocument& inputs, PointerDeviceIds ids);

// One run_command payload that sets the given values on one input; empty
// when the identifier could not be quoted safely or nothing is given.
QString SwayPointerCommand(const QString& identifier, const SwayPointerValues& values);

} // namespace halvorn

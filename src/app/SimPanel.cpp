/*
 * Builds a separate "Virtual mouse" window whose buttons call straight into the SimulatedMouse:
 * DPI up and down, reporting a battery reading, starting and ending charging, and plugging or
 * unplugging the receiver. The panel keeps no state beyond its widgets. Refresh redraws the label,
 * the plug button's text and which groups are enabled, once at construction and again on each
 * Changed from the mouse. The panel therefore follows the mouse however it was changed, from here
 * or by control lines.
 */
#include "app/SimPanel.h"

#include "app/SimulatedMouse.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace halvorn {

// Qt::Window makes the panel a window of its own even when it has a parent.
SimPanel::SimPanel(SimulatedMouse& mouse, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , mouse_(mouse) {
    setWindowTitle(QStringLiteral("Virtual mouse"));
    setObjectName(QStringLiteral("VirtualMouse"));

    auto* layout = new QVBoxLayout(this);
    status_ = new QLabel(this);
    layout->addWidget(status_);

    auto* dpiBox = new QGroupBox(QStringLiteral("DPI buttons"), this);
    auto* dpiRow = new QHBoxLayout(dpiBox);
    auto* dpiDown = new QPushButton(QStringLiteral("DPI \u2212"), dpiBox);
    auto* dpiUp = new QPushButton(QStringLiteral("DPI +"), dpiBox);
    dpiRow->addWidget(dpiDown);
    dpiRow->addWidget(dpiUp);
    connect(dpiDown, &QPushButton::clicked, this, [this] { mouse_.PressDpiButton(-1); });
    connect(dpiUp, &QPushButton::clicked, this, [this] { mouse_.PressDpiButton(1); });
    layout->addWidget(dpiBox);

    auto* batteryBox = new QGroupBox(QStringLiteral("Battery"), this);
    auto* batteryGrid = new QGridLayout(batteryBox);
    battery_ = new QSpinBox(batteryBox);
    // Matches the 0..255 that SetBattery accepts, so the panel cannot send a reading it would
    // refuse.
    battery_->setRange(0, 255);
    battery_->setValue(230);
    battery_->setToolTip(QStringLiteral("The reading the mouse reports, 0..255"));
    auto* send = new QPushButton(QStringLiteral("Report"), batteryBox);
    auto* startCharging = new QPushButton(QStringLiteral("Start charging"), batteryBox);
    auto* endCharging = new QPushButton(QStringLiteral("End charging"), batteryBox);
    auto* full = new QPushButton(QStringLiteral("Charged full"), batteryBox);
    batteryGrid->addWidget(new QLabel(QStringLiteral("Reading"), batteryBox), 0, 0);
    batteryGrid->addWidget(battery_, 0, 1);
    batteryGrid->addWidget(send, 0, 2);
    batteryGrid->addWidget(startCharging, 1, 0);
    batteryGrid->addWidget(endCharging, 1, 1);
    batteryGrid->addWidget(full, 1, 2);
    // The reading goes out only when Report is clicked, not on each change of the spin box.
    connect(send, &QPushButton::clicked, this, [this] { mouse_.SetBattery(battery_->value()); });
    connect(startCharging, &QPushButton::clicked, this, [this] { mouse_.StartCharging(); });
    // Ending charging keeps the mouse's reading; "Charged full" sets it full instead.
    connect(endCharging, &QPushButton::clicked, this, [this] { mouse_.EndCharging(false); });
    connect(full, &QPushButton::clicked, this, [this] { mouse_.EndCharging(true); });
    layout->addWidget(batteryBox);

    plug_ = new QPushButton(this);
    // One button toggles; the text Refresh gives it tells which action a click takes.
    connect(plug_, &QPushButton::clicked, this, [this] {
        if (mouse_.IsPlugged()) {
            mouse_.Unplug();
        } else {
            mouse_.Plug();
        }
    });
    layout->addWidget(plug_);

    // These groups are disabled while unplugged, as their calls fail without a receiver; the plug
    // button stays usable.
    needsReceiver_ = {dpiBox, batteryBox};
    connect(&mouse_, &SimulatedMouse::Changed, this, &SimPanel::Refresh);
    Refresh();
}

void SimPanel::Refresh() {
    const bool plugged = mouse_.IsPlugged();
    // Numbered as the window's stage selectors are (DPI1..DPI6 for stages
    // 0..5), so both name the same stage alike.
    status_->setText(plugged ? QStringLiteral("Receiver plugged in \u2022 DPI stage %1")
                                   .arg(mouse_.ActiveStage() + 1)
                             : QStringLiteral("Receiver unplugged"));
    plug_->setText(plugged ? QStringLiteral("Unplug receiver")
                           : QStringLiteral("Plug in receiver"));
    for (QWidget* widget : needsReceiver_) {
        widget->setEnabled(plugged);
    }
}

} // namespace halvorn

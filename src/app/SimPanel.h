#pragma once
// The "Virtual mouse" panel of a simulated run: plain widgets with which a
// person does to the simulated mouse what they would do to a real one.

#include <QWidget>

class QLabel;
class QPushButton;
class QSpinBox;

namespace halvorn {

class SimulatedMouse;

class SimPanel : public QWidget {
    Q_OBJECT
public:
    explicit SimPanel(SimulatedMouse& mouse, QWidget* parent = nullptr);

private:
    void Refresh();

    SimulatedMouse& mouse_;
    QLabel* status_ = nullptr;
    QSpinBox* battery_ = nullptr;
    QPushButton* plug_ = nullptr;
    QList<QWidget*> needsReceiver_;
};

} // namespace halvorn

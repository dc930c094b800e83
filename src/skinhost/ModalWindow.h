#pragma once
// A skinned window shown as a modal one and the wait for its answer: the one
// way the program's own modal windows (the assignment dialogs, the profile
// window) block the window they were opened from. The wait is a nested event
// loop, so whoever opened the window re-reads, after it, whatever it depends
// on (handed-over commands may have run meanwhile).

#include <QObject>

#include <functional>

class QEventLoop;
class QWidget;

namespace halvorn {

class ModalWindow {
public:
    // Shows `window` application-modal, transient for `owner`'s window when
    // given (so the window manager keeps it above and centres it there),
    // raised and active. `create` makes the window's native window (its
    // QWidget::create(), which only the window itself may call).
    static void Show(QWidget& window, QWidget* owner, const std::function<void()>& create);

    // Runs the events until End() is called. The program quitting ends the
    // wait through `onQuit` (which calls End()), as a cancelled answer would;
    // `context` is the window, whose going away drops that connection.
    void Wait(QObject* context, const std::function<void()>& onQuit);
    void End();
    bool Waiting() const { return loop_ != nullptr; }

private:
    QEventLoop* loop_ = nullptr;
};

} // namespace halvorn

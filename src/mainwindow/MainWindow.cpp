#include "mainwindow/MainWindow.h"

#include <QCloseEvent>

namespace halvorn {

struct TForm1::Impl {
    MainWindowServices services;
    bool ready = false;
    bool showOnFirstArrival = true;
    bool exitRequested = false;
};

TForm1::TForm1(const MainWindowServices& services, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint)
    , d(std::make_unique<Impl>()) {
    d->services = services;
    d->showOnFirstArrival = services.showOnFirstArrival;
}

TForm1::~TForm1() = default;

bool TForm1::Build() {
    return false;
}

void TForm1::SetReady(bool ready) {
    d->ready = ready;
}
bool TForm1::IsReady() const {
    return d->ready;
}
void TForm1::SetShowOnFirstArrival(bool show) {
    d->showOnFirstArrival = show;
}
void TForm1::StartDevice() {}
void TForm1::ShowMainWindow(bool, bool) {}

void TForm1::UpdateAttachedState() {
    if (OnAttachedStateChanged)
        OnAttachedStateChanged(false);
    hide();
}

bool TForm1::IsReceiverAttached() const {
    return false;
}

void TForm1::RequestExit() {
    d->exitRequested = true;
    close();
}

bool TForm1::ExitRequested() const {
    return d->exitRequested;
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (!d->exitRequested) {
        // Closing only hides the window to the tray; the program keeps running.
        hide();
        event->ignore();
        return;
    }
    event->accept();
    if (OnExit)
        OnExit();
}

} // namespace halvorn

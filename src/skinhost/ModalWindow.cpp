/*
 * Shows a window modal to the whole application and blocks its caller in a nested event loop until
 * End is called.
 */
#include "skinhost/ModalWindow.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QWidget>
#include <QWindow>

namespace halvorn {

void ModalWindow::Show(QWidget& window, QWidget* owner, const std::function<void()>& create) {
    window.setWindowModality(Qt::ApplicationModal);
    if (owner) {
        create();
        if (QWindow* handle = owner->window()->windowHandle())
            window.windowHandle()->setTransientParent(handle);
    }
    window.show();
    window.raise();
    window.activateWindow();
}

void ModalWindow::Wait(QObject* context, const std::function<void()>& onQuit) {
    QEventLoop loop;
    // loop_ points at the stack loop only while exec runs, so End outside a wait does nothing and
    // Waiting reports it.
    loop_ = &loop;
    const QMetaObject::Connection quitting =
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, context,
                         [onQuit] { onQuit(); });
    loop.exec();
    QObject::disconnect(quitting);
    loop_ = nullptr;
}

void ModalWindow::End() {
    if (loop_)
        loop_->quit();
}

} // namespace halvorn

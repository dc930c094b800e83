// The least a start into the tray can cost on Qt Widgets: the process starts,
// builds a QApplication, loads one icon file and hands it to the tray, with
// no settings, no skin and no window. bench_start.py measures the program's
// "Hide" start against it.
//
//   tray_floor ICON_FILE

#include <QApplication>
#include <QIcon>
#include <QSystemTrayIcon>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QSystemTrayIcon tray(QIcon(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString()));
    tray.show();
    return QApplication::exec();
}

// The floor of the shell's first frame: the least a Qt Widgets program does to
// show one window of the main window's size with its picture. It decodes the
// frame's normal picture from the generated skin and paints it; everything
// else on the command line (the program's own options) is ignored, so the
// benchmark starts it exactly as it starts halvorn-mouse.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

namespace {

class FloorWindow : public QWidget {
public:
    explicit FloorWindow(QImage picture)
        : picture_(std::move(picture)) {
        setFixedSize(picture_.isNull() ? QSize(980, 640) : picture_.size());
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.drawImage(event->rect(), picture_, event->rect());
    }

private:
    QImage picture_;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The benchmark finds the window by the program's title.
    const QString title = QStringLiteral("Halvorn Wireless Gaming Mouse");
    const QString file = qEnvironmentVariable(
        "HALVORN_FLOOR_PICTURE",
        QDir(QCoreApplication::applicationDirPath()).filePath("../skins/config_normal.bmp"));
    FloorWindow window{QImage(file).convertToFormat(QImage::Format_RGB32)};
    window.setWindowTitle(title);
    window.show();
    return QApplication::exec();
}

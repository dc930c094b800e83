// The notification recorder as a program of its own, for end-to-end cases
// written in Python: it takes org.freedesktop.Notifications on the session
// bus named in its environment, prints "ready", then one JSON line per
// notice (summary, body, icon, hints' names).

#include "support/NotificationRecorder.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    halvorn::NotificationRecorder recorder;
    if (!recorder.Register()) {
        std::fprintf(stderr, "cannot take org.freedesktop.Notifications\n");
        return 1;
    }
    QObject::connect(&recorder, &halvorn::NotificationRecorder::Notified, [&recorder] {
        const auto& notice = recorder.Notices().last();
        QJsonObject line{{"summary", notice.summary},
                         {"body", notice.body},
                         {"icon", notice.icon},
                         {"app", notice.appName},
                         {"suppressSound", notice.hints.value("suppress-sound").toBool()}};
        std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
        std::fflush(stdout);
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

// Runs the Wayland source of the program in front that this session gets and
// prints what it reports, one line each, for the compositor cases:
//   source <name> | none
//   started | problem <text>
//   pid <n>
//   status ok | status <problem>     (answering a line "status" on its input)
// Ends when its standard input closes, as the program ends (the KWin script
// is unloaded on the way out).

#include "games/wayland/WaylandFrontSources.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

void Print(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    using namespace halvorn;
    QCoreApplication app(argc, argv);
    std::unique_ptr<FrontProgramSource> source = CreateWaylandFrontSource();
    if (!source) {
        Print(QStringLiteral("source none"));
        return 0;
    }
    Print(QStringLiteral("source ") + source->Name());
    QObject::connect(source.get(), &FrontProgramSource::FrontProgramChanged,
                     [](qint64 pid) { Print(QStringLiteral("pid %1").arg(pid)); });
    if (source->Start())
        Print(QStringLiteral("started"));
    else
        Print(QStringLiteral("problem ") + source->Problem());

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false);
            app.quit();
            return;
        }
        pending.append(buffer, got);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
            if (pending.left(end).trimmed() == "status")
                Print(QStringLiteral("status ") +
                      (source->Problem().isEmpty() ? QStringLiteral("ok") : source->Problem()));
        }
    });
    const int status = app.exec();
    source.reset();
    Print(QStringLiteral("ended"));
    return status;
}

#include "cli/Commands.h"
#include "halvorn/Version.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    // --version is taken wherever it stands, like --help.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("halvorn-mousectl %s\n", halvorn::kVersion);
            return 0;
        }
    }
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return halvorn::RunCli(app.arguments().mid(1), out, err);
}

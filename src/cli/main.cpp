#include "cli/Commands.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Every failure of a command ends in one line of its own that names what
    // could not be saved; the file layer's own log lines would repeat it.
    QLoggingCategory::setFilterRules(QStringLiteral("halvorn.files.warning=false"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return halvorn::RunCli(app.arguments().mid(1), out, err);
}

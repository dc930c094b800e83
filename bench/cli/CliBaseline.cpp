// The least a command-line program on QtCore can cost: the process starts,
// loads QtCore with the libraries it pulls in, builds a QCoreApplication and
// ends. halvorn-mousectl's commands are measured against it (bench_cli.py).

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return 0;
}

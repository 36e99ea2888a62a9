// The program's entry: puts the Qt backend in place and hands over to the application shell.
// SPDX-License-Identifier: MIT
#include "app/Program.h"
#include "platform/qt/QtBackend.h"
#include "platform/qt/QtText.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // A write past the file-size limit (ulimit -f) then fails with EFBIG, which the storage layer
    // reports like any other write failure, instead of ending the program with SIGXFSZ.
    std::signal(SIGXFSZ, SIG_IGN);
    platform::qt::QtBackend backend(argc, argv);
    // What Qt did not take for itself, without the program's own name.
    std::vector<std::u16string> args;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        args.push_back(platform::qt::to_u16string(arguments[i]));
    return Quorvane::Program::Main(args);
}

// The program's entry: puts the Qt backend in place and hands over to the application shell.
// SPDX-License-Identifier: MIT
#include "app/Program.h"
#include "platform/qt/QtBackend.h"

#include <QCoreApplication>
#include <QStringList>

#include <string>
#include <vector>

int main(int argc, char** argv) {
    platform::qt::QtBackend backend(argc, argv);
    // What Qt did not take for itself, without the program's own name.
    std::vector<std::u16string> args;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        args.push_back(arguments[i].toStdU16String());
    return Quorvane::Program::Main(args);
}

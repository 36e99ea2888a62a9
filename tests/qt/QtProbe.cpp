// A second process for the Qt tests: the settings file, the shell on a package, a second start.
// SPDX-License-Identifier: MIT
#include "ProbeHex.h"
#include "app/Program.h"
#include "platform/qt/QtBackend.h"
#include "platform/testing/TestBackend.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

namespace {

using qt_testing::from_hex;
using qt_testing::to_hex;

int usage() {
    std::cerr << "usage: qt_probe settings-set KEY HEX... | settings-get KEY... | launch PACKAGE_DIR [--quit]"
                 " | start-host\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return usage();
    std::string command = argv[1];

    if (command == "settings-set" || command == "settings-get") {
        platform::qt::QtSettingsStore store;
        if (command == "settings-set") {
            for (int i = 2; i + 1 < argc; i += 2)
                store.set(from_hex(argv[i]), from_hex(argv[i + 1]));
            return 0;
        }
        for (int i = 2; i < argc; ++i) {
            auto key = from_hex(argv[i]);
            auto value = store.get(key);
            std::cout << (store.has(key) ? "has " : "lacks ") << (value ? "value " + to_hex(*value) : "none")
                      << "\n";
        }
        return 0;
    }

    // The shell on the Qt backend, as the program runs it but for the package folder.
    if (command == "launch" && argc >= 3) {
        platform::testing::ScriptedAdvertiser radio;
        platform::qt::QtBackendOptions options;
        options.bluetooth = &radio;
        options.system_sleep = false;
        options.locations = platform::qt::QtBackend::default_locations();
        options.locations->package_dir = argv[2];
        platform::qt::QtBackend backend(argc, argv, options);
        // Ends the program once start-up is over, so a start that works can be told apart.
        if (argc >= 4 && std::string_view(argv[3]) == "--quit")
            QTimer::singleShot(0, qApp, [] {
                std::cout << "started\n" << std::flush;
                QCoreApplication::quit();
            });
        return Quorvane::Program::Main({});
    }

    // A start of the application host only: says whether it became the running instance.
    if (command == "start-host") {
        platform::qt::QtBackendOptions options;
        options.system_sleep = false;
        platform::qt::QtBackend backend(argc, argv, options);
        int status = backend.host().run([] {
            std::cout << "init\n" << std::flush;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        });
        std::cout << "status " << status << "\n";
        return status;
    }
    return usage();
}

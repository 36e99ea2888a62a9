// The program's start on the Qt backend: a page that cannot be made ends it with its message.
// SPDX-License-Identifier: MIT
#include "platform/Backend.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs the probe executable as a separate process and judges the start from outside, by its exit
// status and captured output. launch() waits for the end and fills an Outcome, which each test
// compares with what the package folder should lead to. A page that cannot be made must give a
// nonzero status and a message on stderr, while a page that loads must print "started" on stdout
// and exit with 0.
struct Outcome {
    bool normal_exit = false;
    int status = -1;
    std::string out, err;
};

// With quit_after_start the probe prints "started" and quits from a zero-delay timer. A start that
// succeeds without it keeps running, so the wait fails after 60 seconds.
Outcome launch(const QString& package_dir, bool quit_after_start = false) {
    QProcess program;
    QStringList arguments{QStringLiteral("launch"), package_dir};
    if (quit_after_start)
        arguments << QStringLiteral("--quit");
    program.start(QStringLiteral(LM_QT_PROBE), arguments);
    EXPECT_TRUE(program.waitForFinished(60000)) << "the program did not end";
    return {program.exitStatus() == QProcess::NormalExit, program.exitCode(),
            program.readAllStandardOutput().toStdString(), program.readAllStandardError().toStdString()};
}

TEST(Launch, APageThatCannotBeMadeEndsTheProgramWithTheMessage) {
    // Only its path goes into the cases, so the folder has to outlive the loop.
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    const struct {
        const char* name;
        QString package;
    } cases[] = {
        {"no markup file", empty.path()},
        {"an element of the wrong kind", QStringLiteral(LM_TEST_SOURCE_DIR "/fixtures/wrong-kind")},
    };
    for (const auto& c : cases) {
        Outcome outcome = launch(c.package);
        EXPECT_TRUE(outcome.normal_exit) << c.name;
        EXPECT_NE(outcome.status, 0) << c.name;
        EXPECT_NE(outcome.err.find("Failed to load Page Quorvane.MainPage"), std::string::npos)
            << c.name << ": " << outcome.err;
        EXPECT_EQ(outcome.out.find("started"), std::string::npos) << c.name;
    }
}

TEST(Launch, TheRealPageStartsAndTheProgramEndsNormally) {
    auto package = platform::source_package_dir();
    Outcome outcome = launch(QString::fromStdString(package.string()), true);
    EXPECT_TRUE(outcome.normal_exit);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("started"), std::string::npos);
    EXPECT_EQ(outcome.err.find("Failed to load Page"), std::string::npos) << outcome.err;
}

} // namespace

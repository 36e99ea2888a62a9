// Qt's own texts follow the desktop's language: the message box's one button under each locale.
// SPDX-License-Identifier: MIT
#include "QtFixture.h"

#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Qt reads the locale from the environment once per process, so each locale runs in a process
// of its own: this test program again, running only the case below, which then takes the child's
// part and writes the button's text into the file this variable names.
constexpr char kChildOutput[] = "LM_TRANSLATION_CHILD_OUTPUT";
constexpr char kTestFilter[] = "--gtest_filter=QtTranslations.MessageButtonReadsInTheDesktopsLanguage";

QMessageBox* open_message() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

// The child's part: the program's own backend and dialog service, as the page shows a message.
void write_button_text(const QString& output) {
    platform::qt::QtBackendOptions options;
    options.single_instance = false;
    options.system_sleep = false;
    auto qt =
        std::make_unique<platform::qt::QtBackend>(qt_testing::fake_argc(), qt_testing::fake_argv(), options);
    platform::backend().dialogs->show_message(u"Log Write Err。", [] {});
    QMessageBox* box = open_message();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->buttons().size(), 1);
    QFile file(output);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(box->buttons().front()->text().toUtf8());
    file.close();
    box->close();
    qt_testing::pump(*qt);
}

struct Case {
    const char* name;
    std::vector<std::pair<QString, QString>> environment;
    std::string button;
    std::string log = {}; // a line the child logs
};

TEST(QtTranslations, MessageButtonReadsInTheDesktopsLanguage) {
    if (qEnvironmentVariableIsSet(kChildOutput)) {
        write_button_text(qEnvironmentVariable(kChildOutput));
        return;
    }

    const std::string japanese = "閉じる";
    const std::string english = "Close";
    // gettext's order, which desktops follow: LANGUAGE, then LC_ALL, LC_MESSAGES, LANG.
    const Case cases[] = {
        {"Japanese desktop", {{"LANG", "ja_JP.UTF-8"}}, japanese},
        {"English desktop", {{"LANG", "en_US.UTF-8"}}, english},
        {"no language at all", {{"LANG", "C"}}, english},
        {"LANGUAGE before LANG", {{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "ja_JP.UTF-8"}}, japanese},
        {"LANGUAGE's first choice wins", {{"LANG", "ja_JP.UTF-8"}, {"LANGUAGE", "en_US:ja"}}, english},
        {"LC_ALL before LANG", {{"LANG", "en_US.UTF-8"}, {"LC_ALL", "ja_JP.UTF-8"}}, japanese},
        {"LC_MESSAGES before LANG", {{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "ja_JP.UTF-8"}}, japanese},
        {"a language Qt has no translation for", {{"LANG", "eo.UTF-8"}}, english, "no Qt translation for eo"},
    };

    const QString output =
        QString::fromStdString((qt_testing::private_dir("translations") / "button").string());
    for (const Case& c : cases) {
        QFile::remove(output);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
            environment.remove(QString::fromLatin1(name));
        for (const auto& [name, value] : c.environment)
            environment.insert(name, value);
        environment.insert(QString::fromLatin1(kChildOutput), output);

        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kTestFilter)});
        ASSERT_TRUE(child.waitForFinished(120000)) << c.name << ": the child did not end";
        const std::string log = child.readAllStandardError().toStdString();
        EXPECT_EQ(child.exitCode(), 0) << c.name << ":\n"
                                       << child.readAllStandardOutput().toStdString() << log;
        QFile file(output);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.name << ": the child wrote no button text";
        EXPECT_EQ(file.readAll().toStdString(), c.button) << c.name;
        if (!c.log.empty()) {
            EXPECT_NE(log.find(c.log), std::string::npos) << c.name << ": the child logged\n" << log;
        }
    }
}

} // namespace

// Opens a QFileDialog in the suggested folder and hands back the chosen file.
// SPDX-License-Identifier: MIT
#include "platform/qt/QtFilePickerService.h"

#include "platform/log/Log.h"
#include "platform/qt/OnUiThread.h"
#include "platform/qt/QtText.h"

#include <QFile>
#include <QFileDialog>
#include <QStringList>

#include <system_error>

namespace platform::qt {

namespace {

QStringList name_filters(const std::vector<std::u16string>& types) {
    QStringList patterns;
    for (const auto& type : types) {
        if (type == u"*" || type.empty())
            return {};
        QString t = to_qstring(type);
        patterns << (t.startsWith(QLatin1Char('.')) ? QLatin1Char('*') + t : t);
    }
    if (patterns.isEmpty())
        return {};
    return {patterns.join(QLatin1Char(' '))};
}

// QFileDialog opens in a folder of its own choosing when the one it is given is not there, and says
// nothing; the log says why the picker did not open where it should.
void check_start_folder(const std::filesystem::path& folder) {
    std::error_code error;
    auto status = std::filesystem::status(folder, error);
    std::string cause;
    if (error)
        cause = error.message();
    else if (status.type() != std::filesystem::file_type::directory)
        cause = "not a folder";
    else
        return;
    log::warning(log::storage, "the file picker cannot open in " + folder.string() + " (" + cause +
                                   "); it opens in a folder of its own choosing");
}

} // namespace

QtFilePickerService::QtFilePickerService(QtUiLoop& ui, QWidget* window, std::filesystem::path documents_dir)
    : ui_(ui), window_(window), documents_dir_(std::move(documents_dir)) {}

void QtFilePickerService::pick_single_file(const PickerRequest& request,
                                           std::function<void(std::optional<std::filesystem::path>)> done) {
    auto folder = request.start_folder.empty() ? documents_dir_ : request.start_folder;
    check_start_folder(folder);
    auto show = [window = window_, folder, filters = name_filters(request.type_filter),
                 done = std::move(done)] {
        auto* dialog = new QFileDialog(window.data(), QString(), QFile::decodeName(folder.c_str()));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setObjectName(QStringLiteral("FileOpenPicker"));
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
        if (!filters.isEmpty())
            dialog->setNameFilters(filters);
        QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done](int result) {
            QStringList chosen = dialog->selectedFiles();
            if (result == QDialog::Accepted && !chosen.isEmpty())
                done(std::filesystem::path(QFile::encodeName(chosen.front()).toStdString()));
            else
                done(std::nullopt);
        });
        // open() returns at once; the page awaits `done`, and the UI thread keeps serving events.
        dialog->open();
    };
    on_ui_thread(ui_, std::move(show));
}

} // namespace platform::qt

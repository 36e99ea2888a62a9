// Opens a QFileDialog in the suggested folder and hands back the chosen file.
// SPDX-License-Identifier: MIT
#include "platform/qt/QtFilePickerService.h"

#include <QFile>
#include <QFileDialog>
#include <QStringList>

namespace platform::qt {

namespace {

// Converts the request's file types to name filters and its folder to a starting directory on the
// calling thread, then builds the dialog on the UI thread, directly or through the UI queue. The
// dialog's finished signal passes the outcome to `done`: a path, or none when nothing was
// accepted.
QStringList name_filters(const std::vector<std::u16string>& types) {
    QStringList patterns;
    for (const auto& type : types) {
        // One wildcard or empty entry lifts the filter for the whole list: the empty result makes
        // the caller set no filters.
        if (type == u"*" || type.empty())
            return {};
        QString t = QString::fromUtf16(type.data(), static_cast<qsizetype>(type.size()));
        patterns << (t.startsWith(QLatin1Char('.')) ? QLatin1Char('*') + t : t);
    }
    if (patterns.isEmpty())
        return {};
    // Joined into one filter, so ".csv" and ".txt" become "*.csv *.txt" and both kinds show
    // together.
    return {patterns.join(QLatin1Char(' '))};
}

} // namespace

QtFilePickerService::QtFilePickerService(QtUiLoop& ui, QWidget* window, std::filesystem::path documents_dir)
    : ui_(ui), window_(window), documents_dir_(std::move(documents_dir)) {}

void QtFilePickerService::pick_single_file(const PickerRequest& request,
                                           std::function<void(std::optional<std::filesystem::path>)> done) {
    auto folder = request.start_folder.empty() ? documents_dir_ : request.start_folder;
    // Everything is captured by value because a queued call can outlive `request`. The window is a
    // QPointer: if destroyed meanwhile, it reads null and the dialog opens without a parent.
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
    if (ui_.is_ui_thread())
        show();
    else
        ui_.post(std::move(show));
}

} // namespace platform::qt

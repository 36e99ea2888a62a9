// The log file: choosing it, and saving the values on display as its newest record.
// SPDX-License-Identifier: MIT
#include "monitor/MainPage.h"
#include "monitor/LogText.h"
#include "platform/dialogs/MessageDialog.h"
#include "platform/storage/ApplicationData.h"
#include "platform/storage/FileIO.h"
#include "platform/storage/FileOpenPicker.h"
#include "platform/storage/StorageApplicationPermissions.h"

#include <chrono>
#include <optional>
#include <stdexcept>
#include <utility>

namespace Quorvane {

using platform::dialogs::MessageDialog;
using platform::storage::ApplicationData;
using platform::storage::FileIO;
using platform::storage::FileOpenPicker;
using platform::storage::PickerLocationId;
using platform::storage::StorageApplicationPermissions;
using platform::storage::StorageFile;

namespace {
// Picks the log file and rewrites it with a new record built from the labels on screen. Choosing
// stores a path for display and a token for reopening in the local settings. A save reads the file
// through that token, LogDataMake builds the new text, and LogFileWrite reopens the file and
// writes it. The steps pass their data through sReadLogData, sWriteLogData and bSaveRq, so they
// have to run in that order, and saves queue behind each other through saveLanded and writeTicket.
constexpr std::u16string_view kLogPathKey = u"LogPath";
constexpr std::u16string_view kLogTokenKey = u"LogmruToken";
constexpr std::u16string_view kNoLogPath = u"----";
constexpr std::u16string_view kAccessError = u"Logファイルへのアクセスエラーです。設定を確認してください";
constexpr std::u16string_view kNoLogFile = u"保存先設定が見つかりません。設定を確認してください";
constexpr std::u16string_view kWritten = u"測定値Logファイルを更新しました。";
constexpr std::u16string_view kWriteError = u"Log Write Err。";
constexpr std::u16string_view kWrongName = u"規定のLogファイルファイルではありません。";
} // namespace

fire_and_forget MainPage::btnLogSet_Click(IInspectable, RoutedEventArgs) {
    FileOpenPicker picker;
    picker.SuggestedStartLocation(PickerLocationId::DocumentsLibrary);
    picker.FileTypeFilter().push_back(u"*");
    const std::shared_ptr<StorageFile> file = co_await picker.PickSingleFileAsync();
    if (!file)
        co_return;

    if (file->Name() == sLogFileName) {
        // The token, not the path, is what reopens the file later; the path is only shown. The
        // list lives on disk, so entering the file is waited for off the UI thread. A list that
        // cannot be read or written refuses the choice: nothing is stored, the earlier choice
        // stays, and the list has logged why.
        std::optional<std::u16string> token;
        try {
            token =
                co_await StorageApplicationPermissions::MostRecentlyUsedList().AddAsync(file, u"Logfile_mru");
        } catch (const std::runtime_error&) {
        }
        if (!token) {
            co_await MessageDialog(std::u16string(kAccessError)).ShowAsync();
            co_return;
        }
        const std::u16string path = file->Path();
        tblkLogPath->Text(path);
        auto values = ApplicationData::Current().LocalSettings().Values();
        values.Insert(std::u16string(kLogPathKey), path);
        values.Insert(std::u16string(kLogTokenKey), *token);
    } else {
        co_await MessageDialog(std::u16string(kWrongName)).ShowAsync();
    }
}

fire_and_forget MainPage::btnSave_Click(IInspectable, RoutedEventArgs) {
    const platform::AsyncAction landed;
    // Swapped in before the first wait, so a second press finds this save's action and waits on
    // it. Each path below has to complete landed or hand it to the write step, or later saves
    // would wait forever.
    const auto previous = std::exchange(saveLanded, landed);
    if (previous)
        co_await *previous;

    auto values = ApplicationData::Current().LocalSettings().Values();
    bool access_failed = false;
    if (values.HasKey(std::u16string(kLogTokenKey))) {
        sLogmruTkn = values.Lookup(std::u16string(kLogTokenKey));
        if (sLogmruTkn && !sLogmruTkn->empty()) {
            try {
                const auto file =
                    co_await StorageApplicationPermissions::MostRecentlyUsedList().GetFileAsync(*sLogmruTkn);
                sReadLogData = co_await FileIO::ReadTextAsync(file);
            } catch (...) {
                access_failed = true;
            }
        }
    }
    // The flag carries the failure out of the handler because co_await is not allowed inside a
    // catch block. landed completes before the message, so a queued save does not wait for the
    // user to close it.
    if (access_failed) {
        bSaveRq = false;
        landed.complete();
        co_await MessageDialog(std::u16string(kAccessError)).ShowAsync();
        co_return;
    }

    // None is not the empty text: a first save without a token gets through to the write step.
    const bool read_empty = sReadLogData && sReadLogData->empty();
    // A file that was read but holds no text is refused here with the same message as a missing
    // location.
    if (tblkLogPath->Text() != kNoLogPath && !read_empty) {
        bSaveRq = true;
        bool failed = false;
        try {
            LogDataMake();
            writeTicket = landed;
            LogFileWrite(); // reports its own outcome; not waited for
        } catch (...) {
            failed = true;
        }
        if (failed) {
            writeTicket.reset();
            bSaveRq = false;
            landed.complete();
            co_await MessageDialog(std::u16string(kAccessError)).ShowAsync();
        }
    } else {
        bSaveRq = false;
        landed.complete();
        co_await MessageDialog(std::u16string(kNoLogFile)).ShowAsync();
    }
}

// With nothing read, sWriteLogData stays as it was. The record is made from the displayed texts,
// not the sample buffers, so an axis showing "----" goes in as that text.
void MainPage::LogDataMake() {
    if (!bSaveRq || !sReadLogData)
        return;
    const auto record =
        monitor::make_log_record(monitor::log_timestamp(std::chrono::system_clock::now()), TboxQtv1->Text(),
                                 TboxQtv2->Text(), tblkTherm->Text(), tblkUnit->Text());
    sWriteLogData = monitor::build_log_text(conLogHeader, record, *sReadLogData, iMaxLogRecord);
}

fire_and_forget MainPage::LogFileWrite() {
    // Taken out of the field at once, so the slot is free for the next save and this step holds
    // its own ticket across the waits.
    auto ticket = std::exchange(writeTicket, std::nullopt);
    // Once this step will write nothing more, the next save may go on.
    auto landed = [&ticket] {
        if (ticket)
            ticket->complete();
    };

    // An empty text ends the step quietly, while one that was never built goes on and ends in the
    // write error.
    if (!bSaveRq || (sWriteLogData && sWriteLogData->empty())) {
        landed();
        co_return;
    }

    bool failed = false;
    std::shared_ptr<StorageFile> file;
    try {
        sLogmruTkn = ApplicationData::Current().LocalSettings().Values().Lookup(std::u16string(kLogTokenKey));
        if (sLogmruTkn)
            file = co_await StorageApplicationPermissions::MostRecentlyUsedList().GetFileAsync(*sLogmruTkn);
        else
            failed = true;
    } catch (...) {
        failed = true;
    }

    if (!failed) {
        try {
            if (!sWriteLogData)
                throw std::logic_error("no log text has been built");
            co_await FileIO::WriteTextAsync(file, *sWriteLogData);
            landed();
            // Measuring stays disabled while the success message is open; on failure the button is
            // enabled before the error message instead.
            btnMsr->IsEnabled(false);
            co_await MessageDialog(std::u16string(kWritten)).ShowAsync();
        } catch (...) {
            failed = true;
        }
    }
    landed();

    if (failed) {
        btnMsr->IsEnabled(true);
        co_await MessageDialog(std::u16string(kWriteError)).ShowAsync();
    }
    btnMsr->IsEnabled(true);
}

} // namespace Quorvane

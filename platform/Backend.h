// The set of services a backend (Qt or testing) provides to the platform layer.
// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

namespace ui {
class FrameworkElement;
class Object;
class Page;
} // namespace ui

namespace bluetooth {
class AdvertisementSource;
class AdvertisementSink;
} // namespace bluetooth

// The UI thread's work queue. Everything the page does with elements happens on the thread that
// drains this queue.
class UiLoop {
public:
    virtual ~UiLoop() = default;
    // Queues work for the UI thread; callable from any thread.
    virtual void post(std::function<void()> work) = 0;
    virtual bool is_ui_thread() const = 0;
};

// A periodic timer; it runs until cancelled (the page cancels its own when it goes).
class PeriodicTimerHandle {
public:
    virtual ~PeriodicTimerHandle() = default;
    virtual void cancel() = 0;
};

class TimerService {
public:
    virtual ~TimerService() = default;
    // Calls `tick` every `period` on a thread that is not the UI thread.
    virtual std::shared_ptr<PeriodicTimerHandle> create_periodic(std::function<void()> tick,
                                                                 std::chrono::milliseconds period) = 0;
    // Calls `done` once, after `delay`, on any thread.
    virtual void after(std::chrono::milliseconds delay, std::function<void()> done) = 0;
};

class BluetoothService {
public:
    virtual ~BluetoothService() = default;
    virtual std::unique_ptr<bluetooth::AdvertisementSource>
    create_source(bluetooth::AdvertisementSink& sink) = 0;
};

// Per-application settings: text values by key.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual bool has(const std::u16string& key) const = 0;
    virtual std::optional<std::u16string> get(const std::u16string& key) const = 0;
    virtual void set(const std::u16string& key, const std::u16string& value) = 0;
};

class DialogService {
public:
    virtual ~DialogService() = default;
    // Shows a modal message without title; `closed` runs once the user has closed it (any thread).
    virtual void show_message(const std::u16string& content, std::function<void()> closed) = 0;
};

struct PickerRequest {
    std::filesystem::path start_folder;      // suggested start location, resolved by the backend
    std::vector<std::u16string> type_filter; // "*" for every type
};

class FilePickerService {
public:
    virtual ~FilePickerService() = default;
    // Shows a picker for one existing file; `done` gets the chosen path, or none when cancelled.
    virtual void pick_single_file(const PickerRequest& request,
                                  std::function<void(std::optional<std::filesystem::path>)> done) = 0;
};

// Builds a component's elements from its markup and connects them (the markup loader). The
// application model asks for it; each backend installs the one loader there is.
class ComponentLoader {
public:
    virtual ~ComponentLoader() = default;
    using Connector =
        std::function<void(std::int32_t connectionId, const std::shared_ptr<ui::Object>& target)>;
    // Throws platform::markup::MarkupError for a file that cannot be loaded.
    virtual void load(ui::Page& component, std::u16string_view address, const Connector& connector) = 0;
};

// Where the backend keeps its files and finds the package.
struct Locations {
    std::filesystem::path package_dir;   // holds MainPage.xaml and images/
    std::filesystem::path data_dir;      // per-user data (the access list lives here)
    std::filesystem::path documents_dir; // the picker's suggested start
};

// Runs blocking work (file I/O) away from the UI thread.
class WorkerService {
public:
    virtual ~WorkerService() = default;
    virtual void run(std::function<void()> work) = 0;
};

// The application model's host: the event loop and the one top-level window.
class ApplicationHost {
public:
    virtual ~ApplicationHost() = default;
    // Calls `init` on the UI thread, then serves events until the program ends; returns the exit
    // status.
    virtual int run(std::function<void()> init) = 0;
    // Makes `content` (the frame) what the window shows.
    virtual void set_window_content(std::shared_ptr<ui::FrameworkElement> content) = 0;
    // Shows the window and brings it to the front.
    virtual void activate_window() = 0;
};

struct Backend {
    ApplicationHost* app = nullptr;
    UiLoop* ui = nullptr;
    TimerService* timers = nullptr;
    BluetoothService* bluetooth = nullptr;
    SettingsStore* settings = nullptr;
    DialogService* dialogs = nullptr;
    FilePickerService* picker = nullptr;
    WorkerService* workers = nullptr;
    ComponentLoader* components = nullptr;
    Locations locations;
};

// The backend chosen at start-up. Installing replaces the previous one (tests install a fresh one
// per case); the services must outlive their use.
void install_backend(const Backend& backend);
const Backend& backend();

} // namespace platform

namespace platform {
// The package folder of the build tree, and the one an installed program uses.
std::filesystem::path source_package_dir();
std::filesystem::path install_package_dir();
} // namespace platform

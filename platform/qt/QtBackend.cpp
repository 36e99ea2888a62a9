// Builds the Qt backend's services and installs them.
// SPDX-License-Identifier: MIT
#include "platform/qt/QtBackend.h"

#include "platform/appmodel/Application.h"
#include "platform/log/Log.h"
#include "platform/markup/LoadComponent.h"
#include "platform/qt/NoRadioBluetoothService.h"
#include "platform/qt/PackageFolder.h"
#include "platform/qt/QtTranslations.h"

#ifdef LM_HAVE_BLUEZ
#include "platform/bluetooth/bluez/BluezBluetoothService.h"
#include "platform/power/logind/LogindSleepMonitor.h"
#endif

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QStandardPaths>

#include <system_error>

namespace platform::qt {

namespace {

std::filesystem::path to_path(const QString& text) {
    return std::filesystem::path(QFile::encodeName(text).toStdString());
}

std::filesystem::path package_dir() {
    PackageCandidates candidates;
    candidates.program_dir = to_path(QCoreApplication::applicationDirPath());
    candidates.build_tree = LM_BUILD_TREE_DIR;
    candidates.source_package = source_package_dir();
    candidates.beside_program = LM_BIN_TO_PACKAGE_DIR;
    candidates.install_package = install_package_dir();
    return choose_package_dir(candidates);
}

std::filesystem::path user_folder(QStandardPaths::StandardLocation location, const char* below = "") {
    return to_path(QStandardPaths::writableLocation(location) + QLatin1String(below));
}

// Every text is drawn in one family that holds the Japanese glyphs too (IPA Gothic, which the
// package depends on): in the default family, each size and weight of the page's Japanese texts
// would send Qt searching the other installed fonts for the glyphs it lacks.
void use_japanese_font() {
    const QString family = QStringLiteral("IPAGothic");
    if (!QFontDatabase::hasFamily(family)) {
        log::warning(log::ui, "the font IPAGothic is not installed (package fonts-ipafont-gothic); the "
                              "page's texts are drawn in the default font");
        return;
    }
    QFont font = QApplication::font();
    font.setFamilies({family});
    QApplication::setFont(font);
}

} // namespace

#ifdef LM_HAVE_BLUEZ
// logind's PrepareForSleep becomes the application's Suspending (before a sleep) and Resuming
// (after it), raised on the UI thread as the page expects.
class QtBackend::SleepBridge {
public:
    explicit SleepBridge(UiLoop& ui)
        : monitor_([&ui](bool going_to_sleep) {
              ui.post([going_to_sleep] {
                  auto& app = appmodel::Application::Current();
                  if (going_to_sleep)
                      app.RaiseSuspending(appmodel::SuspendingEventArgs{});
                  else
                      app.RaiseResuming();
              });
          }) {}

private:
    power::logind::LogindSleepMonitor monitor_;
};
#else
// A build without the D-Bus backends has no source of system sleep: Suspending and Resuming are
// never raised.
class QtBackend::SleepBridge {};
#endif

Locations QtBackend::default_locations() {
    Locations locations;
    locations.package_dir = package_dir();
    locations.data_dir = user_folder(QStandardPaths::GenericDataLocation, "/level-monitor");
    locations.documents_dir = user_folder(QStandardPaths::DocumentsLocation);
    return locations;
}

QtBackend::QtBackend(int& argc, char** argv, QtBackendOptions options)
    : previous_log_sink_(log::set_sink(&log_sink_)) {
    // The settings file is ~/.config/level-monitor/level-monitor.ini, the data folder
    // ~/.local/share/level-monitor (both named outright, whatever the application's name).
    QCoreApplication::setApplicationName(QStringLiteral("level-monitor"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Level Monitor"));
    QGuiApplication::setDesktopFileName(QStringLiteral("level-monitor"));
    if (QCoreApplication::instance() == nullptr)
        app_ = std::make_unique<QApplication>(argc, argv);
    install_qt_translations();
    use_japanese_font();

    locations_ = options.locations ? *options.locations : default_locations();
    if (!locations_.data_dir.empty()) {
        // Without it the access list cannot be kept; the storage services say so when they need it.
        std::error_code error;
        std::filesystem::create_directories(locations_.data_dir, error);
        if (error)
            log::warning(log::storage, "cannot make the data folder " + locations_.data_dir.string() + " (" +
                                           error.message() + ")");
    }

    // The same picture the desktop entry names, for window managers that take the window's own.
    QString icon = QFile::decodeName((locations_.package_dir / "images" / "level-monitor.png").c_str());
    if (QFile::exists(icon))
        QApplication::setWindowIcon(QIcon(icon));

    ui_ = std::make_unique<QtUiLoop>();
    renderer_ = std::make_unique<ElementRenderer>(*ui_, locations_.package_dir);
    host_ = std::make_unique<QtApplicationHost>(*renderer_, options.single_instance);
    settings_ = std::make_unique<QtSettingsStore>();
    dialogs_ = std::make_unique<QtDialogService>(*ui_, &host_->window());
    picker_ = std::make_unique<QtFilePickerService>(*ui_, &host_->window(), locations_.documents_dir);
    workers_ = std::make_unique<QtWorkerService>();

    BluetoothService* radio = options.bluetooth;
    if (radio == nullptr) {
#ifdef LM_HAVE_BLUEZ
        own_bluetooth_ = std::make_unique<bluetooth::bluez::BluezBluetoothService>();
#else
        own_bluetooth_ = std::make_unique<NoRadioBluetoothService>();
#endif
        radio = own_bluetooth_.get();
    }
    TimerService* timers = options.timers;
    if (timers == nullptr) {
        own_timers_ = std::make_unique<QtTimerService>(*ui_);
        timers = own_timers_.get();
    }

    Backend backend;
    backend.app = host_.get();
    backend.ui = ui_.get();
    backend.timers = timers;
    backend.bluetooth = radio;
    backend.settings = settings_.get();
    backend.dialogs = dialogs_.get();
    backend.picker = picker_.get();
    backend.workers = workers_.get();
    backend.components = &markup::component_loader();
    backend.locations = locations_;
    install_backend(backend);

#ifdef LM_HAVE_BLUEZ
    if (options.system_sleep)
        sleep_ = std::make_unique<SleepBridge>(*ui_);
#endif
}

QtBackend::~QtBackend() {
    // The threads that call into the backend go first: a tick or file job still running posts to
    // the UI queue, which is still there.
    sleep_.reset();
    own_timers_.reset();
    workers_.reset();
    // Whatever still reaches for the backend after this (objects that outlive main) finds no
    // service rather than a destroyed one.
    install_backend(Backend{});
    // Its last write may still log, through the sink that is still in place.
    settings_.reset();
    log::set_sink(previous_log_sink_);
}

} // namespace platform::qt

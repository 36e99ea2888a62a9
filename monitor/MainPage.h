// The level monitor's single page: all page state and every handler.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/appmodel/Application.h"
#include "platform/async/Async.h"
#include "platform/bluetooth/BluetoothLEAdvertisementWatcher.h"
#include "platform/threading/ThreadPoolTimer.h"
#include "platform/ui/Elements.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace Quorvane {

using platform::event_token;
using platform::fire_and_forget;
using platform::appmodel::SuspendingEventArgs;
using platform::bluetooth::BluetoothLEAdvertisementReceivedEventArgs;
using platform::bluetooth::BluetoothLEAdvertisementWatcher;
using platform::bluetooth::BluetoothLEAdvertisementWatcherStoppedEventArgs;
using platform::threading::ThreadPoolTimer;
using platform::ui::IInspectable;
using platform::ui::RoutedEventArgs;

// Fields are public: the page's state is what tests observe, as they observe the element tree.
class MainPage : public platform::ui::Page {
public:
    // --- Constants -------------------------------------------------------------------------------
    static constexpr int iMsrPointMax = 2;
    static constexpr std::int32_t iBtryLowCuntMax = 15;
    static constexpr double Cn_deg_mm = 1.7452;
    static constexpr std::u16string_view SenceDefs = u"0.05";
    static constexpr int iMaxLogRecord = 10;
    static constexpr std::u16string_view sLogFileName = u"Tarvolk-G_Log.csv";
    static constexpr std::u16string_view conLogHeader = u"TimeStamp,X_Val,Y_Val,Temp";

    // Scale geometry, in the drawing control's coordinates (shared with the bubble margins).
    static constexpr std::int32_t bbl_With = 210;
    static constexpr std::int32_t scal_mini = 60;
    static constexpr std::int32_t scal_long = 90;
    static constexpr std::int32_t step_x = 16;
    static constexpr std::int32_t step_y = 16;
    static constexpr std::int32_t scal_start1x = 140;
    static constexpr std::int32_t scal_start1y = 420;
    static constexpr std::int32_t scal_start7x = 300;
    static constexpr std::int32_t scal_start7y = 265;

    MainPage();
    ~MainPage() override;

    // --- Construction and wiring -----------------------------------------------------------------
    void InitializeComponent();
    void Connect(std::int32_t connectionId, const IInspectable& target);
    std::shared_ptr<platform::ui::Object> GetBindingConnector(std::int32_t connectionId,
                                                              const IInspectable& target);
    void Page_Unloaded(const IInspectable& sender, const RoutedEventArgs& e);

    // --- Lifecycle -------------------------------------------------------------------------------
    void OnNavigatedTo(const platform::ui::NavigationEventArgs& e) override;
    void OnNavigatingFrom(const platform::ui::NavigatingCancelEventArgs& e) override;
    void Def_set();
    void App_Suspending(const platform::appmodel::Application& sender, const SuspendingEventArgs& e);
    void App_Resuming(const platform::appmodel::Application& sender,
                      const platform::appmodel::Application& e);
    void OnAdvertisementWatcherStopped(const BluetoothLEAdvertisementWatcher& sender,
                                       const BluetoothLEAdvertisementWatcherStoppedEventArgs& e);

    // --- Advertisement intake (watcher thread) ---------------------------------------------------
    void OnAdvertisementReceived(const BluetoothLEAdvertisementWatcher& sender,
                                 const BluetoothLEAdvertisementReceivedEventArgs& args);

    // --- Ticks (pool threads; their UI steps on the UI thread) -----------------------------------
    fire_and_forget _timerEvent02(ThreadPoolTimer timer);
    fire_and_forget _timerEvent20(ThreadPoolTimer timer);
    void DisplayStep();
    void LinkStep();

    // --- Measuring state -------------------------------------------------------------------------
    void btnMsr_Click(const IInspectable& sender, const RoutedEventArgs& e);
    void BBL_Qtv_def_set();

    // --- Stored settings, division, sensor ID ----------------------------------------------------
    void Container_Get();
    void RB_Divx_Checked(const IInspectable& sender, const RoutedEventArgs& e);
    void DivSenceSet();
    fire_and_forget tbxQtvMnID_TextChanged(IInspectable sender, platform::ui::TextChangedEventArgs e);
    void MsrPos_IDSet();
    static bool isHankaku(const std::u16string& text);

    // --- Zero set, clear, enabling and capture ---------------------------------------------------
    void SelfZeroCalc(int axis);
    void SelfZeroSet1();
    void SelfZeroSet2();
    void btnSz1SetClr_Click(const IInspectable& sender, const RoutedEventArgs& e);
    void btnSz2SetClr_Click(const IInspectable& sender, const RoutedEventArgs& e);
    void SelfZerox_EnChk();
    void SelfZeroy_EnChk();
    fire_and_forget btnSzx_Click(IInspectable sender, RoutedEventArgs e);
    fire_and_forget btnSzy_Click(IInspectable sender, RoutedEventArgs e);

    // --- Log file --------------------------------------------------------------------------------
    fire_and_forget btnLogSet_Click(IInspectable sender, RoutedEventArgs e);
    fire_and_forget btnSave_Click(IInspectable sender, RoutedEventArgs e);
    void LogDataMake();
    fire_and_forget LogFileWrite();

    // --- Drawing ---------------------------------------------------------------------------------
    void CanvasControl_Draw(const std::shared_ptr<platform::ui::CanvasControl>& sender,
                            const platform::ui::CanvasDrawEventArgs& args);

    // --- Page state ------------------------------------------------------------------------------
    // Guards the fields the watcher thread shares with the others: the sample buffers,
    // sTherm_val, sMsrPos_ID and BtryLowb. Held only for a copy in or out, never across a wait or
    // a platform call.
    mutable std::mutex shared_mutex;

    std::unique_ptr<BluetoothLEAdvertisementWatcher> watcher;
    std::atomic<bool> bMeasure{false};
    std::atomic<bool> bSZgetRq{false};
    bool bSaveRq = false;
    std::array<std::optional<std::u16string>, iMsrPointMax> sMsrPos_ID;
    std::array<std::array<std::u16string, 5>, 2> sLevel_Therme;
    std::array<std::array<std::int32_t, 5>, 2> iLevel_Therme{};
    std::array<bool, iMsrPointMax> BtryLowb{};
    std::array<std::int32_t, iMsrPointMax> BtryLowCunti{};
    std::array<std::array<std::int32_t, 3>, 2> iSelfZero{};
    std::u16string sTherm_val = u"---";
    std::int32_t iQtvValx = 0;
    std::int32_t iQtvValy = 0;
    std::array<std::optional<std::u16string>, 2> Sences;
    std::array<float, 2> Sencef{};
    std::array<bool, 2> RxNob{};
    std::optional<std::u16string> sReadLogData;
    std::optional<std::u16string> sWriteLogData;
    std::optional<std::u16string> sLogPath;
    std::optional<std::u16string> sLogmruTkn;
    bool _contentLoaded = false;

    // Long-lived platform objects made at start-up, and the hooks that start-up manages.
    std::optional<ThreadPoolTimer> timer02;
    std::optional<ThreadPoolTimer> timer20;
    event_token receivedToken{};
    event_token stoppedToken{};
    event_token suspendingToken{};
    event_token resumingToken{};

    // --- Elements (filled by Connect) ------------------------------------------------------------
    std::shared_ptr<platform::ui::Grid> LayoutRoot;
    std::shared_ptr<platform::ui::Rectangle> BBL2TL;
    std::shared_ptr<platform::ui::Border> BBL2TB;
    std::shared_ptr<platform::ui::Border> BBL2BB;
    std::shared_ptr<platform::ui::Rectangle> BBL1LL;
    std::shared_ptr<platform::ui::Border> BBL1LB;
    std::shared_ptr<platform::ui::Border> BBL1RB;
    std::shared_ptr<platform::ui::CanvasControl> Canvas1;
    std::shared_ptr<platform::ui::TextBox> tbxQtvMnID1;
    std::shared_ptr<platform::ui::Button> btnLogFldrSet;
    std::shared_ptr<platform::ui::Button> btnMsr;
    std::shared_ptr<platform::ui::Button> btnSave;
    std::shared_ptr<platform::ui::TextBlock> tblkStatus;
    std::shared_ptr<platform::ui::TextBlock> tboxUnit;
    std::shared_ptr<platform::ui::Button> btnSz1F;
    std::shared_ptr<platform::ui::Button> btnSz2F;
    std::shared_ptr<platform::ui::TextBlock> tblkSz1F;
    std::shared_ptr<platform::ui::TextBlock> tblkSz2F;
    std::shared_ptr<platform::ui::Button> btnSz1R;
    std::shared_ptr<platform::ui::Button> btnSz2R;
    std::shared_ptr<platform::ui::TextBlock> tblkSz1R;
    std::shared_ptr<platform::ui::TextBlock> tblkSz2R;
    std::shared_ptr<platform::ui::TextBlock> tblkSzVal1;
    std::shared_ptr<platform::ui::TextBlock> tblkSzVal2;
    std::shared_ptr<platform::ui::Button> btnSz1SetClr;
    std::shared_ptr<platform::ui::Button> btnSz2SetClr;
    std::shared_ptr<platform::ui::TextBlock> tboxDiv1;
    std::shared_ptr<platform::ui::TextBlock> tboxDiv2;
    std::shared_ptr<platform::ui::Border> bdrUnitDeg;
    std::shared_ptr<platform::ui::Rectangle> OutLine1;
    std::shared_ptr<platform::ui::Rectangle> OutLine2;
    std::shared_ptr<platform::ui::TextBlock> TBlkSZ1;
    std::shared_ptr<platform::ui::TextBlock> TBlkSZ2;
    std::shared_ptr<platform::ui::Image> imgDenpa1;
    std::shared_ptr<platform::ui::Image> imgDenchi1;
    std::shared_ptr<platform::ui::TextBlock> tblkUnit;
    std::shared_ptr<platform::ui::TextBlock> tblkTherm;
    std::shared_ptr<platform::ui::TextBlock> TboxQtv2;
    std::shared_ptr<platform::ui::TextBlock> TboxQtv1;
    std::shared_ptr<platform::ui::RadioButton> RBtn_01m;
    std::shared_ptr<platform::ui::RadioButton> RBtn_02m;
    std::shared_ptr<platform::ui::RadioButton> RBtn_05m;
    std::shared_ptr<platform::ui::RadioButton> RBtn_01d;
    std::shared_ptr<platform::ui::RadioButton> RBtn_05d;
    std::shared_ptr<platform::ui::RadioButton> RBtn_10d;
    std::shared_ptr<platform::ui::TextBlock> tblkLogPath;
    std::shared_ptr<platform::ui::Image> imgLogo;
    std::shared_ptr<platform::ui::Image> imgAD;
    std::shared_ptr<platform::ui::TextBlock> tboxAD;

private:
    // A handler that hands what its event passes on to the page's member `Handler`. It holds the
    // page by a plain pointer: the page owns its elements and its watcher, and takes its timers
    // and its application hooks off when it goes (see the destructor).
    template <auto Handler> auto handler_of() {
        return [this](const auto&... args) {
            (this->*Handler)(args...);
        };
    }
    void HookWatcherEvents();

    // Bubble positions: p pixels off the zero position (X to the right, Y upwards).
    void PlaceXBubble(std::int32_t p);
    void PlaceYBubble(std::int32_t p);
    // One axis of the display step: row of the sample buffers, its value text, raw field, zero row.
    void ShowAxis(int row, platform::ui::TextBlock& valueText, std::int32_t& raw);

    // The zero elements, keys and fields of one axis: the X and Y zero routines are twins over it.
    struct ZeroAxis {
        int number; // 1 for X, 2 for Y, as SelfZeroCalc takes it
        int row;    // of iSelfZero
        std::u16string_view key;
        std::u16string_view forward_name, reversed_name;
        std::shared_ptr<platform::ui::Button> MainPage::*forward_button;
        std::shared_ptr<platform::ui::Button> MainPage::*reversed_button;
        std::shared_ptr<platform::ui::Button> MainPage::*set_clear_button;
        std::shared_ptr<platform::ui::TextBlock> MainPage::*forward_label;
        std::shared_ptr<platform::ui::TextBlock> MainPage::*reversed_label;
        std::shared_ptr<platform::ui::TextBlock> MainPage::*offset_label;
        std::shared_ptr<platform::ui::TextBlock> MainPage::*offset_copy;
        std::shared_ptr<platform::ui::TextBlock> MainPage::*value_text;
        std::int32_t MainPage::*raw_reading;
    };
    static const ZeroAxis zeroAxisX;
    static const ZeroAxis zeroAxisY;
    void SelfZeroCalcAxis(const ZeroAxis& axis);
    void SelfZeroShow(const ZeroAxis& axis);
    void SelfZeroSetClr(const ZeroAxis& axis);
    void SelfZero_EnChk(const ZeroAxis& axis);
    fire_and_forget SelfZeroCapture(IInspectable sender, ZeroAxis axis);

    // Saves run one after another: each waits until the save before it has written, or will not
    // write any more, so overlapping saves land in the order they started and none rewrites the file
    // from a text read before the other's record was in it. Message boxes are not waited for.
    std::optional<platform::AsyncAction> saveLanded;  // of the newest save
    std::optional<platform::AsyncAction> writeTicket; // from a save to the write step it starts
};

} // namespace Quorvane

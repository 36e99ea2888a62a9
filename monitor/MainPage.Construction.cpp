// Page construction: field set-up, the markup load and the wiring of every connection point.
// SPDX-License-Identifier: MIT
#include "monitor/MainPage.h"

#include "platform/ui/Cast.h"

namespace Quorvane {

using platform::appmodel::Application;
using platform::appmodel::ComponentResourceLocation;
using platform::ui::as;
using platform::ui::Border;
using platform::ui::Button;
using platform::ui::CanvasControl;
using platform::ui::Grid;
using platform::ui::Image;
using platform::ui::Page;
using platform::ui::RadioButton;
using platform::ui::Rectangle;
using platform::ui::TextBlock;
using platform::ui::TextBox;

// Builds the page in a fixed order: the sample buffer is emptied, then the markup is loaded, and
// Connect stores the elements it is given by number and hooks their events to the page's handlers.
// The other parts of the page reach the controls through these stored pointers, so an element must
// be connected before code that uses it runs. The destructor undoes what would outlast the page,
// namely two timers and two hooks on the application object.
MainPage::MainPage() {
    // Field set-up: no platform service and no element is touched here. The in-class initialisers
    // already hold false, 0, none and "---"; what remains is the empty sample buffer.
    for (auto& row : sLevel_Therme)
        row.fill(u" ");
    // ShowAxis takes a blank text in slot 0 as no sample and returns before reading the number, so
    // these zeros never reach the display.
    for (auto& row : iLevel_Therme)
        row.fill(0);

    InitializeComponent();
}

// The page lives as long as the process; it goes earlier only where a test drops it. Its timers
// and its hooks on the process-wide application object would then outlive it, so they go first.
MainPage::~MainPage() {
    // Either timer may be null, if the page is dropped before it was made.
    if (timer02)
        timer02->Cancel();
    if (timer20)
        timer20->Cancel();
    // Suspending adds a handler when given a function, as the App constructor does; given a token,
    // it takes that handler off again. An empty token means there is nothing to remove.
    auto& app = Application::Current();
    if (suspendingToken)
        app.Suspending(suspendingToken);
    if (resumingToken)
        app.Resuming(resumingToken);
}

void MainPage::InitializeComponent() {
    if (_contentLoaded)
        return;
    // Set before the load: a failed load is not tried again.
    _contentLoaded = true;
    // The load is started from the constructor body, after the in-class initialisers have run, so
    // they cannot overwrite an element pointer that Connect stores.
    Application::LoadComponent(*this, platform::ui::Uri(u"ms-appx:///MainPage.xaml"),
                               ComponentResourceLocation::Application);
}

void MainPage::Connect(std::int32_t connectionId, const IInspectable& target) {
    // Each row converts the target first, so a target of the wrong kind throws before anything
    // is stored or hooked.
    switch (connectionId) {
    case 1:
        as<Page>(target)->Unloaded(handler_of<&MainPage::Page_Unloaded>());
        break;
    case 2:
        LayoutRoot = as<Grid>(target);
        break;
    case 3:
        BBL2TL = as<Rectangle>(target);
        break;
    case 4:
        BBL2TB = as<Border>(target);
        break;
    case 5:
        BBL2BB = as<Border>(target);
        break;
    case 6:
        BBL1LL = as<Rectangle>(target);
        break;
    case 7:
        BBL1LB = as<Border>(target);
        break;
    case 8:
        BBL1RB = as<Border>(target);
        break;
    case 9:
        Canvas1 = as<CanvasControl>(target);
        Canvas1->Draw(handler_of<&MainPage::CanvasControl_Draw>());
        break;
    case 10:
        tbxQtvMnID1 = as<TextBox>(target);
        tbxQtvMnID1->TextChanged(handler_of<&MainPage::tbxQtvMnID_TextChanged>());
        break;
    case 11:
        btnLogFldrSet = as<Button>(target);
        btnLogFldrSet->Click(handler_of<&MainPage::btnLogSet_Click>());
        break;
    case 12:
        btnMsr = as<Button>(target);
        btnMsr->Click(handler_of<&MainPage::btnMsr_Click>());
        break;
    case 13:
        btnSave = as<Button>(target);
        btnSave->Click(handler_of<&MainPage::btnSave_Click>());
        break;
    case 14:
        tblkStatus = as<TextBlock>(target);
        break;
    case 15:
        tboxUnit = as<TextBlock>(target);
        break;
    case 16:
        btnSz1F = as<Button>(target);
        btnSz1F->Click(handler_of<&MainPage::btnSzx_Click>());
        break;
    case 17:
        btnSz2F = as<Button>(target);
        btnSz2F->Click(handler_of<&MainPage::btnSzy_Click>());
        break;
    case 18:
        tblkSz1F = as<TextBlock>(target);
        break;
    case 19:
        tblkSz2F = as<TextBlock>(target);
        break;
    case 20:
        btnSz1R = as<Button>(target);
        btnSz1R->Click(handler_of<&MainPage::btnSzx_Click>());
        break;
    case 21:
        btnSz2R = as<Button>(target);
        btnSz2R->Click(handler_of<&MainPage::btnSzy_Click>());
        break;
    case 22:
        tblkSz1R = as<TextBlock>(target);
        break;
    case 23:
        tblkSz2R = as<TextBlock>(target);
        break;
    case 24:
        tblkSzVal1 = as<TextBlock>(target);
        break;
    case 25:
        tblkSzVal2 = as<TextBlock>(target);
        break;
    case 26:
        btnSz1SetClr = as<Button>(target);
        btnSz1SetClr->Click(handler_of<&MainPage::btnSz1SetClr_Click>());
        break;
    case 27:
        btnSz2SetClr = as<Button>(target);
        btnSz2SetClr->Click(handler_of<&MainPage::btnSz2SetClr_Click>());
        break;
    case 28:
        tboxDiv1 = as<TextBlock>(target);
        break;
    case 29:
        tboxDiv2 = as<TextBlock>(target);
        break;
    case 30:
        bdrUnitDeg = as<Border>(target);
        break;
    case 31:
        OutLine1 = as<Rectangle>(target);
        break;
    case 32:
        OutLine2 = as<Rectangle>(target);
        break;
    case 33:
        TBlkSZ1 = as<TextBlock>(target);
        break;
    case 34:
        TBlkSZ2 = as<TextBlock>(target);
        break;
    case 35:
        imgDenpa1 = as<Image>(target);
        break;
    case 36:
        imgDenchi1 = as<Image>(target);
        break;
    case 37:
        tblkUnit = as<TextBlock>(target);
        break;
    case 38:
        tblkTherm = as<TextBlock>(target);
        break;
    case 39:
        TboxQtv2 = as<TextBlock>(target);
        break;
    case 40:
        TboxQtv1 = as<TextBlock>(target);
        break;
    case 41:
        RBtn_01m = as<RadioButton>(target);
        RBtn_01m->Click(handler_of<&MainPage::RB_Divx_Checked>());
        break;
    case 42:
        RBtn_02m = as<RadioButton>(target);
        RBtn_02m->Click(handler_of<&MainPage::RB_Divx_Checked>());
        break;
    case 43:
        RBtn_05m = as<RadioButton>(target);
        RBtn_05m->Click(handler_of<&MainPage::RB_Divx_Checked>());
        break;
    case 44:
        RBtn_01d = as<RadioButton>(target);
        RBtn_01d->Click(handler_of<&MainPage::RB_Divx_Checked>());
        break;
    case 45:
        RBtn_05d = as<RadioButton>(target);
        RBtn_05d->Click(handler_of<&MainPage::RB_Divx_Checked>());
        break;
    case 46:
        RBtn_10d = as<RadioButton>(target);
        RBtn_10d->Click(handler_of<&MainPage::RB_Divx_Checked>());
        break;
    case 47:
        tblkLogPath = as<TextBlock>(target);
        break;
    case 48:
        imgLogo = as<Image>(target);
        break;
    case 49:
        imgAD = as<Image>(target);
        break;
    case 50:
        tboxAD = as<TextBlock>(target);
        break;
    default:
        break;
    }
    // On the loader's road the flag is set already (InitializeComponent sets it before the load),
    // but Connect is the page's public connector and every call of it leaves the page loaded.
    _contentLoaded = true;
}

// Null for every number: no element has a separate binding object, as all the wiring is done in
// Connect.
std::shared_ptr<platform::ui::Object> MainPage::GetBindingConnector(std::int32_t, const IInspectable&) {
    return nullptr;
}

// Nothing to undo: the page leaves the screen only with the process (the frame never replaces it,
// see Frame::Navigate).
void MainPage::Page_Unloaded(const IInspectable&, const RoutedEventArgs&) {}

} // namespace Quorvane

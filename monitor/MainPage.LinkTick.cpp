// The 2 s link and battery tick: each axis takes its fresh or its lost-link look.
// SPDX-License-Identifier: MIT
#include "monitor/MainPage.h"
#include "monitor/BubbleColors.h"

namespace Quorvane {

namespace {
// Every two seconds while measuring, a pool-thread tick hands one step to the UI thread, which
// paints each axis as received or lost. The step copies the battery flag and temperature under
// shared_mutex, then goes by RxNob. It clears those flags last, so a flag has to be set again
// between two ticks for its axis to stay fresh.
std::shared_ptr<platform::ui::BitmapImage> picture(const char16_t* address) {
    return std::make_shared<platform::ui::BitmapImage>(platform::ui::Uri(address));
}
} // namespace

fire_and_forget MainPage::_timerEvent20(ThreadPoolTimer) {
    if (!bMeasure.load())
        co_return;
    co_await Dispatcher().RunAsync(platform::threading::CoreDispatcherPriority::Normal,
                                   [this] { LinkStep(); });
}

void MainPage::LinkStep() {
    using platform::ui::make_brush;

    bool batteryLow;
    std::u16string therm;
    {
        std::lock_guard lock(shared_mutex);
        batteryLow = BtryLowb[0];
        therm = sTherm_val;
    }

    // Point 0's battery picture and temperature hang on the X flag alone; the Y branch below
    // leaves them untouched.
    if (RxNob[0]) {
        imgDenpa1->Source(picture(u"ms-appx:///images/DmyClr.gif"));
        imgDenchi1->Source(
            picture(batteryLow ? u"ms-appx:///images/Denchi_Ng2.png" : u"ms-appx:///images/Denchi_Gd.png"));
        BBL1LB->Background(make_brush(monitor::kXBubbleColor));
        BBL1RB->Background(make_brush(monitor::kXBubbleColor));
        // The first two characters are shown, so "23.5" would read "23"; a shorter text passes
        // whole, since substr from 0 cannot go out of range.
        tblkTherm->Text(therm.substr(0, 2));
    } else {
        imgDenpa1->Source(picture(u"ms-appx:///images/Denpa_Ng2.png"));
        imgDenchi1->Source(picture(u"ms-appx:///images/DmyClr.gif"));
        PlaceXBubble(0);
        TboxQtv1->Text(u"----");
        BBL1LB->Background(make_brush(monitor::kLostLinkColor));
        BBL1RB->Background(make_brush(monitor::kLostLinkColor));
        tblkTherm->Text(u"--- ");
    }

    if (RxNob[1]) {
        BBL2TB->Background(make_brush(monitor::kYBubbleColor));
        BBL2BB->Background(make_brush(monitor::kYBubbleColor));
    } else {
        PlaceYBubble(0);
        TboxQtv2->Text(u"----");
        BBL2TB->Background(make_brush(monitor::kLostLinkColor));
        BBL2BB->Background(make_brush(monitor::kLostLinkColor));
    }

    RxNob[0] = false;
    RxNob[1] = false;
}

} // namespace Quorvane

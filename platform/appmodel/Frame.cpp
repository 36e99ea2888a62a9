// Navigation of the frame to a page.
// SPDX-License-Identifier: MIT
#include "platform/appmodel/Frame.h"

#include <utility>

namespace platform::appmodel {

std::vector<std::shared_ptr<ui::FrameworkElement>> Frame::Children() const {
    if (content_)
        return {content_};
    return {};
}

bool Frame::Navigate(const appmodel::TypeName& sourcePageType, const std::u16string& parameter) {
    std::shared_ptr<ui::Page> page;
    try {
        // The factory runs before the frame changes anything, so a throwing constructor leaves the
        // old page in place and its exception reaches the handlers through the event arguments.
        page = sourcePageType.factory();
    } catch (...) {
        navigation_failed_.raise(shared_from_this(),
                                 NavigationFailedEventArgs{sourcePageType, std::current_exception()});
        return false;
    }

    adopt(page);
    content_ = std::move(page);
    notify(ui::Property::Children);
    // The page is already the frame's content here; an exception from this call leaves Navigate
    // with the new page in place.
    content_->OnNavigatedTo(ui::NavigationEventArgs{parameter});
    return true;
}

} // namespace platform::appmodel

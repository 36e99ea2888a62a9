// The frame: holds the page it navigated to and reports a page it could not make.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/ui/Elements.h"
#include "platform/ui/Event.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::appmodel {

// A page type as navigation names it: its full name (namespace and type) and how to make one.
struct TypeName {
    std::u16string Name;
    std::function<std::shared_ptr<ui::Page>()> factory;

    template <typename PageType> static TypeName of(std::u16string fullName) {
        return {std::move(fullName), [] {
                    return std::make_shared<PageType>();
                }};
    }
};

struct NavigationFailedEventArgs {
    appmodel::TypeName SourcePageType;
    // What the page's construction threw.
    std::exception_ptr Exception;
};

class Frame final : public ui::FrameworkElement {
public:
    using NavigationFailedEvent = Event<const ui::IInspectable&, const NavigationFailedEventArgs&>;

    const char* TypeName() const override { return "Frame"; }

    // The page shown, or none before the first navigation.
    const std::shared_ptr<ui::Page>& Content() const { return content_; }
    std::vector<std::shared_ptr<ui::FrameworkElement>> Children() const override;

    // Makes a page of `sourcePageType`, shows it in place of any page shown before and tells it it
    // has been navigated to, with `parameter`. When making the page throws, the frame keeps what
    // it showed, raises NavigationFailed and returns false.
    //
    // A page it replaces is dropped without being told: neither its OnNavigatingFrom nor its
    // Unloaded is raised. The program never replaces one (the application navigates only an empty
    // frame, and only to its one page), so neither is raised in it; the page's own handling of
    // both is there for a frame that would leave it.
    bool Navigate(const appmodel::TypeName& sourcePageType, const std::u16string& parameter = {});

    event_token NavigationFailed(NavigationFailedEvent::Handler handler) {
        return navigation_failed_.add(std::move(handler));
    }
    void NavigationFailed(event_token token) { navigation_failed_.remove(token); }
    std::size_t navigation_failed_handler_count() const { return navigation_failed_.size(); }

private:
    std::shared_ptr<ui::Page> content_;
    NavigationFailedEvent navigation_failed_;
};

} // namespace platform::appmodel

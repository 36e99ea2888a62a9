// The application object: gives the window a frame showing the page, completes suspensions and
// ends the program when the page cannot be made.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/appmodel/Application.h"
#include "platform/appmodel/Frame.h"

namespace Quorvane {

class App : public platform::appmodel::Application {
public:
    App();

    void InitializeComponent();

    void OnSuspending(const platform::appmodel::Application& sender,
                      const platform::appmodel::SuspendingEventArgs& e);
    // Ends the program with "Failed to load Page " and the page type's full name.
    [[noreturn]] void OnNavigationFailed(const platform::ui::IInspectable& sender,
                                         const platform::appmodel::NavigationFailedEventArgs& e);

    bool _contentLoaded = false;

protected:
    void OnLaunched(const platform::appmodel::LaunchActivatedEventArgs& e) override;
};

} // namespace Quorvane

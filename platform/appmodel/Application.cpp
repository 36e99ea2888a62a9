// The one application object of the process and its start.
// SPDX-License-Identifier: MIT
#include "platform/appmodel/Application.h"

#include "platform/Backend.h"
#include "platform/appmodel/Window.h"

#include <stdexcept>
#include <utility>

namespace platform::appmodel {

namespace {
Application* g_current = nullptr;
std::unique_ptr<Application> g_fallback;

} // namespace

Application::Application() : window_(std::make_unique<Window>()) {
    g_current = this;
}

Application::~Application() {
    // The window's page goes first, while this is still the current application: a page that
    // takes its hooks off the application on the way out finds the one it hooked.
    window_.reset();
    if (g_current == this)
        g_current = nullptr;
}

int Application::Start(InitializationCallback callback) {
    auto* host = backend().app;
    if (host == nullptr)
        throw std::logic_error("the platform backend has no application host");
    return host->run(
        [callback = std::move(callback)] { callback(ApplicationInitializationCallbackParams{}); });
}

void Application::LoadComponent(ui::Page& component, const ui::Uri& resourceLocator,
                                ComponentResourceLocation, const ComponentConnector& connector) {
    auto* loader = backend().components;
    if (loader == nullptr)
        throw std::logic_error("the platform backend has no component loader");
    loader->load(component, resourceLocator.RawUri(), connector);
}

Application& Application::Current() {
    if (g_current == nullptr)
        g_fallback = std::make_unique<Application>();
    return *g_current;
}

} // namespace platform::appmodel

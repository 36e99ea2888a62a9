// The one application object of the process.
// SPDX-License-Identifier: MIT
#include "platform/appmodel/Application.h"

namespace platform::appmodel {

namespace {
Application* g_current = nullptr;
std::unique_ptr<Application> g_fallback;
} // namespace

Application::Application() {
    g_current = this;
}

Application::~Application() {
    if (g_current == this)
        g_current = nullptr;
}

Application& Application::Current() {
    if (g_current == nullptr)
        g_fallback = std::make_unique<Application>();
    return *g_current;
}

} // namespace platform::appmodel

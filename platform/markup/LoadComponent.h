// The markup loader as the backends' component loader.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Backend.h"

namespace platform::markup {

// The loader Application::LoadComponent reaches through the backend.
ComponentLoader& component_loader();

} // namespace platform::markup

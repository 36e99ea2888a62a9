// A page on the testing backend, shown the way the frame shows it, for the page's tests.
// SPDX-License-Identifier: MIT
#pragma once

#include "SensorNames.h"
#include "monitor/MainPage.h"
#include "platform/appmodel/Application.h"
#include "platform/testing/TestBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

// The page tests name their advertisements with the shared builder.
using sensor_names::sensor_name;

// Each test gets a fresh backend and a page that has been constructed and started up. A test of
// "the next start" calls restart(), which builds a second backend and page on the same settings;
// start_with() starts from a store that already holds the given texts. The helpers below act as
// the user, the system and the sensor do.
class PageTest : public ::testing::Test {
protected:
    using Stored = std::map<std::u16string, std::u16string>;

    void SetUp() override { start(std::make_shared<platform::testing::MemorySettings>()); }
    void TearDown() override { stop(); }

    void start(std::shared_ptr<platform::testing::MemorySettings> settings) {
        backend = std::make_unique<platform::testing::TestBackend>(std::move(settings));
        page = std::make_shared<Quorvane::MainPage>();
        page->OnNavigatedTo({});
        backend->pump();
    }

    static std::shared_ptr<platform::testing::MemorySettings> store_of(const Stored& values) {
        auto settings = std::make_shared<platform::testing::MemorySettings>();
        for (const auto& [key, value] : values)
            settings->set(key, value);
        return settings;
    }

    // Replaces the page of SetUp with one started on a store holding `values`.
    void start_with(const Stored& values) {
        stop();
        start(store_of(values));
    }

    // The page goes before the backend whose services it uses. Waits still open (a capture's
    // delays, messages) are run out first, so no coroutine is left suspended for ever.
    void stop() {
        if (backend && page) {
            for (int round = 0; round < 14; ++round) {
                while (backend->dialogs().close_oldest()) {
                }
                backend->run_for(std::chrono::milliseconds(500));
            }
        }
        if (backend)
            backend->pump();
        page.reset();
        backend.reset();
    }

    void restart() {
        auto settings = backend->shared_settings();
        stop();
        start(std::move(settings));
    }

    // --- Helpers ---------------------------------------------------------------------------------

    void pump() { backend->pump(); }
    void run_for(std::chrono::milliseconds span) { backend->run_for(span); }
    void advertise(const std::u16string& local_name) { backend->bluetooth().advertise(local_name); }

    // A press on the button or radio button of that name, then what it queued.
    void press(std::u16string_view name) {
        auto control = platform::ui::find<platform::ui::ButtonBase>(*page, name);
        ASSERT_TRUE(control) << "no button of that name";
        control->Press();
        pump();
    }
    // The measure button: standby to measuring, or back.
    void measure() { press(u"btnMsr"); }

    // A system sleep and wake: the watcher scans afterwards, in standby too.
    void suspend_and_resume() {
        platform::appmodel::Application::Current().RaiseSuspending(platform::appmodel::SuspendingEventArgs{});
        platform::appmodel::Application::Current().RaiseResuming();
        pump();
    }

    // Lets `span` pass with sensor `id` advertising (x, y) before every display tick.
    void sampling(std::chrono::milliseconds span, std::int32_t x, std::int32_t y,
                  const std::u16string& id = u"01") {
        using namespace std::chrono_literals;
        const auto end = backend->clock().now() + span;
        while (backend->clock().now() < end) {
            advertise(sensor_name(id, x, y));
            const auto next_tick = (backend->clock().now() / 200ms + 1) * 200ms;
            run_for(std::min(next_tick, end) - backend->clock().now());
        }
    }

    // The text of a named text block or text box, as the page tree holds it.
    std::u16string text(std::u16string_view name) const {
        auto element = platform::ui::find_by_name(*page, name);
        if (auto block = std::dynamic_pointer_cast<platform::ui::TextBlock>(element))
            return block->Text();
        if (auto box = std::dynamic_pointer_cast<platform::ui::TextBox>(element))
            return box->Text();
        ADD_FAILURE() << "no text element of that name";
        return {};
    }

    std::optional<std::u16string> stored(const std::u16string& key) const {
        return backend->settings().get(key);
    }

    std::unique_ptr<platform::testing::TestBackend> backend;
    std::shared_ptr<Quorvane::MainPage> page;
};

// A page on the testing backend, shown the way the frame shows it, for the page's tests.
// SPDX-License-Identifier: MIT
#pragma once

#include "monitor/MainPage.h"
#include "platform/testing/TestBackend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

// Each test gets a fresh backend and a page that has been constructed and started up. A test of
// "the next start" calls restart(), which builds a second backend and page on the same settings;
// start_with() starts from a store that already holds the given texts.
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

    // A 20-character sensor name: ID, X and Y tilt fields in 0.01 mm/m, temperature 25.3, battery
    // good.
    static std::u16string sensor_name(const std::u16string& id, std::int32_t x, std::int32_t y) {
        auto field = [](std::int32_t v) {
            const std::size_t width = v < 0 ? 4 : 5;
            std::string text = std::to_string(v < 0 ? -static_cast<std::int64_t>(v) : v);
            if (text.size() < width)
                text.insert(0, width - text.size(), '0');
            if (v < 0)
                text.insert(0, 1, '-');
            return std::u16string(text.begin(), text.end());
        };
        return u"QTV" + id + field(x) + field(y) + u"25g30";
    }

    std::unique_ptr<platform::testing::TestBackend> backend;
    std::shared_ptr<Quorvane::MainPage> page;
};

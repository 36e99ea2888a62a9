// Fuzz target: arbitrary local names through the scripted watcher into a real page that is
// measuring with a zero capture pending, then the display and link ticks. After every display
// tick each value text is "----" or the text its raw value gives, the raw value is the reading of
// the newest accepted name of the tick, and a captured reading is shown as it was taken.
// SPDX-License-Identifier: MIT
#include "FuzzSupport.h"

#include "monitor/MainPage.h"
#include "platform/testing/TestBackend.h"

#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <set>

namespace {

using namespace std::chrono_literals;
using Quorvane::MainPage;

// Stored division texts: none (the default 0.05), the six the page writes, and one it never
// writes but reads.
constexpr std::array<const char16_t*, 8> kDivisions = {nullptr, u"0.1", u"0.2",  u"0.5",
                                                       u"1.0",  u"5.0", u"10.0", u"2.5"};
// Stored zero offsets for the axis that is not being captured, among them the 32-bit ends.
constexpr std::array<const char16_t*, 8> kOffsets = {nullptr,        u"7",      u"-150", u"2147483647",
                                                     u"-2147483648", u" +12\t", u"999",  u"1x"};

std::u16string short_text(std::int32_t v) {
    auto text = fuzz::hundredths_text(v);
    while (text.back() == u'0')
        text.pop_back();
    if (text.back() == u'.')
        text.pop_back();
    return text;
}

// The degree text: "#00.00" of v / 1.7452 / 1000, no sign when it rounds to zero.
bool is_degree_text(const std::u16string& text, std::int32_t v) {
    const double value = static_cast<double>(v) / 1.7452 / 1000.0;
    std::size_t i = text.starts_with(u'-') ? 1 : 0;
    const std::size_t point = text.find(u'.');
    if (point == std::u16string::npos || point < i + 2 || text.size() != point + 3)
        return false;
    if (point > i + 2 && text[i] == u'0')
        return false;
    double parsed = 0;
    for (std::size_t k = i; k < text.size(); ++k) {
        if (k == point)
            continue;
        if (text[k] < u'0' || text[k] > u'9')
            return false;
        parsed = parsed * 10 + (text[k] - u'0');
    }
    parsed /= 100;
    if (i == 1) {
        if (parsed == 0)
            return false;
        parsed = -parsed;
    }
    return std::fabs(parsed - value) <= 0.005 + 1e-9 * std::fabs(value);
}

struct Axis {
    std::shared_ptr<platform::ui::TextBlock> MainPage::*value_text;
    std::int32_t MainPage::*raw;
    std::shared_ptr<platform::ui::TextBlock> MainPage::*labels[2];
};
const Axis kAxes[2] = {
    {&MainPage::TboxQtv1, &MainPage::iQtvValx, {&MainPage::tblkSz1F, &MainPage::tblkSz1R}},
    {&MainPage::TboxQtv2, &MainPage::iQtvValy, {&MainPage::tblkSz2F, &MainPage::tblkSz2R}},
};
const char16_t* const kCaptureButtons[2][2] = {{u"btnSz1F", u"btnSz1R"}, {u"btnSz2F", u"btnSz2R"}};

class Run {
public:
    explicit Run(std::uint8_t config) {
        const auto* division = kDivisions[config & 7];
        capture_axis_ = (config >> 3) & 1;
        capture_side_ = (config >> 4) & 1;
        const auto* offset = kOffsets[(config >> 5) & 7];

        auto settings = std::make_shared<platform::testing::MemorySettings>();
        if (division)
            settings->set(u"DivSences1", division);
        degrees_ =
            division && (std::u16string_view(division) == u"1.0" || std::u16string_view(division) == u"5.0" ||
                         std::u16string_view(division) == u"10.0" || std::u16string_view(division) == u"2.5");
        const int other = 1 - capture_axis_;
        if (offset) {
            settings->set(other == 0 ? u"SzVal1" : u"SzVal2", offset);
            offsets_[other] = fuzz::read_whole_number(offset).value_or(999);
        }
        backend_ = std::make_unique<platform::testing::TestBackend>(settings);
        page_ = std::make_shared<MainPage>();
        page_->OnNavigatedTo({});
        backend_->pump();
        page_->btnMsr->Press();
        backend_->pump();
        platform::ui::find<platform::ui::Button>(*page_, kCaptureButtons[capture_axis_][capture_side_])
            ->Press();
        backend_->pump();
        fuzz::check(page_->bMeasure && page_->bSZgetRq, "measuring with a capture pending");
    }

    ~Run() {
        // Every wait the page still has open is run out, so no coroutine is left suspended.
        while (backend_->clock().now() < 6000ms)
            tick();
        while (backend_->dialogs().close_oldest())
            backend_->pump();
        backend_->run_for(1000ms);
        page_.reset();
        backend_.reset();
    }

    void advertise(const std::u16string& name) {
        backend_->bluetooth().advertise(name);
        const auto r = fuzz::read_name(name);
        if (!r.accepted || r.id != u"01")
            return;
        if (r.no_tilt) {
            pending_ = Pending{};
        } else if (r.tilt_fields_are_numbers) {
            pending_ = Pending{true, {r.x->value, r.y->value}};
        }
    }

    // Runs to the next display tick and checks what it shows.
    void tick() {
        const auto now = backend_->clock().now();
        std::int32_t before[2];
        for (int a = 0; a < 2; ++a)
            before[a] = (*page_).*kAxes[a].raw;
        backend_->run_for(200ms - now % 200ms);
        for (int a = 0; a < 2; ++a)
            check_axis(a, before[a]);
        pending_.reset();
    }

private:
    struct Pending {
        bool reading = false; // false: the newest name of the tick carried no tilt
        std::int32_t values[2] = {0, 0};
    };

    std::int32_t shown_value(int axis, std::int32_t raw) const {
        const auto offset = offsets_[axis];
        return offset == 999 ? raw
                             : static_cast<std::int32_t>(static_cast<std::uint32_t>(raw) -
                                                         static_cast<std::uint32_t>(offset));
    }

    void check_axis(int a, std::int32_t before) {
        const auto& axis = kAxes[a];
        const std::int32_t raw = (*page_).*axis.raw;
        const std::u16string text = ((*page_).*axis.value_text)->Text();
        if (pending_ && pending_->reading) {
            fuzz::check(raw == pending_->values[a], "the raw value is the newest reading of the tick");
            shown_[a].insert(raw);
        } else {
            fuzz::check(raw == before, "a tick without a reading keeps the raw value");
        }
        if (text != u"----") {
            const auto v = shown_value(a, raw);
            fuzz::check(degrees_ ? is_degree_text(text, v) : text == fuzz::hundredths_text(v),
                        "the value text is the one its raw value gives");
        }
        if (a == capture_axis_) {
            const std::u16string label = ((*page_).*axis.labels[capture_side_])->Text();
            if (label != u"----") {
                const auto taken = page_->iSelfZero[a][capture_side_];
                fuzz::check(shown_[a].count(taken) == 1, "the capture takes a reading the display showed");
                fuzz::check(label == short_text(taken), "the captured reading's text");
            }
        }
    }

    std::unique_ptr<platform::testing::TestBackend> backend_;
    std::shared_ptr<MainPage> page_;
    int capture_axis_ = 0, capture_side_ = 0;
    bool degrees_ = false;
    std::int32_t offsets_[2] = {999, 999};
    std::optional<Pending> pending_;
    std::set<std::int32_t> shown_[2];
};

} // namespace

// Input: a configuration byte (division, capture button, the other axis's stored zero), then
// records: a byte of 0xF0 or more runs to the next display tick; any other byte n is followed by
// a name of n % 24 UTF-16 code units (little-endian), which the watcher delivers.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Reader input(data, size);
    Run run(input.byte());
    while (!input.empty()) {
        const std::uint8_t record = input.byte();
        if (record >= 0xF0)
            run.tick();
        else
            run.advertise(input.units(record % 24));
    }
    // Both ticks: the display tick's next steps and the 2 s link tick.
    for (int i = 0; i < 11; ++i)
        run.tick();
    return 0;
}

// Cost of the advertisement intake per advertisement: most come from other devices.
// SPDX-License-Identifier: MIT
#include "monitor/MainPage.h"
#include "platform/testing/TestBackend.h"

#include <benchmark/benchmark.h>

namespace {

using platform::bluetooth::BluetoothLEAdvertisementReceivedEventArgs;

// Times the page's advertisement handler by calling it directly. Each benchmark gives one shared
// runner a local name and a measuring flag; the runner builds a page on a test backend once,
// before the timed loop, then passes the same advertisement on every iteration. The backend is
// declared ahead of the page so that it exists first.
struct Page {
    platform::testing::TestBackend backend;
    std::shared_ptr<Quorvane::MainPage> page = std::make_shared<Quorvane::MainPage>();
    Page(bool measuring) {
        page->OnNavigatedTo({});
        backend.pump();
        page->bMeasure = measuring;
    }
    ~Page() { page.reset(); }
};

void run(benchmark::State& state, bool measuring, const std::u16string& name) {
    Page p(measuring);
    BluetoothLEAdvertisementReceivedEventArgs args(name, -60);
    for (auto _ : state)
        p.page->OnAdvertisementReceived(*p.page->watcher, args);
    state.SetItemsProcessed(state.iterations());
}

void StandbyDropsAtTheGate(benchmark::State& state) {
    run(state, false, u"QTV01-01230045625b30");
}
void ForeignDeviceName(benchmark::State& state) {
    run(state, true, u"LE-Bose Headphones 700");
}
void AnotherSensor(benchmark::State& state) {
    run(state, true, u"QTV02-01230045625b30");
}
// Splits into x -0123, y 00456, temperature 25.3 and the low battery flag.
void ThePointZeroSensor(benchmark::State& state) {
    run(state, true, u"QTV01-01230045625b30");
}

BENCHMARK(StandbyDropsAtTheGate);
BENCHMARK(ForeignDeviceName);
BENCHMARK(AnotherSensor);
BENCHMARK(ThePointZeroSensor);

} // namespace

BENCHMARK_MAIN();

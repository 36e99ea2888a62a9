// The testing backend's services.
// SPDX-License-Identifier: MIT
#include "platform/testing/TestBackend.h"

#include "platform/markup/LoadComponent.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace platform::testing {

// --- TestUiLoop ----------------------------------------------------------------------------------

void TestUiLoop::post(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    // The lock covers just the hand-over, so a thread may post while run_pending() is running an
    // item on the UI thread.
    queue_.push_back(std::move(work));
}

bool TestUiLoop::has_pending() const {
    std::lock_guard lock(mutex_);
    return !queue_.empty();
}

std::size_t TestUiLoop::run_pending() {
    // Checked before the queue is touched, so a call from a worker or timer thread throws and
    // leaves the posted items in place.
    if (!is_ui_thread())
        throw std::logic_error("the UI queue is pumped from the thread that created the backend");
    std::size_t ran = 0;
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty())
                return ran;
            // The item leaves the queue before it runs, so one that throws is not run a second
            // time by the next pump.
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        // Runs without the lock, because an item may itself call post() or has_pending(), which
        // take the same non-recursive mutex. What it posts is picked up by a later turn of this
        // loop and counted too.
        work();
        ++ran;
    }
}

// --- VirtualClock --------------------------------------------------------------------------------

struct VirtualClock::Periodic final : PeriodicTimerHandle {
    std::function<void()> tick;
    duration period{0};
    // Virtual time of the coming tick. Like the timer list itself, it is read and changed under
    // the clock's mutex_.
    duration next{0};
    std::uint64_t seq = 0;
    // Atomic because cancel() does not take the clock's mutex, while the clock reads the flag both
    // under that mutex and on its own thread.
    std::atomic<bool> cancelled{false};
    void cancel() override { cancelled = true; }
};

std::shared_ptr<PeriodicTimerHandle> VirtualClock::create_periodic(std::function<void()> tick,
                                                                   duration period) {
    // A zero period would leave `next` where it is after each tick, so fire_next() would find the
    // same timer due again and run_for() would never finish.
    if (period <= duration::zero())
        throw std::invalid_argument("a periodic timer needs a positive period");
    auto timer = std::make_shared<Periodic>();
    timer->tick = std::move(tick);
    timer->period = period;
    std::lock_guard lock(mutex_);
    // The first tick comes one full period after creation: a 100 ms timer made at 250 ticks at
    // 350, then at 450.
    timer->next = now_ + period;
    // Timers and delays draw from one counter, so events due at the same moment can be ordered
    // across both lists.
    timer->seq = ++seq_;
    periodic_.push_back(timer);
    return timer;
}

void VirtualClock::after(duration delay, std::function<void()> done) {
    std::lock_guard lock(mutex_);
    // A negative delay counts as zero and is due at the current time. Even then `done` is not
    // called here but waits for a fire_next().
    one_shots_.push_back(OneShot{now_ + std::max(delay, duration::zero()), ++seq_, std::move(done)});
}

VirtualClock::duration VirtualClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

void VirtualClock::set_now(duration t) {
    std::lock_guard lock(mutex_);
    // Time never runs backwards; an earlier `t` changes nothing. Events that the jump passes are
    // not fired here and stay due for the next fire_next().
    now_ = std::max(now_, t);
}

std::optional<VirtualClock::duration> VirtualClock::next_due() const {
    std::lock_guard lock(mutex_);
    std::optional<duration> best;
    // Cancelled timers remain in the list, so they have to be passed over here. An empty result
    // means neither a live timer nor a delay is left.
    for (const auto& timer : periodic_)
        if (!timer->cancelled && (!best || timer->next < *best))
            best = timer->next;
    for (const auto& shot : one_shots_)
        if (!best || shot.due < *best)
            best = shot.due;
    return best;
}

// Picks the event and updates the clock's state under the lock, then runs the callback without it.
// One call fires one event, so a caller can pump between two events that fall on the same moment.
bool VirtualClock::fire_next(duration limit) {
    std::function<void()> job;
    {
        std::lock_guard lock(mutex_);
        // Earliest due first; among equals, the one created first.
        std::shared_ptr<Periodic> timer;
        for (const auto& t : periodic_)
            if (!t->cancelled &&
                (!timer || t->next < timer->next || (t->next == timer->next && t->seq < timer->seq)))
                timer = t;
        auto shot = std::min_element(one_shots_.begin(), one_shots_.end(), [](const auto& a, const auto& b) {
            return a.due < b.due || (a.due == b.due && a.seq < b.seq);
        });
        // With no delays queued min_element returns end(), so that test must come before `shot` is
        // dereferenced. Example of a tie: a 100 ms timer created first and a 100 ms delay created
        // second are both due at 100; the timer has the lower number and fires first, the delay on
        // the next call.
        bool use_shot = shot != one_shots_.end() && (!timer || shot->due < timer->next ||
                                                     (shot->due == timer->next && shot->seq < timer->seq));
        if (use_shot) {
            // The chosen event is the earliest of all, so if it lies past the limit nothing else
            // is due either. An event exactly at the limit still fires.
            if (shot->due > limit)
                return false;
            // The maximum matters when set_now() has already gone past the due time: the overdue
            // event fires, but the clock is not set back.
            now_ = std::max(now_, shot->due);
            job = std::move(shot->done);
            one_shots_.erase(shot);
        } else {
            if (!timer || timer->next > limit)
                return false;
            now_ = std::max(now_, timer->next);
            // Advances from the due time and not from now_, so the ticks keep to their grid. After
            // a jump to 350, a 100 ms timer due at 100 fires for 100, 200 and 300 in separate
            // calls.
            timer->next += timer->period;
            // The job holds the timer by shared pointer and looks at the flag again, since a
            // cancel can arrive after the timer was chosen. The call still returns true then, with
            // the clock moved but no tick run.
            job = [timer] {
                if (!timer->cancelled)
                    timer->tick();
            };
        }
    }
    // The mutex is free by now, so the callback can read the clock or create further timers and
    // delays. Waiting for its end means that whatever it posted is already queued when this
    // returns.
    thread_.run_and_wait(job);
    return true;
}

std::size_t VirtualClock::periodic_timer_count() const {
    std::lock_guard lock(mutex_);
    // Counts cancelled timers as well, because cancel() sets a flag and does not take the entry
    // out.
    return periodic_.size();
}

std::vector<VirtualClock::duration> VirtualClock::periodic_timer_periods() const {
    std::lock_guard lock(mutex_);
    std::vector<duration> periods;
    for (const auto& timer : periodic_)
        periods.push_back(timer->period);
    return periods;
}

// --- ScriptedAdvertiser --------------------------------------------------------------------------

class ScriptedAdvertiser::Source final : public bluetooth::AdvertisementSource {
public:
    Source(ScriptedAdvertiser& owner, bluetooth::AdvertisementSink& sink) : owner_(owner), sink_(sink) {
        std::lock_guard lock(owner_.mutex_);
        owner_.sources_.push_back(this);
    }
    ~Source() override {
        {
            // Leaving the list has to come before the wait. In the opposite order a delivery could
            // start after the wait and still pick up this source's sink.
            std::lock_guard lock(owner_.mutex_);
            std::erase(owner_.sources_, this);
        }
        // Then wait out a delivery or stop notice in flight, before the sink can go away.
        owner_.thread_.wait_idle();
    }
    // Scripted scanning needs no radio, so the state changes at the call; only the stop notice
    // goes through the advertiser's thread, where a real source would send it from.
    void start(const bluetooth::SignalStrengthSettings& settings) override {
        std::lock_guard lock(owner_.mutex_);
        ++owner_.start_calls_;
        owner_.last_settings_ = settings;
        scanning_ = true;
    }
    void stop() override {
        {
            std::lock_guard lock(owner_.mutex_);
            ++owner_.stop_calls_;
            scanning_ = false;
        }
        // Capturing `this` relies on the destructor's wait_idle(), which lets a queued notice
        // finish first. The lock is released before posting, and the notice is sent even if the
        // source was not scanning.
        owner_.thread_.post([this] { sink_.stop_done(); });
    }
    bool scanning() const override {
        std::lock_guard lock(owner_.mutex_);
        return scanning_;
    }

    ScriptedAdvertiser& owner_;
    bluetooth::AdvertisementSink& sink_;
    bool scanning_ = false; // guarded by owner_.mutex_
};

std::unique_ptr<bluetooth::AdvertisementSource>
ScriptedAdvertiser::create_source(bluetooth::AdvertisementSink& sink) {
    return std::make_unique<Source>(*this, sink);
}

void ScriptedAdvertiser::advertise_async(const std::u16string& local_name, std::int16_t rssi_dbm) {
    thread_.post([this, local_name, rssi_dbm] {
        // The receivers are chosen when the job runs, not when the advertisement was queued: a
        // source stopped in between gets nothing, one started in between does. They are called
        // after the lock is released, so a sink may call start() or stop() on its source.
        std::vector<bluetooth::AdvertisementSink*> sinks;
        {
            std::lock_guard lock(mutex_);
            for (auto* source : sources_)
                if (source->scanning_)
                    sinks.push_back(&source->sink_);
            // Counts receivers, not advertisements: one advertisement with two sources scanning
            // adds 2, with none scanning 0.
            delivered_ += static_cast<int>(sinks.size());
        }
        for (auto* sink : sinks)
            sink->advertisement_received(local_name, rssi_dbm);
    });
}

void ScriptedAdvertiser::advertise(const std::u16string& local_name, std::int16_t rssi_dbm) {
    advertise_async(local_name, rssi_dbm);
    wait_delivered();
}

void ScriptedAdvertiser::wait_delivered() {
    thread_.wait_idle();
}

void ScriptedAdvertiser::stop_unasked() {
    thread_.run_and_wait([this] {
        std::vector<bluetooth::AdvertisementSink*> sinks;
        {
            std::lock_guard lock(mutex_);
            // Clearing the flag while collecting means a second call finds no source to tell.
            // stop_calls_ is left alone, as it counts the watcher's own stop() calls.
            for (auto* source : sources_)
                if (std::exchange(source->scanning_, false))
                    sinks.push_back(&source->sink_);
        }
        for (auto* sink : sinks)
            sink->scanning_aborted();
    });
}

int ScriptedAdvertiser::start_calls() const {
    std::lock_guard lock(mutex_);
    return start_calls_;
}
int ScriptedAdvertiser::stop_calls() const {
    std::lock_guard lock(mutex_);
    return stop_calls_;
}
int ScriptedAdvertiser::delivered() const {
    std::lock_guard lock(mutex_);
    return delivered_;
}
bool ScriptedAdvertiser::any_scanning() const {
    std::lock_guard lock(mutex_);
    return std::any_of(sources_.begin(), sources_.end(), [](const Source* s) { return s->scanning_; });
}
std::optional<bluetooth::SignalStrengthSettings> ScriptedAdvertiser::last_settings() const {
    std::lock_guard lock(mutex_);
    // Empty until the first start(); afterwards the settings of the latest start by any source,
    // kept after it stops.
    return last_settings_;
}

// --- MemorySettings ------------------------------------------------------------------------------

bool MemorySettings::has(const std::u16string& key) const {
    std::lock_guard lock(mutex_);
    return values_.contains(key);
}

std::optional<std::u16string> MemorySettings::get(const std::u16string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

void MemorySettings::set(const std::u16string& key, const std::u16string& value) {
    std::lock_guard lock(mutex_);
    values_[key] = value;
    // Counts each call, also one that stores the value already there. clear() does not reset the
    // count.
    ++writes_;
}

std::map<std::u16string, std::u16string> MemorySettings::snapshot() const {
    std::lock_guard lock(mutex_);
    return values_;
}

void MemorySettings::clear() {
    std::lock_guard lock(mutex_);
    values_.clear();
}

int MemorySettings::write_count() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

// --- ScriptedDialogs -----------------------------------------------------------------------------

void ScriptedDialogs::show_message(const std::u16string& content, std::function<void()> closed) {
    std::lock_guard lock(mutex_);
    // The message goes into two lists: open_ loses it when it is closed, shown_ keeps it until
    // clear_history().
    open_.emplace_back(content, std::move(closed));
    shown_.push_back(content);
}

std::vector<std::u16string> ScriptedDialogs::open() const {
    std::lock_guard lock(mutex_);
    std::vector<std::u16string> texts;
    for (const auto& entry : open_)
        texts.push_back(entry.first);
    return texts;
}

std::vector<std::u16string> ScriptedDialogs::shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

bool ScriptedDialogs::close_oldest() {
    std::function<void()> closed;
    {
        std::lock_guard lock(mutex_);
        if (open_.empty())
            return false;
        closed = std::move(open_.front().second);
        open_.pop_front();
    }
    // Called after the entry is gone and the lock is released, so the callback may show another
    // message or look at open().
    closed();
    return true;
}

void ScriptedDialogs::clear_history() {
    std::lock_guard lock(mutex_);
    shown_.clear();
}

// --- ScriptedPicker ------------------------------------------------------------------------------

void ScriptedPicker::pick_single_file(const PickerRequest& request,
                                      std::function<void(std::optional<std::filesystem::path>)> done) {
    std::optional<std::filesystem::path> choice;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        // The request is recorded in both cases. An empty queue leaves the picker open with its
        // callback in pending_; a queued nullopt is an answer like any other and does not.
        if (scripted_.empty()) {
            pending_ = std::move(done);
            return;
        }
        choice = scripted_.front();
        scripted_.pop_front();
    }
    // A scripted answer arrives on the calling thread before this function returns, and outside
    // the lock so that the callback can use the picker again.
    done(choice);
}

void ScriptedPicker::script(std::optional<std::filesystem::path> choice) {
    std::lock_guard lock(mutex_);
    scripted_.push_back(std::move(choice));
}

bool ScriptedPicker::is_open() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(pending_);
}

void ScriptedPicker::answer(std::optional<std::filesystem::path> choice) {
    std::function<void(std::optional<std::filesystem::path>)> done;
    {
        std::lock_guard lock(mutex_);
        // The exchange leaves pending_ empty before the callback runs, so is_open() is already
        // false inside it and a picker opened from there is not overwritten.
        done = std::exchange(pending_, nullptr);
    }
    if (!done)
        throw std::logic_error("no picker is open");
    done(std::move(choice));
}

std::vector<PickerRequest> ScriptedPicker::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// --- TestBackend ---------------------------------------------------------------------------------

namespace {
std::filesystem::path make_temp_dir() {
    auto base = std::filesystem::temp_directory_path() / "level-monitor-test-XXXXXX";
    // mkdtemp writes the name it chose over the X characters, so it needs a modifiable copy;
    // afterwards `pattern` holds the path of the folder it created.
    std::string pattern = base.string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    return pattern;
}
} // namespace

void TestLog::write(log::Level level, std::string_view category, std::string_view message) {
    std::lock_guard lock(mutex_);
    // Copies both texts, since the views are only sure to be valid during the call.
    lines_.push_back(Line{level, std::string(category), std::string(message)});
}

std::vector<TestLog::Line> TestLog::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<TestLog::Line> TestLog::matching(std::string_view category, std::string_view part) const {
    std::lock_guard lock(mutex_);
    std::vector<Line> found;
    // The category must match exactly; an empty `part` matches each message of that category.
    for (const auto& line : lines_)
        if (line.category == category && line.message.find(part) != std::string::npos)
            found.push_back(line);
    return found;
}

void TestLog::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

TestBackend::TestBackend(std::shared_ptr<MemorySettings> settings)
    : TestBackend(std::move(settings), std::filesystem::path()) {}

TestBackend::TestBackend(std::shared_ptr<MemorySettings> settings, std::filesystem::path shared_data_dir)
    : settings_(std::move(settings)), temp_dir_(make_temp_dir()),
      data_dir_(shared_data_dir.empty() ? temp_dir_ / "data" : std::move(shared_data_dir)) {
    // Succeeds as well when the folder already exists, as a shared one normally does.
    std::filesystem::create_directories(data_dir_);
    std::filesystem::create_directories(temp_dir_ / "Documents");
    Backend b;
    b.ui = &ui_;
    b.timers = &clock_;
    b.bluetooth = &bluetooth_;
    b.settings = settings_.get();
    b.dialogs = &dialogs_;
    b.picker = &picker_;
    b.workers = &workers_;
    b.components = &markup::component_loader();
    b.app = &app_;
    b.locations.package_dir = source_package_dir();
    b.locations.data_dir = data_dir_;
    b.locations.documents_dir = temp_dir_ / "Documents";
    // Comes last, when the folders exist and each pointer is set. The pointers refer to members of
    // this object, so the installed backend is usable only while it lives.
    install_backend(b);
}

TestBackend::~TestBackend() {
    // Jobs in progress may still use files in the temporary folder, so both threads are drained
    // before it is deleted. The error code keeps a failed removal from throwing out of the
    // destructor.
    workers_.wait_idle();
    bluetooth_.wait_delivered();
    std::error_code ignored;
    std::filesystem::remove_all(temp_dir_, ignored);
}

// Must be called on the UI thread, as run_pending() demands. It does not wait for the advertiser's
// thread; after advertise_async() call wait_delivered() first.
void TestBackend::pump() {
    for (;;) {
        workers_.wait_idle();
        // UI items and file jobs can start each other, so one pass is not enough. If an item
        // starts a job that posts its result back, pass one runs the item, pass two waits for the
        // job and runs the result, and pass three finds nothing and returns.
        if (ui_.run_pending() == 0) {
            workers_.wait_idle();
            if (!ui_.has_pending())
                return;
        }
    }
}

void TestBackend::run_for(std::chrono::milliseconds span) {
    pump();
    // The end is fixed after the first pump, so timers which that pump creates count from the same
    // start. With a 100 ms timer made at 0, run_for(250) fires at 100 and 200 and stops at 250; a
    // further run_for(50) fires the tick at 300.
    auto end = clock_.now() + span;
    while (clock_.fire_next(end))
        pump();
    // The last event usually lies before the end, so the remaining time is added here.
    clock_.set_now(end);
    pump();
}

} // namespace platform::testing

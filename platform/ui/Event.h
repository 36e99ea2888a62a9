// Events with add/remove tokens, safe to raise on one thread while handlers are hooked on another.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

struct event_token {
    std::int64_t value = 0;
    explicit operator bool() const noexcept { return value != 0; }
    friend bool operator==(event_token, event_token) = default;
};

template <typename... Args> class Event {
public:
    using Handler = std::function<void(Args...)>;

    event_token add(Handler handler) {
        std::lock_guard lock(mutex_);
        event_token token{++last_};
        handlers_.emplace_back(token, std::make_shared<Handler>(std::move(handler)));
        return token;
    }

    void remove(event_token token) {
        std::lock_guard lock(mutex_);
        std::erase_if(handlers_, [&](const auto& entry) { return entry.first == token; });
    }

    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return handlers_.size();
    }

    // The handler list is copied first, so a handler may hook or unhook others without deadlock.
    void raise(Args... args) const {
        std::vector<std::shared_ptr<Handler>> copy;
        {
            std::lock_guard lock(mutex_);
            copy.reserve(handlers_.size());
            for (const auto& entry : handlers_)
                copy.push_back(entry.second);
        }
        for (const auto& handler : copy)
            (*handler)(args...);
    }

private:
    mutable std::mutex mutex_;
    std::int64_t last_ = 0;
    std::vector<std::pair<event_token, std::shared_ptr<Handler>>> handlers_;
};

} // namespace platform

#pragma once
// Typed multicast events. Sinks are called in turn, synchronously, with the same
// arguments; by-reference arguments (Event<bool&>) let a sink answer, and the
// raiser reads the answer after the last sink. An exception thrown by a sink
// reaches the raising statement and stops the remaining sinks.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace automation {

class Connection;

namespace detail {
struct SlotBase {
    bool connected = true;
    virtual ~SlotBase() = default;
};
}  // namespace detail

// Disconnects a sink when disconnect() is called or, for a ScopedConnection, when it goes.
class Connection {
public:
    Connection() = default;
    explicit Connection(std::weak_ptr<detail::SlotBase> slot) : slot_(std::move(slot)) {}
    void disconnect()
    {
        if (auto s = slot_.lock())
            s->connected = false;
        slot_.reset();
    }
    bool connected() const
    {
        auto s = slot_.lock();
        return s && s->connected;
    }

private:
    std::weak_ptr<detail::SlotBase> slot_;
};

class ScopedConnection {
public:
    ScopedConnection() = default;
    ScopedConnection(Connection c) : c_(std::move(c)) {}
    ScopedConnection(ScopedConnection&& o) noexcept : c_(std::exchange(o.c_, {})) {}
    ScopedConnection& operator=(ScopedConnection&& o) noexcept
    {
        if (this != &o) {
            c_.disconnect();
            c_ = std::exchange(o.c_, {});
        }
        return *this;
    }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;
    ~ScopedConnection() { c_.disconnect(); }
    void disconnect() { c_.disconnect(); }
    bool connected() const { return c_.connected(); }

private:
    Connection c_;
};

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    ~Event()
    {
        for (auto& s : slots_)
            s->connected = false;
    }

    Connection connect(Handler h)
    {
        auto slot = std::make_shared<Slot>(std::move(h));
        slots_.push_back(slot);
        return Connection(slot);
    }

    // Calls every sink connected when the raise starts and still connected when its turn comes.
    void raise(Args... args) const
    {
        const auto snapshot = slots_;
        for (const auto& s : snapshot)
            if (s->connected)
                s->handler(args...);
        prune();
    }

    bool hasSinks() const
    {
        for (const auto& s : slots_)
            if (s->connected)
                return true;
        return false;
    }

private:
    struct Slot : detail::SlotBase {
        explicit Slot(Handler h) : handler(std::move(h)) {}
        Handler handler;
    };

    void prune() const
    {
        std::erase_if(slots_, [](const auto& s) { return !s->connected; });
    }

    mutable std::vector<std::shared_ptr<Slot>> slots_;
};

}  // namespace automation

#pragma once
// Events that listeners join and leave at run time: called in the order they were added. The
// link widgets raise their clicks through one with an integer argument; the scroll content
// reports its size through one without.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace Korvane::ui {

template <class... A>
class Event {
  public:
    using Listener = std::function<void(A...)>;
    using ListenerId = std::uint64_t;

    virtual ~Event() = default;

    ListenerId AddListener(Listener fn) {
        const ListenerId id = next_++;
        if (fn) listeners_.push_back({id, std::move(fn)});
        return id;
    }
    void RemoveListener(ListenerId id) {
        std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
    }
    // Removes every listener `same` says yes to (how the script binding finds its functions).
    template <class P>
    void RemoveListenersWhere(P same) {
        std::erase_if(listeners_, [&](const Entry& e) { return same(e.fn); });
    }
    void RemoveAllListeners() { listeners_.clear(); }
    // Calls the listeners present when the call began, skipping any removed meanwhile: a
    // listener may add or remove listeners.
    void Invoke(A... args) {
        const std::vector<Entry> now = listeners_;
        for (const auto& e : now) {
            const bool present = std::any_of(listeners_.begin(), listeners_.end(),
                                             [&](const Entry& x) { return x.id == e.id; });
            if (present) e.fn(args...);
        }
    }
    std::size_t listenerCount() const { return listeners_.size(); }

  private:
    struct Entry {
        ListenerId id;
        Listener fn;
    };
    std::vector<Entry> listeners_;
    ListenerId next_ = 1;
};

using IntEvent = Event<int>;
using VoidEvent = Event<>;

// The click event of UIText: the link's 1-based number.
class LinkClickEvent : public IntEvent {};
// The click event of LinkImageText: the link's 1-based number, -1 for a click on no link.
class HrefClickEvent : public IntEvent {};

}  // namespace Korvane::ui

#pragma once
// A callback field of a widget that scripts assign and read back: the widget calls it like a
// function; `origin` keeps what it was made from (a script function), so that reading the field
// gives the script what it assigned. An empty callback is "none" and is skipped.
#include <any>
#include <functional>
#include <utility>

namespace Korvane::ui {

template <class... A>
class Callback {
  public:
    Callback() = default;
    Callback(std::function<void(A...)> fn, std::any origin = {})
        : fn_(std::move(fn)), origin_(std::move(origin)) {}

    explicit operator bool() const { return bool(fn_); }
    // Calls it when set. The call runs on a copy: a callback may reassign its own field, or
    // destroy its widget, while it runs.
    void operator()(A... args) const {
        if (!fn_) return;
        auto fn = fn_;
        fn(std::forward<A>(args)...);
    }
    const std::any& origin() const { return origin_; }
    void reset() { *this = Callback(); }

  private:
    std::function<void(A...)> fn_;
    std::any origin_;
};

}  // namespace Korvane::ui

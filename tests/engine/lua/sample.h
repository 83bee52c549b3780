/*
 * Gives the binding tests a few plain C++ classes and a function, bindSamples, that registers them
 * in a given Lua state. Sample offers constructors, an overloaded static, default arguments, byte
 * arrays, shared pointers and an exception; Derived inherits from it, and Widget is an engine
 * component that holds script callbacks. The counters, Sample::shared and Sample::kept are static,
 * so what one test leaves in them is there for the next in the same process.
 */
#pragma once
// Small classes registered the way shell classes are, to exercise the binding toolkit.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/lua/bind.h"

namespace lua_test {

// Nothing here resets these counts, so a test has to compare them with values it read beforehand.
struct Counters {
    static inline int alive = 0;
    static inline int guards = 0;  // guard objects destroyed
};

class Sample {
  public:
    Sample() { ++Counters::alive; }
    explicit Sample(int start) : value(start) { ++Counters::alive; }
    // Written out so that a copy counts as alive too, since the destructor lowers the count for
    // it. Only value is taken over: hidden starts at 7 again in the copy.
    Sample(const Sample& o) : value(o.value) { ++Counters::alive; }
    virtual ~Sample() { --Counters::alive; }

    int value = 0;
    int hidden = 7;  // only through the write-only property
    void add(int n) { value += n; }
    std::string describe(const std::string& prefix, int times) const {
        std::string s;
        for (int i = 0; i < times; ++i) s += prefix;
        return s + std::to_string(value);
    }
    int twice() const { return value * 2; }
    void setHidden(int h) { hidden = h; }
    // The bytes' length and first byte, or -1 for none.
    std::string look(std::span<const std::uint8_t> bytes, int start) const {
        // Tests the pointer, not the size: an empty span with a non-null pointer gives "0@0:" for
        // start 0, and the bytes "ab" give "2@0:ab".
        if (!bytes.data()) return "none";
        return std::to_string(bytes.size()) + "@" + std::to_string(start) + ":" +
               std::string(bytes.begin(), bytes.end());
    }
    // The zero in the middle shows up any conversion that stops at a terminator: it would keep 1
    // byte of 3.
    std::vector<std::uint8_t> bytesOut() const { return {'a', 0, 'b'}; }
    void fail(const std::string& why) {
        // The destructor runs only if the throw unwinds this frame, so guards rises by one per
        // call; a jump past the frame would skip it and leak local.
        struct Guard {
            ~Guard() { ++Counters::guards; }
        } guard;
        std::string local = "a string on the heap, long enough to allocate: " + why;
        throw std::runtime_error(why);
    }

    static std::string sum(int a, int b) { return "int " + std::to_string(a + b); }
    // std::to_string prints six decimals, so sumF(1, 2.5) gives "float 3.500000"; the leading word
    // tells which overload ran.
    static std::string sumF(double a, double b) { return "float " + std::to_string(a + b); }
    static inline int shared = 5;
    // Keeps its Sample alive, and counted in Counters::alive, until another pointer or null
    // replaces it.
    static inline std::shared_ptr<Sample> kept;
};

class Derived : public Sample {
  public:
    using Sample::Sample;
    std::string kind() const { return "derived"; }
};

class Widget : public engine::Component {
  public:
    int level = 3;
    void poke() { ++level; }
    std::function<void(int)> listener;
    engine::lua::ScriptFunction callback;
    // Calling an empty std::function throws std::bad_function_call, hence the test. callback is
    // not called from here.
    void fire(int v) {
        if (listener) listener(v);
    }
    std::string typeName() const override { return "Widget"; }
};

inline void bindSamples(lua_State* L) {
    using namespace engine::lua;
    Class<Sample>(L, "Test.Sample")
        .ctor<>()
        .ctor<int>()
        .method("add", &Sample::add)
        .method("describe", &Sample::describe, defaults(1))
        .method("look", &Sample::look, defaults(0))
        .method("bytesOut", &Sample::bytesOut)
        .method("fail", &Sample::fail)
        .method("copy", [](const Sample& s) { return s; })
        .property("value", &Sample::value)
        .property("twice", &Sample::twice)
        .writeOnly("hidden", &Sample::setHidden)
        .staticMethod("sum", &Sample::sum)
        .staticMethod("sum", &Sample::sumF)
        .staticMethod("keep", [](std::shared_ptr<Sample> s) { Sample::kept = std::move(s); })
        .staticMethod("kept", [] { return Sample::kept; })
        .staticProperty("shared", &Sample::shared)
        .staticProperty("alive", [] { return Counters::alive; })
        .constant("Limit", 42)
        .tostring([](const Sample& s) { return "Sample(" + std::to_string(s.value) + ")"; });
    Class<Derived>(L, "Test.sub.Derived").base<Sample>().ctor<int>().method("kind", &Derived::kind);
    Class<Widget>(L, "Test.Widget")
        .base<engine::Component>()
        .method("Poke", &Widget::poke)
        .method("Fire", &Widget::fire)
        .property("level", &Widget::level)
        .writeOnly("listener", &Widget::listener)
        .writeOnly("callback", &Widget::callback);
}

}  // namespace lua_test

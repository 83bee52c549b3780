#pragma once
// Fast calls: a method's plain calls under LuaJIT as FFI calls, which the JIT compiles into the
// script's trace, instead of calls through the Lua C interface. A class declares them among its
// other members, once per method:
//
//   Class<ByteArray>(L, "Korvane.socket.ByteArray")
//       .fast<&ByteArray::readInt>("readInt")
//       .fast<&writeShort>("writeShort")                              // a free function (T&, ...)
//       .fast<&ByteArray::loadBytes>("loadBytes", defaults(0))
//       .fast<&ByteArray::getSendBytes, &ByteArray::content>("getSendBytes");   // a view out
//
// Each row binds the method as .method would (that is the road under PUC Lua, and for every
// call that is not plain) and, under LuaJIT, puts a script function in its place that takes the
// FFI road when the call plainly fits: the receiver is an instance of exactly this class, the
// argument count lies between the required and the declared ones and every argument has its
// parameter's Lua type (a number, a boolean, a string, or for a byte view a string or a
// byte-array object). Anything else, and every call whose C++ side throws, goes the bound
// function's way, which gives the result or raises the error scripts see. So a fast row's
// function must leave the object as it was when it throws: the bound road runs it again.
//
// The toolkit owns the receiver's check, the conversions (bind/convert.h's rules, the ones the
// bound road applies) and the Lua side (scripts/bind/fast.lua); a row only names a function.
// Parameters: integers, floats, bool, strings (std::string, std::string_view, and their
// optional forms, which take nil on the bound road only) and std::span<const std::uint8_t>; at
// most two. Results: none, a number or bool, a string, or a byte view (std::span<const
// std::uint8_t>, which scripts receive as a new byte-array object). Defaults: numbers or bools.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/lua/bind/convert.h"
#include "engine/lua/bind/function.h"
#include "engine/lua/bind/object.h"

namespace engine::lua::fast {

// What a call with no result tells its script side.
inline constexpr int kDone = 0;
inline constexpr int kSlow = 1;
inline constexpr int kMaxArgs = 2;

// The Lua type a parameter takes on this road, and how a result comes back.
enum class ArgKind { Number, Boolean, String, Bytes };
enum class ResultKind { None, Number, Boolean, String, Bytes };

// One fast method as the Lua side needs it. Every function has the same parameters: the
// receiver's payload, then (number, data, size) for each of kMaxArgs arguments, so that one
// declaration serves every row with the same kind of result.
struct Row {
    std::string name;
    void* function = nullptr;
    std::vector<ArgKind> args;
    ResultKind result = ResultKind::None;
    int required = 0;
    std::vector<double> defaults;  // for args[required..]
};

// Under LuaJIT, puts the row's script function in the place of the bound one in the class's
// method and class tables. Does nothing under PUC Lua.
void install(lua_State* L, const ClassInfo& cls, const Row& row);

// ---- the C side of a call -------------------------------------------------------------------

using Result = FastResult;

// The object behind a payload, or nullptr when it is not a live box of T's class: the toolkit's
// own mark (bind/object.h), since a fast call sees no state to ask.
template <class T>
T* receiver(void* payload) {
    auto* b = static_cast<Box*>(payload);
    if (!b || b->mark != Box::markFor(b) || b->dead()) return nullptr;
    if (b->cls->type != &typeid(T)) return nullptr;
    return static_cast<T*>(b->ptr);
}

inline Result& resultOf(void* payload) {
    return static_cast<Box*>(payload)->cls->fastResult;
}

struct In {
    double number;
    const void* data;
    std::size_t size;
};

template <class A>
struct FastArg;

template <class I>
requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) struct FastArg<I> {
    static constexpr ArgKind kind = ArgKind::Number;
    static bool get(const In& in, I& out) { return detail::integerFrom<I>(in.number, out); }
};
template <class F>
requires std::is_floating_point_v<F>
struct FastArg<F> {
    static constexpr ArgKind kind = ArgKind::Number;
    static bool get(const In& in, F& out) {
        out = detail::floatFrom<F>(in.number);
        return true;
    }
};
template <>
struct FastArg<bool> {
    static constexpr ArgKind kind = ArgKind::Boolean;
    static bool get(const In& in, bool& out) {
        out = in.number != 0;
        return true;
    }
};
template <>
struct FastArg<std::string_view> {
    static constexpr ArgKind kind = ArgKind::String;
    static bool get(const In& in, std::string_view& out) {
        out = {static_cast<const char*>(in.data), in.size};
        return true;
    }
};
template <>
struct FastArg<std::string> {
    static constexpr ArgKind kind = ArgKind::String;
    static bool get(const In& in, std::string& out) {
        out.assign(static_cast<const char*>(in.data), in.size);
        return true;
    }
};
template <class S>
struct FastArg<std::optional<S>> {
    static constexpr ArgKind kind = FastArg<S>::kind;
    static bool get(const In& in, std::optional<S>& out) {
        out.emplace();
        return FastArg<S>::get(in, *out);
    }
};
template <>
struct FastArg<std::span<const std::uint8_t>> {
    static constexpr ArgKind kind = ArgKind::Bytes;
    static bool get(const In& in, std::span<const std::uint8_t>& out) {
        out = {static_cast<const std::uint8_t*>(in.data), in.size};
        return true;
    }
};

template <class R>
constexpr ResultKind resultKind() {
    if constexpr (std::is_void_v<R>)
        return ResultKind::None;
    else if constexpr (std::is_same_v<R, bool>)
        return ResultKind::Boolean;
    else if constexpr (std::is_arithmetic_v<R>)
        return ResultKind::Number;
    else if constexpr (std::is_same_v<R, std::string>)
        return ResultKind::String;
    else {
        static_assert(std::is_same_v<R, std::span<const std::uint8_t>>,
                      "a fast call returns nothing, a number, a bool, a string or a byte view");
        return ResultKind::Bytes;
    }
}

template <class T, auto F>
struct Thunk {
    using C = Callable<decltype(F)>;
    using R = typename C::Ret;
    using Params = typename ScriptParams<typename C::Params, !C::kMember>::type;

    template <class... A>
    static auto call(T& obj, A&&... a) {
        if constexpr (C::kMember)
            return (obj.*F)(std::forward<A>(a)...);
        else
            return F(obj, std::forward<A>(a)...);
    }

    // Converts the arguments and calls; false when an argument does not fit (the bound road
    // reports it). Whatever the call throws goes the same way.
    template <class Done, class... A, std::size_t... I>
    static bool run(T& obj, const In* in, Types<A...>, std::index_sequence<I...>, Done done) {
        std::tuple<std::remove_cvref_t<A>...> args;
        if (!(FastArg<std::remove_cvref_t<A>>::get(in[I], std::get<I>(args)) && ...)) return false;
        if constexpr (std::is_void_v<R>) {
            call(obj, std::get<I>(args)...);
            done();
        } else {
            done(call(obj, std::get<I>(args)...));
        }
        return true;
    }

    template <class Done>
    static bool attempt(void* p, const In* in, Done done) {
        T* obj = receiver<T>(p);
        if (!obj) return false;
        try {
            return run(*obj, in, Params{}, std::make_index_sequence<Params::size>{}, done);
        } catch (...) {
            return false;
        }
    }

    static int none(void* p, double n0, const void* d0, std::size_t s0, double n1, const void* d1,
                    std::size_t s1) {
        const In in[kMaxArgs] = {{n0, d0, s0}, {n1, d1, s1}};
        return attempt(p, in, [] {}) ? kDone : kSlow;
    }
    // NaN: go slow, unless resultOf(p).nan says that it was the value.
    static double number(void* p, double n0, const void* d0, std::size_t s0, double n1,
                         const void* d1, std::size_t s1) {
        const In in[kMaxArgs] = {{n0, d0, s0}, {n1, d1, s1}};
        double out = std::numeric_limits<double>::quiet_NaN();
        bool ok = attempt(p, in, [&](auto v) { out = double(v); });
        if (ok && out != out) resultOf(p).nan = true;
        return out;
    }
    // The text or view (its size in resultOf(p)), or null to go slow.
    static const std::uint8_t* bytes(void* p, double n0, const void* d0, std::size_t s0, double n1,
                                     const void* d1, std::size_t s1) {
        static const std::uint8_t kEmpty = 0;
        const In in[kMaxArgs] = {{n0, d0, s0}, {n1, d1, s1}};
        const std::uint8_t* out = nullptr;
        attempt(p, in, [&](auto&& v) {
            Result& r = resultOf(p);
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(v)>, std::string>) {
                r.text = std::move(v);
                r.data = reinterpret_cast<const std::uint8_t*>(r.text.data());
                r.size = r.text.size();
            } else {
                r.data = v.data();
                r.size = v.size();
            }
            out = r.data ? r.data : &kEmpty;
        });
        return out;
    }

    template <class... A>
    static std::vector<ArgKind> kinds(Types<A...>) {
        return {FastArg<std::remove_cvref_t<A>>::kind...};
    }

    template <class... D>
    static Row row(std::string name, const Defaults<D...>& d) {
        static_assert(Params::size <= kMaxArgs, "a fast call takes at most two arguments");
        static_assert((std::is_arithmetic_v<D> && ...), "a fast call's defaults are numbers");
        Row r;
        r.name = std::move(name);
        r.args = kinds(Params{});
        r.result = resultKind<R>();
        r.required = Params::size - int(sizeof...(D));
        std::apply([&](const auto&... v) { (r.defaults.push_back(double(v)), ...); }, d.values);
        if constexpr (resultKind<R>() == ResultKind::None)
            r.function = reinterpret_cast<void*>(&none);
        else if constexpr (resultKind<R>() == ResultKind::Number ||
                           resultKind<R>() == ResultKind::Boolean)
            r.function = reinterpret_cast<void*>(&number);
        else
            r.function = reinterpret_cast<void*>(&bytes);
        return r;
    }
};

}  // namespace engine::lua::fast

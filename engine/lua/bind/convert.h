#pragma once
// Conversions between Lua values and C++ parameter and result types, used by every bound
// function. Arg<P> reads a parameter of type P (is: does the value fit, for choosing an overload;
// get: read it or throw the binding's error; pass: hand it to the C++ function). Push<R> pushes
// a result and says how many values it pushed.
//
// Numbers arrive as doubles: integers are truncated toward zero (a value outside the target
// type's range is an error), floats converted. Strings accept numbers (as Lua does); numbers and
// booleans accept only themselves. Byte arrays come in as nil (std::optional / std::span), a Lua
// string or a byte-array object, and always go out as a byte-array object. A script function
// becomes a ScriptFunction handle (a callback) or a std::function (a listener); nil gives an empty
// one. Bound objects come in as T* (nil allowed), T& (nil refused), std::shared_ptr<T> (owned
// kind), engine::Ref<T> (weak kind) or by value (a copy); a destroyed engine object reads as nil.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/enum_names.h"
#include "engine/core/object.h"
#include "engine/lua/bind/box.h"
#include "engine/lua/byte_object.h"
#include "engine/lua/errors.h"
#include "engine/lua/lua_api.h"
#include "engine/lua/script_function.h"
#include "engine/lua/state_data.h"
#include "engine/lua/value.h"

namespace engine::lua {

// Names the function being called, for its argument errors.
struct CallContext {
    std::string_view name;      // "loadBytes"
    std::string_view fullName;  // "Korvane.socket.ByteArray.loadBytes"

    [[noreturn]] void fail(lua_State* L, int idx, std::string_view expected) const {
        throw BindingError(errors::badArgument(idx, fullName, expected, typeNameAt(L, idx)));
    }
    [[noreturn]] void failText(int idx, std::string_view what) const {
        throw BindingError("bad argument #" + std::to_string(idx) + " to '" +
                           std::string(fullName) + "' (" + std::string(what) + ")");
    }
};

// "none": the default of an omitted callback, object or optional argument.
struct None {};
inline constexpr None none{};

// Engine objects (scene objects, components) are weak; everything else is owned.
template <class T>
inline constexpr bool kWeak = std::is_base_of_v<engine::Object, std::remove_cv_t<T>>;

template <class T>
const ClassInfo& classOf(lua_State* L) {
    return StateData::of(L).require(typeid(std::remove_cv_t<T>));
}

// Pushes p as its registered dynamic class when there is one, else as T. A destroyed engine
// object, like a null pointer, is pushed as nil.
template <class T>
void pushObject(lua_State* L, T* p, std::shared_ptr<void> owner = {}) {
    using U = std::remove_cv_t<T>;
    if (!p) {
        lua_pushnil(L);
        return;
    }
    std::shared_ptr<const Liveness> life;
    if constexpr (kWeak<U>) {
        if (!p->alive()) {
            lua_pushnil(L);
            return;
        }
        life = p->liveness();
    }
    StateData& stateData = StateData::of(L);
    U* obj = const_cast<U*>(p);
    const ClassInfo* cls = nullptr;
    void* ptr = obj;
    if constexpr (std::is_polymorphic_v<U>) {
        if (typeid(*obj) != typeid(U))
            if (auto* dyn = stateData.find(typeid(*obj))) {
                cls = dyn;
                ptr = dynamic_cast<void*>(obj);
            }
    }
    if (!cls) cls = &stateData.require(typeid(U));
    pushBox(L, cls, ptr, std::move(owner), std::move(life));
}

// The object of class T at idx: nullptr for nil (or a destroyed engine object) when allowed.
template <class T>
T* objectAt(lua_State* L, int idx, const CallContext& ctx, bool nilAllowed) {
    const ClassInfo& cls = classOf<T>(L);
    if (Box* b = toBox(L, idx, *cls.boxes)) {
        if (void* p = b->as(&cls)) return static_cast<T*>(p);
        if (b->dead() && nilAllowed && b->cls->derivesFrom(&cls)) return nullptr;
    } else if (lua_isnil(L, idx) && nilAllowed) {
        return nullptr;
    }
    ctx.fail(L, idx, cls.fullName);
}

// The box at idx when it holds a live T, for shared ownership or weak handles.
template <class T>
Box* boxAt(lua_State* L, int idx, const CallContext& ctx, T*& out) {
    out = objectAt<T>(L, idx, ctx, true);
    return out ? static_cast<Box*>(lua_touserdata(L, idx)) : nullptr;
}

namespace detail {

// The integer rule of the bound functions: the range's ends are powers of two, which doubles
// hold exactly (max + 1 rounds to one); NaN fails every test. The cast truncates toward zero.
// False when d has no value in I.
template <class I>
bool integerFrom(double d, I& out) {
    constexpr double hi = double(std::numeric_limits<I>::max()) + 1.0;
    if constexpr (std::numeric_limits<I>::digits < 53) {
        constexpr double lo = std::is_signed_v<I> ? -hi - 1.0 : -1.0;
        if (!(d > lo && d < hi)) return false;
        out = I(d);
    } else {
        const double t = std::trunc(d);
        constexpr double lo = std::is_signed_v<I> ? -hi : 0.0;
        if (!(t >= lo && t < hi)) return false;
        out = I(t);
    }
    return true;
}

// The float rule of every road: out of a float's range is infinity, not undefined behaviour.
template <class F>
F floatFrom(double d) {
    if constexpr (sizeof(F) < sizeof(double)) {
        if (d > double(std::numeric_limits<F>::max())) return std::numeric_limits<F>::infinity();
        if (d < -double(std::numeric_limits<F>::max())) return -std::numeric_limits<F>::infinity();
    }
    return F(d);
}

template <class I>
I toInteger(lua_State* L, int idx, const CallContext& ctx) {
    if (lua_type(L, idx) != LUA_TNUMBER) ctx.fail(L, idx, "number");
    I v{};
    if (!integerFrom<I>(lua_tonumber(L, idx), v))
        ctx.failText(idx, "number out of range for an integer");
    return v;
}

inline bool isIntegral(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TNUMBER) return false;
    double d = lua_tonumber(L, idx);
    return std::trunc(d) == d;
}

}  // namespace detail

// ---- parameters -------------------------------------------------------------------------

// The primary template is a bound class taken by value (a copy of the object).
template <class T>
struct Arg {
    static_assert(std::is_class_v<T>, "no conversion for this parameter type");
    static_assert(!kWeak<T>, "engine objects are passed by pointer or reference, not by value");
    using Stored = T;
    static bool is(lua_State* L, int idx) {
        const ClassInfo& cls = classOf<T>(L);
        Box* b = toBox(L, idx, *cls.boxes);
        return b && b->as(&cls);
    }
    static T get(lua_State* L, int idx, const CallContext& ctx) {
        return *objectAt<T>(L, idx, ctx, false);
    }
    static T& pass(T& s) { return s; }
};

template <>
struct Arg<bool> {
    using Special = void;
    using Stored = bool;
    static bool is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TBOOLEAN; }
    static bool get(lua_State* L, int idx, const CallContext& ctx) {
        if (!is(L, idx)) ctx.fail(L, idx, "boolean");
        return lua_toboolean(L, idx) != 0;
    }
    static bool pass(bool s) { return s; }
};

template <class I>
requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) struct Arg<I> {
    using Special = void;
    using Stored = I;
    // An integer parameter fits only a whole number, so (int, int) and (float, float)
    // overloads tell 3 from 3.5.
    static bool is(lua_State* L, int idx) { return detail::isIntegral(L, idx); }
    static I get(lua_State* L, int idx, const CallContext& ctx) {
        return detail::toInteger<I>(L, idx, ctx);
    }
    static I pass(I s) { return s; }
};

template <class E>
requires std::is_enum_v<E>
struct Arg<E> {
    using Special = void;
    using Stored = E;
    static bool is(lua_State* L, int idx) { return detail::isIntegral(L, idx); }
    static E get(lua_State* L, int idx, const CallContext& ctx) {
        const auto e = E(detail::toInteger<std::underlying_type_t<E>>(L, idx, ctx));
        // An enumeration with a table of names takes only the values it names.
        if constexpr (NamedEnum<E>) {
            constexpr auto table = namesOf<E>();
            if (!table.nameOf(e)) {
                std::string names;
                for (const auto& n : table.names)
                    names += (names.empty() ? "" : ", ") +
                             std::to_string(static_cast<long long>(n.value)) + " " +
                             std::string(n.name);
                ctx.failText(idx, "not a " + std::string(table.type) + ": one of " + names);
            }
        }
        return e;
    }
    static E pass(E s) { return s; }
};

template <class F>
requires std::is_floating_point_v<F>
struct Arg<F> {
    using Special = void;
    using Stored = F;
    static bool is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER; }
    static F get(lua_State* L, int idx, const CallContext& ctx) {
        if (!is(L, idx)) ctx.fail(L, idx, "number");
        return detail::floatFrom<F>(lua_tonumber(L, idx));
    }
    static F pass(F s) { return s; }
};

template <>
struct Arg<std::string_view> {
    using Special = void;
    using Stored = std::string_view;
    static bool is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
    static std::string_view get(lua_State* L, int idx, const CallContext& ctx) {
        int t = lua_type(L, idx);
        if (t != LUA_TSTRING && t != LUA_TNUMBER) ctx.fail(L, idx, "string");
        std::size_t len = 0;
        const char* s = lua_tolstring(L, idx, &len);
        return {s, len};
    }
    static std::string_view pass(std::string_view s) { return s; }
};

template <>
struct Arg<std::string> {
    using Special = void;
    using Stored = std::string;
    static bool is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
    static std::string get(lua_State* L, int idx, const CallContext& ctx) {
        return std::string(Arg<std::string_view>::get(L, idx, ctx));
    }
    static std::string& pass(std::string& s) { return s; }
};

template <>
struct Arg<const char*> {
    using Special = void;
    using Stored = const char*;
    static bool is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
    static const char* get(lua_State* L, int idx, const CallContext& ctx) {
        return Arg<std::string_view>::get(L, idx, ctx).data();
    }
    static const char* pass(const char* s) { return s; }
};

template <>
struct Arg<ScriptFunction> {
    using Special = void;
    using Stored = ScriptFunction;
    static bool is(lua_State* L, int idx) { return lua_isnil(L, idx) || lua_isfunction(L, idx); }
    static Stored get(lua_State* L, int idx, const CallContext& ctx) {
        if (lua_isnil(L, idx)) return {};
        if (!lua_isfunction(L, idx)) ctx.fail(L, idx, "function");
        return ScriptFunction::fromStack(L, idx);
    }
    static Stored& pass(Stored& s) { return s; }
};

template <>
struct Arg<Value> {
    using Special = void;
    using Stored = Value;
    static bool is(lua_State*, int) { return true; }
    static Stored get(lua_State* L, int idx, const CallContext&) {
        return Value::fromStack(L, idx);
    }
    static Stored& pass(Stored& s) { return s; }
};

// A list of values: an array table (nil gives an empty list), elements 1..n in order.
template <>
struct Arg<std::vector<Value>> {
    using Special = void;
    using Stored = std::vector<Value>;
    static bool is(lua_State* L, int idx) { return lua_isnil(L, idx) || lua_istable(L, idx); }
    static Stored get(lua_State* L, int idx, const CallContext& ctx) {
        Stored out;
        if (lua_isnil(L, idx)) return out;
        if (!lua_istable(L, idx)) ctx.fail(L, idx, "table");
        int n = int(lua_objlen(L, idx));
        out.reserve(std::size_t(n));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, idx, i);
            out.push_back(Value::fromStack(L, -1));
            lua_pop(L, 1);
        }
        return out;
    }
    static Stored& pass(Stored& s) { return s; }
};

template <class T>
struct Arg<std::optional<T>> {
    using Special = void;
    using Stored = std::optional<T>;
    static bool is(lua_State* L, int idx) { return lua_isnil(L, idx) || Arg<T>::is(L, idx); }
    static Stored get(lua_State* L, int idx, const CallContext& ctx) {
        if (lua_isnil(L, idx)) return std::nullopt;
        return Stored(Arg<T>::get(L, idx, ctx));
    }
    static Stored& pass(Stored& s) { return s; }
};

template <class T>
struct Arg<std::shared_ptr<T>> {
    using Special = void;
    static_assert(!kWeak<T>, "engine objects are held by engine::Ref, not shared ownership");
    using Stored = std::shared_ptr<T>;
    static bool is(lua_State* L, int idx) {
        if (lua_isnil(L, idx)) return true;
        const ClassInfo& cls = classOf<T>(L);
        Box* b = toBox(L, idx, *cls.boxes);
        return b && b->as(&cls);
    }
    static Stored get(lua_State* L, int idx, const CallContext& ctx) {
        T* p = nullptr;
        Box* b = boxAt<T>(L, idx, ctx, p);
        if (!b) return {};
        cacheBox(L, idx, b);
        return Stored(b->owner, p);  // shares the Lua value's ownership
    }
    static Stored& pass(Stored& s) { return s; }
};

template <class T>
struct Arg<engine::Ref<T>> {
    using Special = void;
    using Stored = engine::Ref<T>;
    static bool is(lua_State* L, int idx);
    static Stored get(lua_State* L, int idx, const CallContext& ctx) {
        return Stored(objectAt<T>(L, idx, ctx, true));
    }
    static Stored& pass(Stored& s) { return s; }
};

// A listener: the script function wrapped so the shell calls it like any C++ callable.
template <class R, class... A>
struct Arg<std::function<R(A...)>> {
    using Special = void;
    using Stored = std::function<R(A...)>;
    static bool is(lua_State* L, int idx) { return Arg<ScriptFunction>::is(L, idx); }
    static Stored get(lua_State* L, int idx, const CallContext& ctx) {
        ScriptFunction fn = Arg<ScriptFunction>::get(L, idx, ctx);
        if (!fn.valid()) return {};
        // The listener's own copies of its arguments move on into their Lua values.
        return [fn](A... args) -> R { return fn.template invoke<R>(std::forward<A>(args)...); };
    }
    static Stored& pass(Stored& s) { return s; }
};

// ---- parameter types to their readers ---------------------------------------------------

template <class T>
concept Special = requires {
    typename Arg<T>::Special;
};

template <class T>
struct BoundPtr {
    using Stored = T*;
    static bool is(lua_State* L, int idx) {
        if (lua_isnil(L, idx)) return true;
        const ClassInfo& cls = classOf<T>(L);
        Box* b = toBox(L, idx, *cls.boxes);
        return b && (b->dead() || b->as(&cls));
    }
    static T* get(lua_State* L, int idx, const CallContext& ctx) {
        return objectAt<std::remove_cv_t<T>>(L, idx, ctx, true);
    }
    static T* pass(T* s) { return s; }
};

template <class T>
bool Arg<engine::Ref<T>>::is(lua_State* L, int idx) {
    return BoundPtr<T>::is(L, idx);
}

template <class T>
struct BoundRef {
    using Stored = T*;
    static bool is(lua_State* L, int idx) {
        const ClassInfo& cls = classOf<T>(L);
        Box* b = toBox(L, idx, *cls.boxes);
        return b && b->as(&cls);
    }
    static T* get(lua_State* L, int idx, const CallContext& ctx) {
        return objectAt<std::remove_cv_t<T>>(L, idx, ctx, false);
    }
    static T& pass(T* s) { return *s; }
};

template <class P>
struct ArgOfImpl {
    using type = Arg<std::remove_cv_t<P>>;
};
template <class P>
struct ArgOfImpl<P&> {
    using type =
        std::conditional_t<Special<std::remove_cv_t<P>>, Arg<std::remove_cv_t<P>>, BoundRef<P>>;
};
template <class P>
struct ArgOfImpl<P&&> {
    using type = Arg<std::remove_cv_t<P>>;
};
template <class P>
requires std::is_class_v<P>
struct ArgOfImpl<P*> {
    using type = BoundPtr<P>;
};
template <>
struct ArgOfImpl<const char*> {
    using type = Arg<const char*>;
};

template <class P>
using ArgOf = typename ArgOfImpl<P>::type;

// The value an omitted trailing argument takes.
template <class Stored, class D>
Stored makeDefault(const D& d) {
    if constexpr (std::is_same_v<D, None>)
        return Stored{};
    else
        return Stored(d);
}

// ---- results ----------------------------------------------------------------------------

template <class T>
struct Push {
    static_assert(std::is_class_v<T>, "no conversion for this result type");
    static_assert(!kWeak<T>, "engine objects are returned by pointer or reference");
    // A bound value type or plain object returned by value: the script gets its own copy.
    static int push(lua_State* L, const T& v) {
        auto copy = std::make_shared<T>(v);
        T* p = copy.get();
        pushObject(L, p, std::move(copy));
        return 1;
    }
};

template <>
struct Push<bool> {
    static int push(lua_State* L, bool b) {
        lua_pushboolean(L, b);
        return 1;
    }
};
template <class N>
requires(std::is_arithmetic_v<N> && !std::is_same_v<N, bool>) struct Push<N> {
    static int push(lua_State* L, N n) {
        lua_pushnumber(L, lua_Number(n));
        return 1;
    }
};
template <class E>
requires std::is_enum_v<E>
struct Push<E> {
    static int push(lua_State* L, E e) {
        lua_pushnumber(L, lua_Number(std::underlying_type_t<E>(e)));
        return 1;
    }
};
template <>
struct Push<std::string_view> {
    static int push(lua_State* L, std::string_view s) {
        lua_pushlstring(L, s.data(), s.size());
        return 1;
    }
};
template <>
struct Push<std::string> {
    static int push(lua_State* L, const std::string& s) {
        lua_pushlstring(L, s.data(), s.size());
        return 1;
    }
};
template <>
struct Push<const char*> {
    static int push(lua_State* L, const char* s) {
        if (s)
            lua_pushstring(L, s);
        else
            lua_pushnil(L);
        return 1;
    }
};
template <>
struct Push<None> {
    static int push(lua_State* L, None) {
        lua_pushnil(L);
        return 1;
    }
};
template <>
struct Push<std::nullptr_t> {
    static int push(lua_State* L, std::nullptr_t) {
        lua_pushnil(L);
        return 1;
    }
};
template <>
struct Push<ScriptFunction> {
    static int push(lua_State* L, const ScriptFunction& f) {
        f.push(L);
        return 1;
    }
};
template <>
struct Push<Value> {
    static int push(lua_State* L, const Value& v) {
        v.push(L);
        return 1;
    }
};
// A list of values goes out as an array table.
template <>
struct Push<std::vector<Value>> {
    static int push(lua_State* L, const std::vector<Value>& v) {
        lua_createtable(L, int(v.size()), 0);
        for (std::size_t i = 0; i < v.size(); ++i) {
            v[i].push(L);
            lua_rawseti(L, -2, int(i + 1));
        }
        return 1;
    }
};
template <class T>
struct Push<std::optional<T>> {
    static int push(lua_State* L, const std::optional<T>& v) {
        if (!v) {
            lua_pushnil(L);
            return 1;
        }
        return Push<T>::push(L, *v);
    }
};
// Whichever alternative the value holds.
template <class... T>
struct Push<std::variant<T...>> {
    static int push(lua_State* L, const std::variant<T...>& v) {
        return std::visit(
            [L](const auto& x) { return Push<std::decay_t<decltype(x)>>::push(L, x); }, v);
    }
};
template <class... T>
struct Push<std::tuple<T...>> {
    static int push(lua_State* L, const std::tuple<T...>& t) {
        return std::apply([L](const T&... v) { return (0 + ... + Push<T>::push(L, v)); }, t);
    }
};
template <class T>
struct Push<T*> {
    static_assert(kWeak<T>,
                  "a plain object goes to scripts by std::shared_ptr (or by value), so that "
                  "its lifetime is known");
    static int push(lua_State* L, T* p) {
        pushObject(L, p);
        return 1;
    }
};
template <class T>
struct Push<std::shared_ptr<T>> {
    static_assert(!kWeak<T>, "engine objects are returned by pointer or reference");
    static int push(lua_State* L, const std::shared_ptr<T>& p) {
        pushObject(L, p.get(), std::shared_ptr<void>(p, const_cast<std::remove_cv_t<T>*>(p.get())));
        return 1;
    }
    // A returned temporary: the Lua value may become its only owner.
    static int push(lua_State* L, std::shared_ptr<T>&& p) {
        T* raw = p.get();
        pushObject(L, raw,
                   std::shared_ptr<void>(std::move(p), const_cast<std::remove_cv_t<T>*>(raw)));
        return 1;
    }
};
template <class T>
struct Push<engine::Ref<T>> {
    static int push(lua_State* L, const engine::Ref<T>& r) {
        pushObject(L, r.get());
        return 1;
    }
};

// Pushes a function's result of declared type R: a reference to an engine object goes as that
// object, a reference to anything else as a copy.
template <class R, class V>
int pushResult(lua_State* L, V&& v) {
    using D = std::remove_cvref_t<R>;
    if constexpr (std::is_lvalue_reference_v<R> && std::is_class_v<D> && kWeak<D>)
        return Push<D*>::push(L, &v);
    else
        return Push<D>::push(L, std::forward<V>(v));
}

// ---- script functions called from C++ ---------------------------------------------------

namespace detail {
// An argument of a call into a script: engine objects go by reference, other values as they
// came (a temporary moves into its Lua value).
template <class A>
void pushArgument(lua_State* L, A&& a) {
    using D = std::remove_cvref_t<A>;
    if constexpr (std::is_class_v<D> && kWeak<D>)
        pushResult<const D&>(L, a);
    else if constexpr (std::is_lvalue_reference_v<A>)
        pushResult<const D&>(L, a);
    else
        pushResult<D>(L, std::move(a));
}
}  // namespace detail

// Arguments whose push cannot throw: nothing to undo on the way.
template <class A>
inline constexpr bool kPushCannotThrow =
    std::is_arithmetic_v<std::remove_cvref_t<A>> || std::is_enum_v<std::remove_cvref_t<A>>;

// Arguments that go into the script as numbers (lua_pushnumber's).
template <class A>
inline constexpr bool kPushesNumber =
    kPushCannotThrow<A> && !std::is_same_v<std::remove_cvref_t<A>, bool>;

namespace detail {
template <class A>
lua_Number numberOf(A a) {
    if constexpr (std::is_enum_v<A>)
        return lua_Number(std::underlying_type_t<A>(a));
    else
        return lua_Number(a);
}
}  // namespace detail

template <class R, class... A>
R ScriptFunction::invoke(A&&... args) const {
    constexpr int nargs = int(sizeof...(A));
    const Call c = prepare(nargs);
    lua_State* L = c.L;
    if constexpr ((... && kPushesNumber<A>)) {
        // Into the room prepare made: no push can run the collector here.
        if (stack::inPlace()) [[likely]]
            (stack::pushNumber(L, detail::numberOf(std::remove_cvref_t<A>(args))), ...);
        else
            (detail::pushArgument<A>(L, std::forward<A>(args)), ...);
    } else if constexpr ((... && kPushCannotThrow<A>)) {
        (detail::pushArgument<A>(L, std::forward<A>(args)), ...);
    } else {
        const int base = lua_gettop(L) - 1 - c.ownHandler;
        try {
            (detail::pushArgument<A>(L, std::forward<A>(args)), ...);
        } catch (...) {
            lua_settop(L, base);
            throw;
        }
    }
    constexpr int nresults = std::is_void_v<R> ? 0 : 1;
    run(c, nargs, nresults);
    if constexpr (!std::is_void_v<R>) {
        struct Pop {
            lua_State* L;
            int n;
            ~Pop() { lua_pop(L, n); }  // the result and the call's own handler
        } pop{L, 1 + c.ownHandler};
        static const CallContext ctx{"result", "script function result"};
        using D = std::remove_cvref_t<R>;
        auto stored = ArgOf<R>::get(L, -1, ctx);
        return D(ArgOf<R>::pass(stored));
    } else if (c.ownHandler) {
        lua_pop(L, 1);
    }
}

// ---- values holding bound objects -------------------------------------------------------

template <class T>
void pushObjectRef(lua_State* L, const ObjectRef& o) {
    if (!o.alive()) {
        lua_pushnil(L);
        return;
    }
    pushObject(L, static_cast<T*>(o.ptr), o.owner);
}

template <class T>
Value Value::object(T* p) {
    static_assert(kWeak<T>, "plain objects go into a Value by std::shared_ptr");
    ObjectRef o;
    o.type = &typeid(std::remove_cv_t<T>);
    o.ptr = const_cast<std::remove_cv_t<T>*>(p);
    if (p) o.life = p->liveness();
    o.pushFn = &pushObjectRef<std::remove_cv_t<T>>;
    return Value(std::move(o));
}

template <class T>
Value Value::object(std::shared_ptr<T> p) {
    static_assert(!kWeak<T>, "engine objects go into a Value by pointer");
    ObjectRef o;
    o.type = &typeid(std::remove_cv_t<T>);
    o.ptr = const_cast<std::remove_cv_t<T>*>(p.get());
    o.owner = std::shared_ptr<void>(p, o.ptr);
    o.pushFn = &pushObjectRef<std::remove_cv_t<T>>;
    return Value(std::move(o));
}

template <class T>
T* Value::as() const {
    const ObjectRef* o = objectRef();
    if (!o || !o->alive()) return nullptr;
    return static_cast<T*>(castRef(*o, typeid(std::remove_cv_t<T>)));
}

}  // namespace engine::lua

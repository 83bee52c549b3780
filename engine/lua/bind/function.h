#pragma once
// Bound functions: the overloads of one script-visible name, chosen by argument count and then
// by argument types, each calling one C++ function, member function or callable; and the
// accessors behind properties. Every check and every error text of a call is here, once.
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/declare.h"
#include "engine/lua/bind/convert_bytes.h"
#include "engine/lua/bind/describe.h"

namespace engine::lua {

// ---- what a callable looks like -------------------------------------------------------------

template <class... A>
struct Types {
    static constexpr int size = int(sizeof...(A));
};

template <class L>
struct DropFirst;
template <class A0, class... A>
struct DropFirst<Types<A0, A...>> {
    using type = Types<A...>;
    using first = A0;
};

// The parameters a script passes: a free instance function's first one is the receiver.
template <class P, bool DropReceiver>
struct ScriptParams {
    using type = P;
};
template <class A0, class... A>
struct ScriptParams<Types<A0, A...>, true> {
    using type = Types<A...>;
};

template <class F, class = void>
struct Callable;

template <class R, class... A>
struct Callable<R (*)(A...)> {
    using Ret = R;
    using Params = Types<A...>;
    using Class = void;
    static constexpr bool kMember = false;
};
template <class R, class... A>
struct Callable<R (*)(A...) noexcept> : Callable<R (*)(A...)> {};

template <class R, class C, class... A>
struct Callable<R (C::*)(A...)> {
    using Ret = R;
    using Params = Types<A...>;
    using Class = C;
    static constexpr bool kMember = true;
};
template <class R, class C, class... A>
struct Callable<R (C::*)(A...) const> : Callable<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct Callable<R (C::*)(A...) noexcept> : Callable<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct Callable<R (C::*)(A...) const noexcept> : Callable<R (C::*)(A...)> {};

// A lambda or other function object: its call operator's parameters.
template <class F>
struct Callable<F, std::void_t<decltype(&F::operator())>> {
    using Op = Callable<decltype(&F::operator())>;
    using Ret = typename Op::Ret;
    using Params = typename Op::Params;
    using Class = void;
    static constexpr bool kMember = false;
};

// Default values of trailing parameters: .method("loadBytes", &ByteArray::loadBytes, defaults(0))
template <class... D>
struct Defaults {
    std::tuple<D...> values;
    static constexpr int size = int(sizeof...(D));
};
template <class... D>
Defaults<std::decay_t<D>...> defaults(D&&... d) {
    return {std::tuple<std::decay_t<D>...>(std::forward<D>(d)...)};
}

// ---- overloads ------------------------------------------------------------------------------

class OverloadSet;

class Overload {
  public:
    virtual ~Overload() = default;
    int minArgs = 0;  // Lua arguments accepted, the receiver included
    int maxArgs = 0;
    // The name this overload is bound under (its context and error texts); set when added.
    const OverloadSet* set = nullptr;
    // Calls this overload alone, with the overload as upvalue 1: a name that has only one
    // overload is bound to it directly, without choosing (nullptr: choose through the set).
    lua_CFunction alone = nullptr;
    // Whether the n arguments on the stack fit this overload's types.
    virtual bool matches(lua_State* L, int n) const = 0;
    // Converts, calls, pushes the results; throws the binding's errors and the callee's.
    virtual int call(lua_State* L, int n, const CallContext& ctx) const = 0;

    // The script arguments after the receiver, the result and the registration's help
    // (describe.h).
    std::vector<ParamDesc> params;
    TypeDesc result;
    std::string help;

    // Names the parameters and keeps the line of help; a list of names that does not fit the
    // parameters is a fault of the registration (std::logic_error naming the function).
    void describeWith(const Help& h, std::string_view fullName);
};

enum class FunctionKind { Method, Static, Ctor, Meta };

class OverloadSet {
  public:
    OverloadSet(std::string name, std::string fullName, FunctionKind kind)
        : name_(std::move(name)), fullName_(std::move(fullName)), kind_(kind) {}
    OverloadSet(const OverloadSet&) = delete;
    OverloadSet& operator=(const OverloadSet&) = delete;

    FunctionKind kind() const { return kind_; }
    const std::string& name() const { return name_; }
    const std::string& fullName() const { return fullName_; }
    const CallContext& context() const { return ctx_; }
    // A set that gains a second overload must be pushed again (pushEntry) where it is bound.
    void add(std::unique_ptr<Overload> o) {
        o->set = this;
        overloads_.push_back(std::move(o));
        single_ = overloads_.size() == 1 ? overloads_.front().get() : nullptr;
    }

    int call(lua_State* L) const;
    // The lua_CFunction of a name with several overloads; upvalue 1 is the OverloadSet.
    static int thunk(lua_State* L);
    // Pushes what scripts call for this name: the single overload's own function when there is
    // one, else thunk.
    void pushEntry(lua_State* L) const;

    // The argument count fits no overload.
    [[noreturn]] void invalid() const;

    const std::vector<std::unique_ptr<Overload>>& overloads() const { return overloads_; }

  private:
    std::string name_;
    std::string fullName_;
    FunctionKind kind_;
    std::vector<std::unique_ptr<Overload>> overloads_;
    const Overload* single_ = nullptr;  // the common case, checked first
    CallContext ctx_{name_, fullName_};
};

// The receiver of an instance member: a live T at index 1. The exact class is the fast path.
template <class T>
[[gnu::noinline]] T* receiverSlow(lua_State* L, const ClassInfo* cls, const CallContext& ctx,
                                  Box* b) {
    if (b) {
        if (void* p = b->as(cls)) return static_cast<T*>(p);
        if (b->dead()) throw BindingError(errors::nilReceiver(ctx.name));
    } else if (lua_isnil(L, 1) || lua_isnone(L, 1)) {
        throw BindingError(errors::nilReceiver(ctx.name));
    } else if (void* p = ffiInstanceAt(L, 1, *cls)) {
        return static_cast<T*>(p);
    }
    ctx.fail(L, 1, cls->fullName);
}

template <class T>
inline T* receiverAt(lua_State* L, const ClassInfo* cls, const CallContext& ctx) {
    Box* b = toBox(L, 1, *cls->boxes);
    if (b && b->cls == cls && !b->dead()) [[likely]]
        return static_cast<T*>(b->ptr);
    return receiverSlow<T>(L, cls, ctx, b);
}

template <class T>
bool receiverFits(lua_State* L, const ClassInfo* cls) {
    Box* b = toBox(L, 1, *cls->boxes);
    return b ? b->as(cls) != nullptr : ffiInstanceAt(L, 1, *cls) != nullptr;
}

// One C++ callable behind a script name. `Instance`: the first script argument is the receiver
// (the object a member function runs on, or the first parameter of a free function).
template <class T, class F, bool Instance, class Defs>
class BoundFunction final : public Overload {
    using C = Callable<F>;
    static constexpr bool kFreeReceiver = Instance && !C::kMember;
    using Params = typename ScriptParams<typename C::Params, kFreeReceiver>::type;
    static constexpr int kReceiver = Instance ? 1 : 0;
    static constexpr int kCount = Params::size;
    static constexpr int kFirstDefault = kCount - Defs::size;
    static_assert(Defs::size <= kCount, "more defaults than parameters");

  public:
    BoundFunction(F f, Defs d, const ClassInfo* cls, bool anyExtra = false)
        : f_(std::move(f)), defaults_(std::move(d)), cls_(cls) {
        minArgs = kReceiver + kFirstDefault;
        maxArgs = anyExtra ? INT_MAX : kReceiver + kCount;
        alone = &callAlone;
        describeParams(Params{}, std::make_index_sequence<kCount>{});
        result = describe::typeOf<typename C::Ret>();
    }

    // The whole call of a name bound to this overload alone: the count check of
    // OverloadSet::call, then run, with no choosing and no virtual call.
    static int callAlone(lua_State* L) {
        const auto* self =
            static_cast<const BoundFunction*>(lua_touserdata(L, lua_upvalueindex(1)));
        return guarded(L, [L, self] {
            const int n = lua_gettop(L);
            if (n < self->minArgs || n > self->maxArgs) [[unlikely]]
                self->set->invalid();
            return self->run(L, n, self->set->context(), Params{},
                             std::make_index_sequence<kCount>{});
        });
    }

    bool matches(lua_State* L, int n) const override {
        if constexpr (Instance)
            if (!receiverFits<T>(L, cls_)) return false;
        return fits(L, n, Params{}, std::make_index_sequence<kCount>{});
    }

    int call(lua_State* L, int n, const CallContext& ctx) const override {
        return run(L, n, ctx, Params{}, std::make_index_sequence<kCount>{});
    }

  private:
    template <class... P, std::size_t... I>
    void describeParams(Types<P...>, std::index_sequence<I...>) {
        (params.push_back({describe::typeOf<P>(), defaultText<I>(), {}, std::nullopt}), ...);
    }
    template <std::size_t I>
    std::optional<std::string> defaultText() const {
        if constexpr (int(I) >= kFirstDefault)
            return describe::literal(std::get<I - std::size_t(kFirstDefault)>(defaults_.values));
        else
            return std::nullopt;
    }

    template <class... P, std::size_t... I>
    bool fits([[maybe_unused]] lua_State* L, [[maybe_unused]] int n, Types<P...>,
              std::index_sequence<I...>) const {
        return (... && (int(I) + kReceiver + 1 > n || ArgOf<P>::is(L, int(I) + kReceiver + 1)));
    }

    template <std::size_t I, class P>
    typename ArgOf<P>::Stored fetch(lua_State* L, int n, const CallContext& ctx) const {
        const int idx = int(I) + kReceiver + 1;
        if constexpr (int(I) >= kFirstDefault) {
            if (idx > n)
                return makeDefault<typename ArgOf<P>::Stored>(
                    std::get<I - std::size_t(kFirstDefault)>(defaults_.values));
        }
        return ArgOf<P>::get(L, idx, ctx);
    }

    template <class... P, std::size_t... I>
    int run(lua_State* L, [[maybe_unused]] int n, const CallContext& ctx, Types<P...>,
            std::index_sequence<I...>) const {
        std::conditional_t<Instance, T*, std::nullptr_t> self{};
        if constexpr (Instance) self = receiverAt<T>(L, cls_, ctx);
        // Braced initialisation reads the arguments left to right, so the first bad one is
        // the one reported.
        std::tuple<typename ArgOf<P>::Stored...> args{fetch<I, P>(L, n, ctx)...};
        auto invoke = [&]() -> decltype(auto) {
            if constexpr (C::kMember)
                return std::invoke(f_, static_cast<typename C::Class*>(self),
                                   ArgOf<P>::pass(std::get<I>(args))...);
            else if constexpr (kFreeReceiver) {
                using R0 = typename DropFirst<typename C::Params>::first;
                if constexpr (std::is_pointer_v<R0>)
                    return std::invoke(f_, self, ArgOf<P>::pass(std::get<I>(args))...);
                else
                    return std::invoke(f_, *self, ArgOf<P>::pass(std::get<I>(args))...);
            } else
                return std::invoke(f_, ArgOf<P>::pass(std::get<I>(args))...);
        };
        using R = typename C::Ret;
        if constexpr (std::is_void_v<R>) {
            invoke();
            return 0;
        } else {
            return pushResult<R>(L, invoke());
        }
    }

    F f_;
    Defs defaults_;
    const ClassInfo* cls_;
};

// ---- properties -----------------------------------------------------------------------------

class Accessor {
  public:
    Accessor(std::string n, std::string f) : name(std::move(n)), fullName(std::move(f)) {}
    virtual ~Accessor() = default;
    // Instance accessors find the receiver at 1 (and the new value at 2); static ones take
    // nothing (or the value at 1).
    virtual int get(lua_State* L) const = 0;
    virtual void set(lua_State* L) const = 0;

    static int getThunk(lua_State* L);
    static int setThunk(lua_State* L);

    std::string name;
    std::string fullName;
    // What a reference tool reads: the value's type, a line of help, and where and what the
    // accessor is.
    TypeDesc type;
    std::string help;
    bool instance = true;
    bool getter = true;
    // The accessor's own lua_CFunction (upvalue 1: the accessor), which calls get or set without
    // a virtual call; nullptr: getThunk or setThunk.
    lua_CFunction entry = nullptr;

  protected:
    CallContext context() const { return {name, fullName}; }
    template <class A>
    static int getDirect(lua_State* L) {
        const auto* a = static_cast<const A*>(lua_touserdata(L, lua_upvalueindex(1)));
        return guarded(L, [L, a] { return a->A::get(L); });
    }
    template <class A>
    static int setDirect(lua_State* L) {
        const auto* a = static_cast<const A*>(lua_touserdata(L, lua_upvalueindex(1)));
        return guarded(L, [L, a] {
            a->A::set(L);
            return 0;
        });
    }
};

namespace detail {

template <class S>
struct MemberValue {
    using type = typename engine::detail::MemberOf<S>::Value;
};

template <class Ps>
struct Last;
template <class... A>
struct Last<Types<A...>> {
    using type = std::tuple_element_t<sizeof...(A) - 1, std::tuple<A...>>;
};

}  // namespace detail

// Getter: a member function, a data member, or a callable taking the object.
template <class T, class G>
class InstanceGetter final : public Accessor {
  public:
    InstanceGetter(std::string n, std::string f, G g, const ClassInfo* cls)
        : Accessor(std::move(n), std::move(f)), g_(std::move(g)), cls_(cls) {
        entry = &getDirect<InstanceGetter>;
        if constexpr (std::is_member_pointer_v<G>)
            type = describe::typeOf<decltype(std::invoke(g_, std::declval<T*>()))>();
        else
            type = describe::typeOf<decltype(std::invoke(g_, std::declval<T&>()))>();
    }
    int get(lua_State* L) const override {
        auto ctx = context();
        T* self = receiverAt<T>(L, cls_, ctx);
        if constexpr (std::is_member_pointer_v<G>) {
            using R = decltype(std::invoke(g_, self));
            return pushResult<R>(L, std::invoke(g_, self));
        } else {
            using R = decltype(std::invoke(g_, *self));
            return pushResult<R>(L, std::invoke(g_, *self));
        }
    }
    void set(lua_State*) const override {}

  private:
    G g_;
    const ClassInfo* cls_;
};

template <class T, class S>
class InstanceSetter final : public Accessor {
    static auto valueType() {
        if constexpr (std::is_member_object_pointer_v<S>)
            return std::type_identity<typename detail::MemberValue<S>::type>{};
        else
            return std::type_identity<typename detail::Last<typename Callable<S>::Params>::type>{};
    }
    using V = typename decltype(valueType())::type;

  public:
    InstanceSetter(std::string n, std::string f, S s, const ClassInfo* cls)
        : Accessor(std::move(n), std::move(f)), s_(std::move(s)), cls_(cls) {
        entry = &setDirect<InstanceSetter>;
        type = describe::typeOf<V>();
    }
    int get(lua_State*) const override { return 0; }
    void set(lua_State* L) const override {
        auto ctx = context();
        T* self = receiverAt<T>(L, cls_, ctx);
        auto v = ArgOf<V>::get(L, 2, ctx);
        if constexpr (std::is_member_object_pointer_v<S>)
            self->*s_ = ArgOf<V>::pass(v);
        else if constexpr (std::is_member_function_pointer_v<S>)
            std::invoke(s_, self, ArgOf<V>::pass(v));
        else
            std::invoke(s_, *self, ArgOf<V>::pass(v));
    }

  private:
    S s_;
    const ClassInfo* cls_;
};

// Static getter: a callable with no parameters, or a pointer to a variable.
template <class G>
class StaticGetter final : public Accessor {
  public:
    StaticGetter(std::string n, std::string f, G g) : Accessor(std::move(n), std::move(f)), g_(g) {
        entry = &getDirect<StaticGetter>;
        if constexpr (std::is_pointer_v<G> && !std::is_function_v<std::remove_pointer_t<G>>)
            type = describe::typeOf<std::remove_pointer_t<G>>();
        else
            type = describe::typeOf<decltype(std::invoke(g_))>();
    }
    int get(lua_State* L) const override {
        if constexpr (std::is_pointer_v<G> && !std::is_function_v<std::remove_pointer_t<G>>) {
            return pushResult<decltype(*g_)>(L, *g_);
        } else {
            using R = decltype(std::invoke(g_));
            return pushResult<R>(L, std::invoke(g_));
        }
    }
    void set(lua_State*) const override {}

  private:
    G g_;
};

template <class S>
class StaticSetter final : public Accessor {
    static auto valueType() {
        if constexpr (std::is_pointer_v<S> && !std::is_function_v<std::remove_pointer_t<S>>)
            return std::type_identity<std::remove_pointer_t<S>>{};
        else
            return std::type_identity<typename detail::Last<typename Callable<S>::Params>::type>{};
    }
    using V = typename decltype(valueType())::type;

  public:
    StaticSetter(std::string n, std::string f, S s) : Accessor(std::move(n), std::move(f)), s_(s) {
        entry = &setDirect<StaticSetter>;
        type = describe::typeOf<V>();
    }
    int get(lua_State*) const override { return 0; }
    void set(lua_State* L) const override {
        auto ctx = context();
        auto v = ArgOf<V>::get(L, 1, ctx);
        if constexpr (std::is_pointer_v<S> && !std::is_function_v<std::remove_pointer_t<S>>)
            *s_ = ArgOf<V>::pass(v);
        else
            std::invoke(s_, ArgOf<V>::pass(v));
    }

  private:
    S s_;
};

}  // namespace engine::lua

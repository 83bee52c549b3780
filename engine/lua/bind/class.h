#pragma once
// The class builder: one short registration table per class.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "engine/core/declare.h"
#include "engine/lua/bind/function.h"
#include "engine/lua/bind/module.h"

namespace engine::lua {

// The Lua-table side of a class, shared by every Class<T>.
class ClassBuilder {
  protected:
    ClassBuilder(lua_State* L, std::string_view fullName, const std::type_info& type,
                 Lifetime lifetime);

    void setBase(const std::type_info& base, void* (*toBase)(void*));
    // Adds an overload under name and binds the name (again) where scripts find it.
    OverloadSet& addOverload(const std::string& name, FunctionKind kind,
                             std::unique_ptr<Overload> o);
    Accessor& addAccessor(std::unique_ptr<Accessor> a, bool instance, bool getter);
    // Sets the value on top of the stack as a field of the class table (and pops it).
    void setClassField(const std::string& name);
    // The same for a constant: read through the class table, assigning it raises the
    // read-only error.
    void setConstant(const std::string& name);
    void setIndexer(OverloadSet& get, OverloadSet* set);
    void place(const OverloadSet& set);
    std::string qualified(const std::string& member) const {
        return info_->fullName + "." + member;
    }

    lua_State* L_;
    ClassInfo* info_;
};

// Registers (or reopens, to add members) the class T under a dot path:
//
//   Class<ByteArray>(L, "Korvane.socket.ByteArray")
//       .ctor<>()
//       .method("writeInt", &ByteArray::writeInt)
//       .method("loadBytes", &ByteArray::loadBytes, defaults(0))
//       .property("position", &ByteArray::position, &ByteArray::setPosition);
//
// Members: method (member function, or a callable whose first parameter is the object; called
// with the colon form), staticMethod (reached through the class table), several of either under
// one name are overloads; properties (a table of declared properties, core/declare.h: how a
// component's are bound), property
// (getter, getter + setter) and writeOnly; staticProperty and staticWriteOnly (a callable, or a
// pointer to a variable); constant; meta (a metamethod such as "__add" or "__len"); indexer
// (integer keys); tostring; ctor (New for plain classes). Functions end with their help.
template <class T>
class Class : private ClassBuilder {
  public:
    Class(lua_State* L, std::string_view fullName)
        : ClassBuilder(L, fullName, typeid(T), kWeak<T> ? Lifetime::Weak : Lifetime::Owned) {}

    // A base class, registered before: its members are seen through this class too.
    template <class B>
    Class& base() {
        static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "not a base class");
        static_assert(kWeak<B> == kWeak<T>, "a base class has the same lifetime kind");
        setBase(typeid(B), [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); });
        return *this;
    }

    // Every function below may end with its help (describe.h): help("One line.", {"name", ...}),
    // after its defaults when it has some.

    // "New" for a plain class: constructs T from these parameter types.
    template <class... A, class... D>
    Class& ctor(Defaults<D...> d = {}, const Help& h = {}) {
        static_assert(!kWeak<T>, "engine objects are not created by New");
        auto make = [](A... a) { return std::make_shared<T>(std::move(a)...); };
        return creator(make, std::move(d), h);
    }
    template <class... A>
    Class& ctor(const Help& h) {
        return ctor<A...>(Defaults<>{}, h);
    }
    // "New" through a factory returning std::shared_ptr<T> (or an engine object pointer).
    template <class F, class... D>
    Class& creator(F f, Defaults<D...> d = {}, const Help& h = {}) {
        add("New", FunctionKind::Ctor,
            std::make_unique<BoundFunction<T, F, false, Defaults<D...>>>(std::move(f), std::move(d),
                                                                         info_),
            h);
        return *this;
    }
    template <class F>
    Class& creator(F f, const Help& h) {
        return creator(std::move(f), Defaults<>{}, h);
    }

    template <class F, class... D>
    Class& method(const std::string& name, F f, Defaults<D...> d = {}, const Help& h = {}) {
        checkReceiver<F>();
        add(name, FunctionKind::Method,
            std::make_unique<BoundFunction<T, F, true, Defaults<D...>>>(std::move(f), std::move(d),
                                                                        info_),
            h);
        return *this;
    }
    template <class F>
    Class& method(const std::string& name, F f, const Help& h) {
        return method(name, std::move(f), Defaults<>{}, h);
    }

#include "engine/core/declare.h"
    template <class F, class... D>
    Class& staticMethod(const std::string& name, F f, Defaults<D...> d = {}, const Help& h = {}) {
        static_assert(!Callable<F>::kMember, "a static member is not a member function");
        add(name, FunctionKind::Static,
            std::make_unique<BoundFunction<T, F, false, Defaults<D...>>>(std::move(f), std::move(d),
                                                                         info_),
            h);
        return *this;
    }
    template <class F>
    Class& staticMethod(const std::string& name, F f, const Help& h) {
        return staticMethod(name, std::move(f), Defaults<>{}, h);
    }

    // A getter alone is read-only, except a data member, which is read-write unless const.
    template <class G>
    Class& property(const std::string& name, G getter) {
        getterOf(name, getter);
        if constexpr (std::is_member_object_pointer_v<G>) {
            using V = typename detail::MemberValue<G>::type;
            if constexpr (!std::is_const_v<V>) setterOf(name, getter);
        }
        return *this;
    }
    template <class G, class S>
    Class& property(const std::string& name, G getter, S setter) {
        getterOf(name, getter);
        setterOf(name, setter);
        return *this;
    }
    // The declared properties of T or of a base of it (core/declare.h), each read and written
    // the way its declaration says, with its line of help.
    template <class B, class... P>
    Class& properties(const Properties<B, P...>& declared) {
        static_assert(std::is_base_of_v<B, T>, "declarations of another class");
        declared.forEach([this](const auto& p) {
            using D = std::remove_cvref_t<decltype(p)>;
            const std::string name(p.name);
            if constexpr (D::kGet) getterOf(name, p.get).help = p.help;
            if constexpr (D::kSet) setterOf(name, p.set).help = p.help;
        });
        return *this;
    }

    // Assigning works; reading gives nil.
    template <class S>
    Class& writeOnly(const std::string& name, S setter) {
        setterOf(name, setter);
        return *this;
    }

    // A callable with no parameters (read-only) or a pointer to a variable (read-write); each
    // may end with its line of help.
    template <class G>
    Class& staticProperty(const std::string& name, G getter, std::string_view help = {}) {
        staticGetterOf(name, getter).help = help;
        if constexpr (std::is_pointer_v<G> && !std::is_function_v<std::remove_pointer_t<G>>)
            if constexpr (!std::is_const_v<std::remove_pointer_t<G>>)
                staticSetterOf(name, getter).help = help;
        return *this;
    }
    template <class G, class S>
    requires(!std::is_convertible_v<S, std::string_view>) Class& staticProperty(
        const std::string& name, G getter, S setter, std::string_view help = {}) {
        staticGetterOf(name, getter).help = help;
        staticSetterOf(name, setter).help = help;
        return *this;
    }
    template <class S>
    Class& staticWriteOnly(const std::string& name, S setter, std::string_view help = {}) {
        staticSetterOf(name, setter).help = help;
        return *this;
    }

    // A value set once, read through the class table; scripts cannot assign it.
    template <class V>
    Class& constant(const std::string& name, const V& v) {
        pushResult<const V&>(L_, v);
        setConstant(name);
        return *this;
    }

    // A metamethod; all its parameters are script arguments, extra ones (Lua passes a second
    // operand to __len and __unm) are ignored.
    template <class F>
    Class& meta(const std::string& name, F f, const Help& h = {}) {
        add(name, FunctionKind::Meta,
            std::make_unique<BoundFunction<T, F, false, Defaults<>>>(std::move(f), Defaults<>{},
                                                                     info_, true),
            h);
        return *this;
    }

    // Integer keys: obj[i] calls get(obj, i), obj[i] = v calls set(obj, i, v).
    template <class G>
    Class& indexer(G get) {
        setIndexer(indexFunction("[index]", get), nullptr);
        return *this;
    }
    template <class G, class S>
    Class& indexer(G get, S set) {
        auto& g = indexFunction("[index]", get);
        setIndexer(g, &indexFunction("[newindex]", set));
        return *this;
    }

    // The text form of a live object (tostring).
    template <class F>
    Class& tostring(F f) {
        info_->text = [f](void* p) { return std::string(f(*static_cast<T*>(p))); };
        return *this;
    }

    const ClassInfo& info() const {
        return *info_;
    }

  private:
    void add(const std::string& name, FunctionKind kind, std::unique_ptr<Overload> o,
             const Help& h) {
        o->describeWith(h, qualified(name));
        addOverload(name, kind, std::move(o));
    }
    template <class F>
    static void checkReceiver() {
        using C = Callable<F>;
        if constexpr (C::kMember) {
            static_assert(std::is_base_of_v<typename C::Class, T>,
                          "a member function of another class");
        } else {
            static_assert(C::Params::size >= 1, "an instance function takes the object first");
            using R0 = std::remove_cvref_t<
                std::remove_pointer_t<typename DropFirst<typename C::Params>::first>>;
            static_assert(std::is_base_of_v<R0, T>, "an instance function takes the object first");
        }
    }
    template <class G>
    Accessor& getterOf(const std::string& name, G g) {
        return addAccessor(std::make_unique<InstanceGetter<T, G>>(name, qualified(name), g, info_),
                           true, true);
    }
    template <class G>
    Accessor& staticGetterOf(const std::string& name, G g) {
        return addAccessor(std::make_unique<StaticGetter<G>>(name, qualified(name), g), false,
                           true);
    }
    template <class S>
    Accessor& staticSetterOf(const std::string& name, S s) {
        return addAccessor(std::make_unique<StaticSetter<S>>(name, qualified(name), s), false,
                           false);
    }
    template <class S>
    Accessor& setterOf(const std::string& name, S s) {
        return addAccessor(std::make_unique<InstanceSetter<T, S>>(name, qualified(name), s, info_),
                           true, false);
    }
    template <class F>
    OverloadSet& indexFunction(const std::string& name, F f) {
        checkReceiver<F>();
        return addOverload(name, FunctionKind::Meta,
                           std::make_unique<BoundFunction<T, F, true, Defaults<>>>(
                               std::move(f), Defaults<>{}, info_));
    }
};

}  // namespace engine::lua

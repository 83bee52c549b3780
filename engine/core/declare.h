#pragma once
// One declaration per property of a component: its script name, how scripts read and write it,
// how scene and template files set it, and a line of help. The component registry derives its
// file fields from the declarations (ComponentRegistry::Entry::fields), the script binding its
// properties (lua::Class::properties), and the script API reference its lines, so a property is
// written down once:
//
//   static const auto& layoutElement() {
//       static const auto table = declare<LayoutElement>()
//           .field("minWidth", &LayoutElement::minWidth, "Width it never goes below.")
//           .property("rect", &RectTransform::rect, "Its rectangle, read-only.")
//           .property("fontSize", &Text::fontSize, &Text::setFontSize, "Size in pixels.")
//               .inFiles(&Text::fontSize_)
//           .writeOnly("StartTriggerTime", &UIButton::SetStartTriggerTime, "...");
//       return table;
//   }
//
// Roads: a getter and a setter for scripts (a data member, a member function or a callable
// taking the object; NoRoad when there is none) and a file road: a data member, or a callable
// giving a reference to what the file's value is read into. Only the file road reads files, so
// a file sets fields before the creation step without running a setter's side effects.
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace engine {

struct NoRoad {};

template <class T, class G, class S, class F>
struct PropertyDecl {
    using Object = T;
    static constexpr bool kGet = !std::is_same_v<G, NoRoad>;
    static constexpr bool kSet = !std::is_same_v<S, NoRoad>;
    static constexpr bool kFile = !std::is_same_v<F, NoRoad>;

    std::string_view name;  // as scripts see it
    std::string_view help;  // one line for the reference
    G get;
    S set;
    F file;
    std::string_view fileKey;  // as files write it; empty: the script name

    std::string_view fileName() const { return fileKey.empty() ? name : fileKey; }
};

namespace detail {
template <class M>
struct MemberOf;
template <class C, class M>
struct MemberOf<M C::*> {
    using Class = C;
    using Value = M;
};
}  // namespace detail

// The declared properties of T (or of a base of the class they are derived for), in order.
template <class T, class... P>
class Properties {
  public:
    constexpr Properties() = default;
    constexpr explicit Properties(std::tuple<P...> items) : items_(std::move(items)) {}

    // A data member that scripts and files both read and write (scripts only read a const one).
    template <class M>
    constexpr auto field(std::string_view name, M m, std::string_view help) const {
        checkMember<M>();
        using V = typename detail::MemberOf<M>::Value;
        if constexpr (std::is_const_v<V>)
            return add(PropertyDecl<T, M, NoRoad, M>{name, help, m, {}, m, {}});
        else
            return add(PropertyDecl<T, M, M, M>{name, help, m, m, m, {}});
    }
    // Scripts only: a getter alone is read-only, except a data member, which is read-write
    // unless const.
    template <class G>
    constexpr auto property(std::string_view name, G g, std::string_view help) const {
        if constexpr (std::is_member_object_pointer_v<G>) {
            if constexpr (!std::is_const_v<typename detail::MemberOf<G>::Value>)
                return add(PropertyDecl<T, G, G, NoRoad>{name, help, g, g, {}, {}});
            else
                return add(PropertyDecl<T, G, NoRoad, NoRoad>{name, help, g, {}, {}, {}});
        } else {
            return add(PropertyDecl<T, G, NoRoad, NoRoad>{name, help, g, {}, {}, {}});
        }
    }
    template <class G, class S>
    constexpr auto property(std::string_view name, G g, S s, std::string_view help) const {
        return add(PropertyDecl<T, G, S, NoRoad>{name, help, g, s, {}, {}});
    }
    // Scripts assign it; reading gives nil.
    template <class S>
    constexpr auto writeOnly(std::string_view name, S s, std::string_view help) const {
        return add(PropertyDecl<T, NoRoad, S, NoRoad>{name, help, {}, s, {}, {}});
    }
    // Files only.
    template <class F>
    constexpr auto fileOnly(std::string_view key, F f, std::string_view help) const {
        return add(PropertyDecl<T, NoRoad, NoRoad, F>{key, help, {}, {}, f, key});
    }

    // The property declared last is also read from files, through f, under its script name or
    // under `key`.
    template <class F>
    constexpr auto inFiles(F f) const {
        return inFiles({}, f);
    }
    template <class F>
    constexpr auto inFiles(std::string_view key, F f) const {
        static_assert(sizeof...(P) > 0, "inFiles follows a property");
        return replaceLast([&](const auto& p) {
            return PropertyDecl<T, decltype(p.get), decltype(p.set), F>{p.name, p.help, p.get,
                                                                        p.set,  f,      key};
        });
    }
    // Files write the property declared last under another name.
    constexpr auto fileName(std::string_view key) const {
        return replaceLast([&](auto p) {
            p.fileKey = key;
            return p;
        });
    }

    // Adds another table's declarations (a base class's, or a shared group of them).
    template <class B, class... Q>
    constexpr auto with(const Properties<B, Q...>& other) const {
        static_assert(std::is_base_of_v<B, T>, "declarations of another class");
        return Properties<T, P..., Q...>(std::tuple_cat(items_, other.items()));
    }

    template <class Fn>
    void forEach(Fn&& fn) const {
        std::apply([&](const auto&... p) { (fn(p), ...); }, items_);
    }
    const std::tuple<P...>& items() const { return items_; }

  private:
    template <class M>
    static constexpr void checkMember() {
        static_assert(std::is_member_object_pointer_v<M>, "a field is a data member");
        static_assert(std::is_base_of_v<typename detail::MemberOf<M>::Class, T>,
                      "a member of another class");
    }
    template <class D>
    constexpr auto add(D d) const {
        return Properties<T, P..., D>(std::tuple_cat(items_, std::tuple<D>(std::move(d))));
    }
    template <class Fn, std::size_t... I>
    constexpr auto replaceLast(Fn fn, std::index_sequence<I...>) const {
        auto last = fn(std::get<sizeof...(P) - 1>(items_));
        return Properties<T, std::tuple_element_t<I, std::tuple<P...>>..., decltype(last)>(
            std::tuple_cat(std::tuple(std::get<I>(items_)...), std::tuple(std::move(last))));
    }
    template <class Fn>
    constexpr auto replaceLast(Fn fn) const {
        return replaceLast(fn, std::make_index_sequence<sizeof...(P) - 1>{});
    }

    std::tuple<P...> items_;
};

template <class T>
constexpr Properties<T> declare() {
    return {};
}

}  // namespace engine

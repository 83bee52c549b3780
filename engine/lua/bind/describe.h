#pragma once
// What a registration says about itself, for tools that write a script API reference: the
// script-side type of each parameter, result and property, and the value an omitted trailing
// argument takes. Read only; nothing on a call's path looks at it.
#include <charconv>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>

#include "engine/core/object.h"
#include "engine/lua/script_function.h"
#include "engine/lua/value.h"

namespace engine::lua {

struct None;
struct BytesObject;
struct PassedBytes;

// One script-side type: a Lua type name ("integer", "number", "boolean", "string", "function",
// "table", "any", "bytes", "nil") or a bound class, which a tool names through the state's
// registry since the class may be registered after the member that mentions it.
struct TypeDesc {
    std::string_view lua;
    const std::type_info* cls = nullptr;
    bool nilable = false;
    // A result of several values (a tuple) or one of several types (a variant).
    std::vector<TypeDesc> parts;
    bool multiple = false;
};

struct ParamDesc {
    TypeDesc type;
    std::optional<std::string> defaultValue;  // its Lua text, when the parameter may be left out
    std::string name;                         // empty: not named by its registration
    // For a function parameter: what the function is called with ("target: any, progress:
    // number"), when the registration says.
    std::optional<std::string> callbackArgs;
};

// What a registration says of its function for a reader: one line, and the script parameters'
// names in order. A callback parameter also gives what it is called with, in parentheses:
//
//   .method("DownloadFile", &FileLoaderManager::DownloadFile, defaults(...),
//           help("Downloads url into the local folder and unpacks an archive.",
//                {"url", "path", "successCallBack(target: any)", "target", ...}))
struct Help {
    std::string_view text;
    std::vector<std::string_view> params;
};
inline Help help(std::string_view text, std::initializer_list<std::string_view> params = {}) {
    return {text, params};
}

namespace describe {

inline TypeDesc make(std::string_view lua, const std::type_info* cls = nullptr,
                     bool nilable = false) {
    TypeDesc d;
    d.lua = lua;
    d.cls = cls;
    d.nilable = nilable;
    return d;
}

template <class T>
struct IsTemplate : std::false_type {};

template <class T>
TypeDesc typeOf();

template <class... T>
std::vector<TypeDesc> typesOf() {
    return {typeOf<T>()...};
}

template <class T>
struct Of {
    static TypeDesc get() {
        using U = std::remove_cv_t<T>;
        if constexpr (std::is_void_v<U> || std::is_same_v<U, std::nullptr_t>)
            return make("nil");
        else if constexpr (std::is_same_v<U, bool>)
            return make("boolean");
        else if constexpr (std::is_integral_v<U> || std::is_enum_v<U>)
            return make("integer");
        else if constexpr (std::is_floating_point_v<U>)
            return make("number");
        else if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::string_view> ||
                           std::is_same_v<U, const char*> || std::is_same_v<U, char*>)
            return make("string");
        else if constexpr (std::is_same_v<U, ScriptFunction>)
            return make("function", nullptr, true);
        else if constexpr (std::is_same_v<U, Value>)
            return make("any");
        else if constexpr (std::is_same_v<U, std::vector<Value>>)
            return make("any[]");
        else if constexpr (std::is_same_v<U, std::vector<std::uint8_t>> ||
                           std::is_same_v<U, BytesObject> || std::is_same_v<U, PassedBytes>)
            return make("bytes");
        else if constexpr (std::is_same_v<U, std::span<const std::uint8_t>>)
            return make("bytes", nullptr, true);
        else if constexpr (std::is_same_v<U, None>)
            return make("nil");
        else if constexpr (std::is_pointer_v<U>) {
            using P = std::remove_cv_t<std::remove_pointer_t<U>>;
            if constexpr (std::is_class_v<P>)
                return make("object", &typeid(P), true);
            else
                return make("any");
        } else if constexpr (std::is_class_v<U>)
            return make("object", &typeid(U));
        else
            return make("any");
    }
};
template <class T>
struct Of<T&> : Of<T> {};
template <class T>
struct Of<T&&> : Of<T> {};
template <class T>
struct Of<std::optional<T>> {
    static TypeDesc get() {
        TypeDesc d = typeOf<T>();
        d.nilable = true;
        return d;
    }
};
template <class T>
struct Of<std::shared_ptr<T>> {
    static TypeDesc get() { return make("object", &typeid(std::remove_cv_t<T>), true); }
};
template <class T>
struct Of<engine::Ref<T>> {
    static TypeDesc get() { return make("object", &typeid(std::remove_cv_t<T>), true); }
};
template <class R, class... A>
struct Of<std::function<R(A...)>> {
    static TypeDesc get() { return make("function", nullptr, true); }
};
template <class... T>
struct Of<std::variant<T...>> {
    static TypeDesc get() {
        TypeDesc d = make("variant");
        d.parts = typesOf<T...>();
        return d;
    }
};
template <class... T>
struct Of<std::tuple<T...>> {
    static TypeDesc get() {
        TypeDesc d = make("tuple");
        d.parts = typesOf<T...>();
        d.multiple = true;
        return d;
    }
};

template <class T>
TypeDesc typeOf() {
    return Of<T>::get();
}

// The Lua text of a default value.
template <class D>
std::string literal(const D& d) {
    using U = std::decay_t<D>;
    if constexpr (std::is_same_v<U, None> || std::is_same_v<U, std::nullptr_t>) {
        return "nil";
    } else if constexpr (std::is_same_v<U, bool>) {
        return d ? "true" : "false";
    } else if constexpr (std::is_arithmetic_v<U> || std::is_enum_v<U>) {
        if constexpr (std::is_floating_point_v<U>) {
            char buf[64];
            auto [end, ec] = std::to_chars(buf, buf + sizeof buf, double(d));
            std::string s(buf, ec == std::errc{} ? end : buf);
            if (s.find_first_of(".einf") == std::string::npos) s += ".0";
            return s;
        } else if constexpr (std::is_enum_v<U>) {
            return std::to_string(static_cast<long long>(d));
        } else {
            return std::to_string(d);
        }
    } else if constexpr (std::is_convertible_v<const U&, std::string_view>) {
        std::string out = "\"";
        for (char c : std::string_view(d)) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out + "\"";
    } else {
        return "...";  // a value that has no Lua literal of its own
    }
}

}  // namespace describe
}  // namespace engine::lua

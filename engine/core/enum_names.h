#pragma once
// One table of names per enumeration, beside the enumeration:
//
//   enum class FitMode { Unconstrained, MinSize, PreferredSize };
//   constexpr EnumNames<FitMode, 3> enumNames(FitMode) {
//       return {"FitMode", {{{"Unconstrained", FitMode::Unconstrained}, ...}}};
//   }
//
// Scene and template files write the values by these names (JSON), and scripts find them as the
// constants of the table of that name in the engine module (engine.FitMode.MinSize). A name a
// file writes that the table lacks is an error listing the names it has, never a quiet first
// value (core/enum_json.h). Files may write a name in lowerCamelCase ("solidColor" for
// SolidColor).
#include <array>
#include <cctype>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

template <class E>
struct EnumName {
    std::string_view name;
    E value;
};

template <class E, std::size_t N>
struct EnumNames {
    std::string_view type;  // the table's own name, as scripts find it
    std::array<EnumName<E>, N> names;

    std::optional<E> find(std::string_view name) const {
        for (const auto& n : names)
            if (n.name == name) return n.value;
        for (const auto& n : names)  // lowerCamelCase
            if (n.name.size() == name.size() && !name.empty() &&
                std::tolower((unsigned char)n.name[0]) == name[0] &&
                n.name.substr(1) == name.substr(1))
                return n.value;
        return std::nullopt;
    }
    std::optional<std::string_view> nameOf(E value) const {
        for (const auto& n : names)
            if (n.value == value) return n.name;
        return std::nullopt;
    }
    std::string allowed() const {
        std::string out;
        for (const auto& n : names) out += (out.empty() ? "" : ", ") + std::string(n.name);
        return out;
    }
};

// An enumeration with a table, found beside it by argument-dependent lookup.
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
    enumNames(E{}).names;
};

template <NamedEnum E>
constexpr auto namesOf() {
    return enumNames(E{});
}

}  // namespace engine

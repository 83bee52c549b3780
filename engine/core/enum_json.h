#pragma once
// Enumerations with a table of names (enum_names.h) in JSON: by name, and an unknown name is an
// error that lists the names there are. The component registry includes this, so every file
// field of such a type reads this way.
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/enum_names.h"

namespace nlohmann {

template <engine::NamedEnum E>
struct adl_serializer<E> {
    template <class J>
    static void from_json(const J& j, E& e) {
        constexpr auto table = engine::namesOf<E>();
        if (!j.is_string())
            throw std::invalid_argument(std::string(table.type) + " is written by name (one of " +
                                        table.allowed() + ")");
        const auto& s = j.template get_ref<const typename J::string_t&>();
        auto v = table.find(s);
        if (!v)
            throw std::invalid_argument("\"" + s + "\" is not a name of " +
                                        std::string(table.type) + "; the names are " +
                                        table.allowed());
        e = *v;
    }
    template <class J>
    static void to_json(J& j, E e) {
        constexpr auto table = engine::namesOf<E>();
        auto n = table.nameOf(e);
        j = n ? std::string(*n) : std::to_string(static_cast<long long>(e));
    }
};

}  // namespace nlohmann

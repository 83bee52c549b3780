#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "engine/lua/bind.h"
#include "src/net/encrypt.h"
#include "src/net/wrap_net.h"

namespace Korvane::encrypt {
namespace {

using Input = std::optional<std::span<const std::uint8_t>>;
using engine::lua::None;
using engine::lua::PassedBytes;

}  // namespace

void bindEncrypt(lua_State* L) {
    using namespace engine::lua;
    Class<Encrypt>(L, "Korvane.encrypt.Encrypt")
        .ctor<>(help("A scrambler with no marker."))
        .method("SetEncryptResKey", &Encrypt::SetEncryptResKey,
                help("Sets the marker from a name, replacing any earlier one.", {"name"}))
        // A byte-array object (or nil) that carries no marker comes back as itself, the same
        // object; a Lua string comes back as a byte-array object holding its bytes.
        .method(
            "EncryptRes",
            [](const Encrypt& e, std::optional<PassedBytes> data)
                -> std::variant<None, PassedBytes, std::vector<std::uint8_t>> {
                if (!data) return None{};
                if (auto restored = e.restore(data->bytes)) return std::move(*restored);
                return *data;
            },
            help("The restored payload of data that carries the marker, else data itself.",
                 {"data"}))
        // nil is no array at all, so it carries no marker, not even an empty one.
        .method(
            "CheckNeedEncryptRes",
            [](const Encrypt& e, Input data) { return data && e.CheckNeedEncryptRes(*data); },
            help("Whether data carries the marker.", {"data"}))
        .tostring([](const Encrypt&) { return "Korvane.encrypt.Encrypt"; });
}

}  // namespace Korvane::encrypt

#include <memory>
#include <optional>
#include <span>

#include "engine/lua/bind.h"
#include "src/net/encrypt.h"
#include "src/net/wrap_net.h"

namespace Korvane::encrypt {
namespace {

using ScriptBytes = engine::lua::Bytes;
using Input = std::optional<std::span<const std::uint8_t>>;

std::span<const std::uint8_t> view(const ScriptBytes& b) {
    return {b.data().data(), b.data().size()};
}

}  // namespace

void bindEncrypt(lua_State* L) {
    using namespace engine::lua;
    Class<Encrypt>(L, "Korvane.encrypt.Encrypt")
        .ctor<>()
        .method("SetEncryptResKey", &Encrypt::SetEncryptResKey)
        // A byte-array object (or nil) that carries no marker comes back as itself, the same
        // object; a Lua string comes back as a byte-array object holding its bytes.
        .method("EncryptRes",
                [](const Encrypt& e,
                   const std::shared_ptr<ScriptBytes>& data) -> std::shared_ptr<ScriptBytes> {
                    if (!data) return data;
                    auto restored = e.restore(view(*data));
                    if (!restored) return data;
                    return std::make_shared<ScriptBytes>(std::move(*restored));
                })
        .method("EncryptRes",
                [](const Encrypt& e, std::span<const std::uint8_t> data) {
                    auto restored = e.restore(data);
                    if (!restored)
                        return std::make_shared<ScriptBytes>(Bytes(data.begin(), data.end()));
                    return std::make_shared<ScriptBytes>(std::move(*restored));
                })
        // nil is no array at all, so it carries no marker, not even an empty one.
        .method("CheckNeedEncryptRes",
                [](const Encrypt& e, Input data) { return data && e.CheckNeedEncryptRes(*data); })
        .tostring([](const Encrypt&) { return "Korvane.encrypt.Encrypt"; });
}

}  // namespace Korvane::encrypt

#pragma once
// Byte arrays that one script function is given one after another, all inside one call into
// the state (ScriptFunction::callWithEach): a batch of packets costs one entry into the VM, not
// one per packet. The support script reads this through the FFI under LuaJIT, so its layout is
// fixed: keep it in step with RUN in scripts/bind/bytes.lua.
#include <cstdint>
#include <type_traits>

namespace engine::lua {

struct BytesRun {
    struct Item {
        const std::uint8_t* data;
        std::int32_t size;
    };
    const Item* items = nullptr;
    // The items handed over are [next, count). The script advances next before each call, so a
    // call that raised an error is already behind it; anything may lower count to the current
    // next, and the run ends when the call under way returns.
    std::int32_t count = 0;
    std::int32_t next = 0;
};
static_assert(std::is_standard_layout_v<BytesRun> && std::is_standard_layout_v<BytesRun::Item>);

}  // namespace engine::lua

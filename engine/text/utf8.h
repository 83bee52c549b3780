#pragma once
// The text layer counts characters with the system's one UTF-8 module: what a "character" of
// laid-out text is, and what a malformed byte sequence becomes, is said there.
#include "engine/core/utf8.h"

namespace engine::text {
namespace utf8 = engine::utf8;
}  // namespace engine::text

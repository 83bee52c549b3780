#pragma once
// The caller prefix of a log record, "{scope}-{method}(): ", from the signature the compiler
// gives for a function (std::source_location::function_name()). Frames are named from the
// source location captured at the call site, not by walking the stack: a walk names the wrong
// frame or none in optimised builds.
#include <source_location>
#include <string>
#include <string_view>

namespace Ambrel {

// "Ambrel.Util-Log(): " for "static void Ambrel::Util::Log(std::string_view)". A lambda is
// named after the function it is written in. A function with no enclosing class or namespace
// (main, a global function) gives no name, and the prefix is then empty.
std::string stackInfoPrefix(std::string_view functionSignature);

// The same for a captured call site, worked out once per call site and thread: the view stays
// valid as long as the calling thread lives.
std::string_view stackInfoPrefix(const std::source_location& where);

}  // namespace Ambrel

#pragma once
// The fixed texts the connection writes to the engine's message log, and their one placeholder.
#include <exception>
#include <string>
#include <string_view>

namespace Korvane::socket::messages {

inline constexpr std::string_view kStatusListenerError = "连接状态回调ERROR:{0}";
inline constexpr std::string_view kEmptyPacket = "发送数据包为空";
inline constexpr std::string_view kReceiveError = "监听收包错误ERROR：{0}";
inline constexpr std::string_view kSilence = "{0}秒内没有收到任何协议，断开连接";
inline constexpr std::string_view kPacketListenerError = "协议包回调出错{0}";

// Fills {0}; doubled braces stand for single ones.
std::string format(std::string_view templ, std::string_view arg0);

// What a caught exception says, for {0}: its what(), a script error's own text without its
// traceback, or "unknown error".
std::string errorText(std::exception_ptr e);

// Writes templ with {0} filled by errorText(e) as a plain message. A script error's traceback
// goes with it as the message's stack trace, so the text itself is exactly the fixed one.
void logCaught(std::string_view templ, std::exception_ptr e);

}  // namespace Korvane::socket::messages

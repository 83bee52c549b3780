/*
 * Hashes and reads files named by UTF-8 paths, and sends messages to whichever log exists at the
 * moment of the call.
 */
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/io/digest.h"
#include "engine/io/file.h"
#include "engine/platform/utf8_path.h"
#include "src/boot/paths/util.h"
#include "src/diag/game_log.h"

namespace Ambrel {

std::string Util::md5(const std::string& source) {
    return engine::toHex(engine::md5(source));
}

std::string Util::md5file(const std::string& file) {
    try {
        // The path conversion sits inside the try as well, so its failures carry the same prefix
        // as read errors.
        return engine::toHex(engine::md5File(engine::pathFromUtf8(file)));
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("md5file() fail, error:") + e.what());
    }
}

std::string Util::GetFileText(const std::string& path) {
    // Unlike in md5file(), an exception from the reader reaches the caller unchanged.
    return engine::readTextFile(engine::pathFromUtf8(path));
}

void Util::Log(const std::string& str) {
    // Tested on each call, so messages logged before Driver::initConfig() still reach the engine's
    // log.
    if (GameLog::instance)
        GameLog::instance->Info(str);
    else
        engine::messageLog::plain(str);
}

void Util::LogWarning(const std::string& str) {
    if (GameLog::instance)
        GameLog::instance->Warin(str);
    else
        engine::messageLog::warning(str);
}

void Util::LogError(const std::string& str) {
    if (GameLog::instance)
        GameLog::instance->Error(str);
    else
        engine::messageLog::error(str);
}

}  // namespace Ambrel

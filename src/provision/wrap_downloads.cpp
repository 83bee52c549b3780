/*
 * Registers the two download classes with a Lua state, so that scripts can construct them and call
 * their methods by name. installBindingTable runs this before the other registrations, and the API
 * reference is built from the same table, so a name or default changed here makes the reference's
 * --check run fail until it is regenerated.
 */
#include "src/provision/wrap_downloads.h"

#include "engine/lua/bind.h"
#include "src/provision/file_loader_manager.h"

namespace Ambrel {

void bindDownloads(lua_State* L) {
    using namespace engine::lua;
    Class<FileLoader>(L, "FileLoader")
        .ctor<std::string>(defaults(std::string()))
        .method("LoadWWWText", &FileLoader::LoadWWWText, defaults(none, none))
        .method("DownloadFileAsync", &FileLoader::DownloadFileAsync, defaults(none, 0))
        .method("UnZip", &FileLoader::UnZip, defaults(std::string()))
        .method("DownloadFileWithProgress", &FileLoader::DownloadFileWithProgress,
                defaults(none, none, none, none, 0))
        .method("UnZipResource", &FileLoader::UnZipResource,
                defaults(std::string(), none, none, true));
    // The constructor has no default, unlike FileLoader's: a script must pass the string to New.
    Class<FileLoaderManager>(L, "FileLoaderManager")
        .ctor<std::string>()
        .method("SetLocalPath", &FileLoaderManager::SetLocalPath)
        .method("SetUnCompressPath", &FileLoaderManager::SetUnCompressPath)
        .method("DownloadFile", &FileLoaderManager::DownloadFile,
                defaults(none, none, none, none, 0))
        .method("LoadWWWText", &FileLoaderManager::LoadWWWText, defaults(none, none))
        .method("UnZipResource", &FileLoaderManager::UnZipResource,
                defaults(std::string(), none, none, true))
        .property("mono", &FileLoaderManager::mono);
}

}  // namespace Ambrel

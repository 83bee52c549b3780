#include "src/provision/wrap_downloads.h"

#include "engine/lua/bind.h"
#include "src/provision/file_loader_manager.h"

namespace Ambrel {

void bindDownloads(lua_State* L) {
    using namespace engine::lua;
    Class<FileLoader>(L, "FileLoader")
        .ctor<std::string>(
            defaults(std::string()),
            help("A loader whose archives unpack into unCompressPath (empty: beside the archive).",
                 {"unCompressPath"}))
        .method("LoadWWWText", &FileLoader::LoadWWWText, defaults(none, none),
                help("Fetches url as text in a frame task of mono, saving it as file unless file "
                     "is empty; stage 1 of the callback.",
                     {"mono", "url", "file",
                      "completeCallBack(one: integer, target: any, text: string|nil)", "target"}))
        .method(
            "DownloadFileAsync", &FileLoader::DownloadFileAsync, defaults(none, 0),
            help("Fetches url into file in a frame task of mono and unpacks a .zip: stage 1 when "
                 "saved, 2 when unpacked.",
                 {"mono", "url", "file",
                  "successCallBack(one: integer, target: any, stage: integer, bytes: integer|nil)",
                  "target", "failCallBack(one: integer, target: any, error: string)", "loadType"}))
        .method("UnZip", &FileLoader::UnZip, defaults(std::string()),
                help("Unpacks an archive into unZipDir (empty: the loader's folder) and reports "
                     "stage 2 to the last success callback.",
                     {"zipFilePath", "unZipDir"}))
        .method(
            "DownloadFileWithProgress", &FileLoader::DownloadFileWithProgress,
            defaults(none, none, none, none, 0),
            help("Downloads URL into filename over HTTP with progress, returning when it is over; "
                 "a .zip is unpacked.",
                 {"URL", "filename",
                  "successCallBack(one: integer, target: any, stage: integer, bytes: integer|nil)",
                  "target", "failCallBack(one: integer, target: any, error: string)",
                  "progressCallBack(one: integer, target: any, percent: integer)", "loadType"}))
        .method("UnZipResource", &FileLoader::UnZipResource,
                defaults(std::string(), none, none, true),
                help("Copies an archive into unZipPath, unpacks it there and reports result 1, or "
                     "2 with a message.",
                     {"zipFileName", "zipFilePath", "unZipPath",
                      "callback(target: any, result: integer, message: string|nil)", "target",
                      "needDelete"}));
    Class<FileLoaderManager>(L, "FileLoaderManager")
        .ctor<std::string>(help("A manager that downloads into the folder path.", {"path"}))
        .method("SetLocalPath", &FileLoaderManager::SetLocalPath,
                help("Sets the folder downloads go into.", {"path"}))
        .method("SetUnCompressPath", &FileLoaderManager::SetUnCompressPath,
                help("Sets the folder archives unpack into.", {"path"}))
        .method(
            "DownloadFile", &FileLoaderManager::DownloadFile, defaults(none, none, none, none, 0),
            help("Downloads url as file below the local folder with a new loader; the progress "
                 "callback is never called.",
                 {"url", "file",
                  "successCallBack(one: integer, target: any, stage: integer, bytes: integer|nil)",
                  "target", "failCallBack(one: integer, target: any, error: string)",
                  "progressCallBack(one: integer, target: any, percent: integer)", "loadType"}))
        .method("LoadWWWText", &FileLoaderManager::LoadWWWText, defaults(none, none),
                help("Fetches url as text with a new loader.",
                     {"url", "completeCallBack(one: integer, target: any, text: string|nil)",
                      "target"}))
        .method("UnZipResource", &FileLoaderManager::UnZipResource,
                defaults(std::string(), none, none, true),
                help("Unpacks an archive with a new loader, as FileLoader.UnZipResource.",
                     {"fileName", "zipFilePath", "unZipPath",
                      "callback(target: any, result: integer, message: string|nil)", "target",
                      "needDelete"}))
        .properties(engine::declare<FileLoaderManager>().property(
            "mono", &FileLoaderManager::mono,
            "The component whose frame tasks run the downloads (nil: the boot driver)."));
}

}  // namespace Ambrel

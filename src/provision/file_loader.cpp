#include "src/provision/file_loader.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/copy_over.h"
#include "engine/io/error.h"
#include "engine/io/fetch.h"
#include "engine/io/file.h"
#include "engine/io/file_sink.h"
#include "engine/io/http_stream.h"
#include "engine/io/posix_files.h"
#include "engine/platform/utf8_path.h"
#include "src/provision/unpack.h"

namespace fs = std::filesystem;
using engine::pathFromUtf8;

namespace Ambrel {
namespace {

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string folderOf(const std::string& path) {
    auto at = path.find_last_of("/\\");
    return at == std::string::npos ? std::string() : path.substr(0, at);
}

// Writes the bytes beside the target and renames them over it in one step, so the old file
// stays whole until the new one is complete. A failed write leaves no temporary file behind.
void saveBytes(const std::string& target, const std::vector<std::uint8_t>& bytes) {
    std::string temp = target + FileLoader::kTempSuffix;
    if (auto dir = folderOf(temp); !dir.empty()) fs::create_directories(pathFromUtf8(dir));
    engine::FileSink out(temp);
    if (!out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size())) throw *out.error();
    out.finish();
    fs::rename(pathFromUtf8(temp), pathFromUtf8(target));
}

// A failed write of the blocking download, with the system's reason (a full disk says so).
engine::IoError writeFailure(const std::string& path) {
    return engine::IoError(engine::IoErrorKind::Write,
                           "cannot write " + path + ": " + std::strerror(errno));
}

// The folder to unpack into: `dir`, or the archive's own folder, ending with "/". An archive
// named without a folder lies in the working directory.
std::string unpackFolder(std::string dir, const std::string& archive) {
    if (dir.empty()) dir = folderOf(archive);
    if (dir.empty()) dir = ".";
    if (dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace

FileLoader::FileLoader(std::string unCompressPath) : _unCompressPath(std::move(unCompressPath)) {}

template <class... A>
void FileLoader::report(const ScriptFunction& fn, const A&... args) {
    if (fn) fn.call({Value(1), Value(args)...});
}

void FileLoader::LoadWWWText(engine::Component* mono, const std::string& url,
                             const std::string& file, ScriptFunction completeCallBack,
                             Value target) {
    if (!mono) throw std::invalid_argument("LoadWWWText needs the component that runs its task");
    _completeCallBack = std::move(completeCallBack);
    _luaTarget = std::move(target);
    _downLoadPath = url;
    _file = file;
    mono->startTask(LoadWWW(shared_from_this(), url, file, 1));
}

engine::Task FileLoader::LoadWWW(std::shared_ptr<FileLoader> self, std::string url,
                                 std::string localAbsPath, int type) {
    engine::FetchResult r = co_await engine::fetch(url);
    if (r.ok()) {
        if (!localAbsPath.empty()) saveBytes(localAbsPath, r.bytes);
        if (self->_completeCallBack && type == 1)
            self->report(self->_completeCallBack, self->_luaTarget, r.text());
    } else {
        engine::messageLog::plain(url + r.error);
        self->report(self->_completeCallBack, self->_luaTarget);
    }
}

void FileLoader::DownloadFileAsync(engine::Component* mono, const std::string& url,
                                   const std::string& file, ScriptFunction successCallBack,
                                   Value target, ScriptFunction failCallBack, int loadType) {
    if (!mono)
        throw std::invalid_argument("DownloadFileAsync needs the component that runs its task");
    _successCallBack = std::move(successCallBack);
    _failCallBack = std::move(failCallBack);
    _luaTarget = std::move(target);
    _file = file;
    _downLoadPath = url;
    _loadType = loadType;
    mono->startTask(LoadWWWFile(shared_from_this(), url, file));
}

engine::Task FileLoader::LoadWWWFile(std::shared_ptr<FileLoader> self, std::string url,
                                     std::string localPath) {
    if (localPath.empty()) {
        engine::FetchResult r = co_await engine::fetch(url);
        if (r.ok())
            self->OnDownloadFileCompleted(0);
        else
            self->report(self->_failCallBack, self->_luaTarget, r.error);
        co_return;
    }
    // The body streams into the temporary file as it arrives, so a download of any size costs
    // no more memory than a small one; the old file stays whole until the rename.
    std::string temp = localPath + kTempSuffix;
    if (auto dir = folderOf(temp); !dir.empty()) fs::create_directories(pathFromUtf8(dir));
    engine::FetchResult r = co_await engine::fetchToFile(url, temp);
    // A write the disk refused is a failure of the saving, not of the fetch: it ends the task
    // as an exception, with no callback.
    if (r.errorKind == engine::IoErrorKind::Write) throw engine::IoError(r.errorKind, r.error);
    if (!r.ok()) {
        self->report(self->_failCallBack, self->_luaTarget, r.error);
        co_return;
    }
    fs::rename(pathFromUtf8(temp), pathFromUtf8(localPath));
    self->_downloadedArchive = localPath;
    self->OnDownloadFileCompleted(std::int64_t(r.savedBytes));
}

void FileLoader::OnDownloadFileCompleted(std::int64_t dataLength) {
    report(_successCallBack, _luaTarget, 1, dataLength);
    if (endsWith(_file, ".zip")) UnZip(_file, _unCompressPath);
}

void FileLoader::DownloadFileWithProgress(const std::string& URL, const std::string& filename,
                                          ScriptFunction successCallBack, Value target,
                                          ScriptFunction failCallBack,
                                          ScriptFunction progressCallBack, int loadType) {
    _successCallBack = std::move(successCallBack);
    _failCallBack = std::move(failCallBack);
    _progressCallBack = std::move(progressCallBack);
    _luaTarget = std::move(target);
    _file = filename;
    _downLoadPath = URL;
    _loadType = loadType;
    engine::profile::Zone zone("download");
    if (zone.recording()) zone.rename(engine::profile::intern("download " + filename));
    engine::profile::totals().downloadsRunning.adjust(1);
    struct Ended {
        ~Ended() {
            engine::profile::totals().downloadsRunning.adjust(-1);
            engine::profile::totals().downloadsDone.adjust(1);
        }
    } ended;
    try {
        engine::HttpStream response(URL);
        std::optional<std::int64_t> length = response.contentLength();
        bool known = length && *length > 0;
        // Written beside the target and renamed over it at the end: a failed download keeps
        // the old file, and its partial data stays in the temporary file.
        std::string temp = filename + kTempSuffix;
        // stdio rather than a stream: the 1024-byte writes cost far less through it. The
        // buffer is ours: given none, glibc ignores the size and writes in 4 KiB pieces. It is
        // declared first so that it outlives the stream that flushes from it.
        std::vector<char> writeBuffer(std::size_t(1) << 18);
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(
            engine::files::openStdio(pathFromUtf8(temp), "wb"), &std::fclose);
        if (!out)
            throw engine::IoError(engine::IoErrorKind::Write,
                                  "cannot create " + temp + ": " + std::strerror(errno));
        std::setvbuf(out.get(), writeBuffer.data(), _IOFBF, writeBuffer.size());
        std::uint8_t buffer[1024];
        std::size_t n = response.read(buffer);
        std::int64_t received = 0;
        while (n > 0) {
            received += std::int64_t(n);
            if (std::fwrite(buffer, 1, n, out.get()) != n) throw writeFailure(temp);
            n = response.read(buffer);
            if (known) UpdateProgress(float(received) / float(*length) * 100.0f);
        }
        if (!known) UpdateProgress(100.0f);
        if (std::fclose(out.release()) != 0) throw writeFailure(temp);
        response.close();
        fs::rename(pathFromUtf8(temp), pathFromUtf8(filename));
        _downloadedArchive = filename;
        OnDownloadFileCompleted(0);
    } catch (const std::exception& e) {
        if (!_failCallBack) return;
        report(_failCallBack, _luaTarget, std::string(e.what()));
    }
}

void FileLoader::UpdateProgress(float v) {
    int p = int(std::nearbyint(v));
    if (p == _progress) return;
    _progress = p;
    report(_progressCallBack, _luaTarget, p);
}

void FileLoader::UnZip(const std::string& zipFilePath, std::string unZipDir) {
    if (zipFilePath.empty()) throw std::invalid_argument("压缩文件不能为空！");
    // The text reaches the script as it stands: a filesystem_error would wrap it in its own
    // prefix and the path.
    if (!fs::exists(pathFromUtf8(zipFilePath)))
        throw engine::IoError(engine::IoErrorKind::NotFound, "压缩文件不存在！");
    unZipDir = unpackFolder(std::move(unZipDir), zipFilePath);
    fs::create_directories(pathFromUtf8(unZipDir));
    unpackArchive(zipFilePath, unZipDir);
    // Only the archive this loader downloaded goes: a direct call on a loader whose last job
    // saved another file must not delete that file.
    if (!_file.empty() && _file == _downloadedArchive && _file == zipFilePath) {
        fs::remove(pathFromUtf8(_file));
        _downloadedArchive.clear();
    }
    report(_successCallBack, _luaTarget, 2);
}

void FileLoader::UnZipResource(const std::string& zipFileName, const std::string& zipFilePath,
                               std::string unZipPath, ScriptFunction callback, Value target,
                               bool needDelete) {
    auto tell = [&](auto... args) {
        if (callback) callback.call({target, Value(args)...});
    };
    if (zipFilePath.empty()) {
        tell(2, std::string("压缩文件路径为空！"));
        return;
    }
    if (!fs::exists(pathFromUtf8(zipFilePath))) {
        tell(2, "压缩文件不存在: " + zipFilePath);
        return;
    }
    unZipPath = unpackFolder(std::move(unZipPath), zipFilePath);
    fs::create_directories(pathFromUtf8(unZipPath));
    std::string dest = unZipPath + zipFileName;
    std::error_code ec;
    bool same =
        dest == zipFilePath || fs::equivalent(pathFromUtf8(dest), pathFromUtf8(zipFilePath), ec);
    if (!same) engine::copyFileOver(pathFromUtf8(zipFilePath), pathFromUtf8(dest));
    unpackArchive(dest, unZipPath);
    if (needDelete) fs::remove(pathFromUtf8(dest));
    tell(1);
}

}  // namespace Ambrel

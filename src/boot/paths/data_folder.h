#pragma once
// One data folder, one player. Two players on one folder would both extract into it, write
// one log file line by line in turns and read each other's settings; the second one to start
// stops instead, naming the folder and the process that holds it.
//
// The claim is an advisory lock on a file in the folder, held for the life of the claim: the
// system lets it go on any exit, a crash or a kill included, so a lock whose process is gone
// is simply taken over. The file names the holder (process id and program) for the message of
// the next one; it is emptied on a clean release and never deleted, since a file deleted
// under a waiting opener would let two players lock two different files.
#include <string>

namespace Ambrel {

class DataFolderLock {
  public:
    static constexpr const char* kFileName = ".ambrel-player.lock";

    // Claims `folder` (made when missing) or throws std::runtime_error naming the folder and
    // the process that holds it.
    explicit DataFolderLock(const std::string& folder);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // The holder a claim took over from: the lock file named a process that is gone without
    // releasing it. Empty when the folder was free.
    const std::string& takenOverFrom() const { return takenOver_; }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    std::string takenOver_;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

// The line that opens a run: where each writable place of this platform went.
std::string writablePlacesLine(const std::string& version);

}  // namespace Ambrel

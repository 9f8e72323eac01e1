#pragma once
// The working-copy folders of the program's processes. Each process claims its own folder
// with a lock file that it keeps open and locked while it lives; the kernel drops the lock
// when the process ends, however it ends. A start removes the folders that no running
// process holds, so the copies of a process that ended abnormally do not pile up.

#include <memory>
#include <string>

namespace kapp {

class CopyFolderClaim {
public:
    // Creates the folder's lock file (holding this process's id) and locks it; null when
    // the folder cannot be claimed.
    static std::unique_ptr<CopyFolderClaim> claim(const std::string& folder);
    // Drops the lock; the file stays (the folder is still in use or about to be reused).
    ~CopyFolderClaim();
    CopyFolderClaim(const CopyFolderClaim&) = delete;
    CopyFolderClaim& operator=(const CopyFolderClaim&) = delete;

    // Removes the lock file, then drops the lock: the folder may go.
    void release();

private:
    CopyFolderClaim(std::string file, int fd) : file_(std::move(file)), fd_(fd) {}
    std::string file_;
    int fd_;
};

// The lock file's name inside a working-copy folder.
inline constexpr const char* CopyFolderLockName = ".owner";
// The working-copy folders' names begin so.
inline constexpr const char* CopyFolderPrefix = "copies-";

// Removes each of the user's own working-copy folders in tempDirectory whose lock no
// running process holds; a folder without a lock file is removed once it is a minute old
// (a process creates the file right after the folder). Returns how many were removed.
int removeStaleCopyFolders(const std::string& tempDirectory);

}  // namespace kapp

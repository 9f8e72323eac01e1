#include "app/automation/copy_folders.h"

#include <chrono>
#include <filesystem>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kapp {

namespace {

constexpr std::chrono::seconds lockGrace{60};

bool ownDirectory(const fs::path& path, struct stat& st)
{
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// Whether a running process holds the folder: its lock file is locked, or it has none yet
// and is younger than the grace.
bool held(const fs::path& folder, const struct stat& st)
{
    const fs::path lock = folder / CopyFolderLockName;
    const int fd = ::open(lock.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const auto age = std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(st.st_mtime);
        return age < lockGrace;
    }
    // flock locks belong to the open file, so this process's own claim refuses it too.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

}  // namespace

std::unique_ptr<CopyFolderClaim> CopyFolderClaim::claim(const std::string& folder)
{
    const std::string file = (fs::path(folder) / CopyFolderLockName).string();
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::write(fd, pid.data(), pid.size()) != static_cast<ssize_t>(pid.size())) {
        // The id is for people looking at the folder; the lock is what counts.
    }
    return std::unique_ptr<CopyFolderClaim>(new CopyFolderClaim(file, fd));
}

CopyFolderClaim::~CopyFolderClaim()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void CopyFolderClaim::release()
{
    if (fd_ < 0)
        return;
    ::unlink(file_.c_str());
    ::close(fd_);
    fd_ = -1;
}

int removeStaleCopyFolders(const std::string& tempDirectory)
{
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(tempDirectory, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path folder = it->path();
        if (!std::string_view(folder.filename().native()).starts_with(CopyFolderPrefix))
            continue;
        struct stat st {};
        if (!ownDirectory(folder, st) || held(folder, st))
            continue;
        std::error_code removeError;
        if (fs::remove_all(folder, removeError) > 0 && !removeError)
            ++removed;
    }
    return removed;
}

}  // namespace kapp

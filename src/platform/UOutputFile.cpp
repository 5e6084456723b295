#include "platform/UOutputFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/UExceptions.h"
#include "platform/UFileUtil.h"

namespace {

// A hidden name beside the output: ".name" + suffix.
std::string HiddenName(const std::string& outputPath, const std::string& suffix) {
    return "." + FileUtil::ExtractFileName(outputPath) + suffix;
}

// Whether `name` is a temporary name of the output named by `prefix` (HiddenName(output, "."))
// : the output's own bytes of some process, or its backup's.
bool IsTemporaryOf(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
        !name.ends_with(".tmp"))
        return false;
    std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    return middle == "bak" ||
           (!middle.empty() && middle.find_first_not_of("0123456789") == std::string::npos);
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What a run of many outputs (while an OutputFile::TOutputRun lives) keeps, so that each output
// costs no search of its folder, no new lock file and no wait for the disk of its own:
// - of each folder, the hidden temporary names found by one search of it;
// - of each folder, one lock file, locked for the run, whose further names are the locks of
//   the outputs: making and removing a file for every output costs the file system far more
//   than a name;
// - the new outputs (put where nothing was) whose bytes are brought to disk in batches.
class TRunFolders {
public:
    static TRunFolders& Shared() {
        static TRunFolders folders;
        return folders;
    }

    void Begin() {
        std::lock_guard<std::mutex> guard(Lock);
        ++Runs;
    }
    void End() {
        std::lock_guard<std::mutex> guard(Lock);
        if (--Runs > 0) return;
        SyncUnsynced();
        Failures.clear();
        for (auto& [key, folder] : Folders)
            if (folder.LockNameFree) RemoveOwnName(folder.Folder.Fd(), folder);
        Folders.clear();
    }

    // Whether the new output may be put in place before its bytes are on disk: in a run, when
    // nothing has its name (so nothing is replaced by it).
    bool MayDeferSync(const std::string& outputPath) {
        std::lock_guard<std::mutex> guard(Lock);
        struct stat info {};
        return Runs > 0 && ::lstat(outputPath.c_str(), &info) != 0 && errno == ENOENT;
    }
    // The output, now in place, is synced with the next batch (`file` one of its descriptors).
    void DeferSync(TFileHandle file, const std::string& outputPath) {
        std::lock_guard<std::mutex> guard(Lock);
        Unsynced.emplace_back(std::move(file), outputPath);
        if (Unsynced.size() >= kSyncBatch) SyncUnsynced();
    }
    // Brings every output put in place unsynced to disk; raises EOutputError naming the first
    // one that could not be.
    void Sync() {
        std::lock_guard<std::mutex> guard(Lock);
        SyncUnsynced();
        if (Failures.empty()) return;
        auto [error, path] = Failures.front();
        Failures.clear();
        throw EOutputError(error, path);
    }

    // The names in `folder` that are temporary names of the output with that prefix; those
    // found by the run's search are taken out of its list (they are seen to once).
    std::vector<std::string> TakeLeftovers(int folder, const std::string& folderPath,
                                           const std::string& prefix) {
        std::unique_lock<std::mutex> guard(Lock);
        std::vector<std::string> listed;
        std::vector<std::string>* names = &listed;
        if (TFolder* kept = Find(folder, true)) {
            names = &kept->Leftovers;
            if (!kept->Searched) *names = HiddenTemporaryNames(folderPath);
            kept->Searched = true;
        } else {
            guard.unlock();
            listed = HiddenTemporaryNames(folderPath);
        }
        std::vector<std::string> taken;
        std::erase_if(*names, [&](const std::string& name) {
            if (!IsTemporaryOf(name, prefix)) return false;
            taken.push_back(name);
            return true;
        });
        return taken;
    }

    // The lock `name` in `folder` as a further name of the run's lock file there: a
    // descriptor that shares its lock; none (-1) outside a run, before the folder has one, or
    // when the name is taken.
    int LinkLock(int folder, const std::string& name) {
        std::lock_guard<std::mutex> guard(Lock);
        TFolder* kept = Find(folder, false);
        if (!kept || !kept->LockFile.IsOpen()) return -1;
        if (name == kept->LockName) {
            // Held, as another run would find it; or no longer the lock file's name.
            if (!kept->LockNameFree || !IsOwnName(folder, name, *kept)) return -1;
            kept->LockNameFree = false;
            return ::fcntl(kept->LockFile.Fd(), F_DUPFD_CLOEXEC, 0);
        }
        if (::linkat(folder, kept->LockName.c_str(), folder, name.c_str(), 0) != 0) return -1;
        // Only the lock file's own name is linked: nothing else may have come in its place.
        if (!IsOwnName(folder, name, *kept)) {
            ::unlinkat(folder, name.c_str(), 0);
            return -1;
        }
        int fd = ::fcntl(kept->LockFile.Fd(), F_DUPFD_CLOEXEC, 0);
        if (fd < 0) {
            ::unlinkat(folder, name.c_str(), 0);
            return -1;
        }
        if (kept->LockNameFree) {
            RemoveOwnName(folder, *kept);
            kept->LockName = name;
            kept->LockNameFree = false;
        }
        return fd;
    }

    // The lock `name`, just taken on its own file `fd`, becomes the run's lock file in the
    // folder when it has none yet; true when it did (it is then ended by Unlock).
    bool Adopt(int folder, const std::string& name, int fd) {
        std::lock_guard<std::mutex> guard(Lock);
        TFolder* kept = Find(folder, true);
        if (!kept || kept->LockFile.IsOpen()) return false;
        TFileHandle lock(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
        TFileHandle folderCopy(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
        if (!lock.IsOpen() || !folderCopy.IsOpen()) return false;
        kept->LockFile = std::move(lock);
        kept->Folder = std::move(folderCopy);
        kept->LockName = name;
        kept->LockNameFree = false;
        return true;
    }

    // The lock `name` (a name of the run's lock file) ends; false when the caller removes the
    // name, true when it stays as the name further locks are linked from (until the next one,
    // or the run's end).
    bool Unlock(int folder, const std::string& name) {
        std::lock_guard<std::mutex> guard(Lock);
        TFolder* kept = Find(folder, false);
        if (!kept || name != kept->LockName || !kept->LockFile.IsOpen()) return false;
        kept->LockNameFree = true;
        return true;
    }

private:
    // Outputs waiting for their sync at most: few enough descriptors, and a batch large enough
    // for the disk to take the writes of many files together.
    static constexpr size_t kSyncBatch = 64;

    void SyncUnsynced() {
        for (auto& [file, path] : Unsynced)
            if (int error = ::fsync(file.Fd()) != 0 ? errno : file.Close())
                Failures.emplace_back(error, path);
        Unsynced.clear();
    }

    struct TFolder {
        bool Searched = false;
        std::vector<std::string> Leftovers;
        TFileHandle Folder;         // the folder, for the end of the run
        TFileHandle LockFile;       // the run's lock file in the folder, locked for the run
        std::string LockName;       // a name of it in the folder
        bool LockNameFree = false;  // no output's lock any more: kept to link from
    };

    // Whether `name` in `folder` is a name of the folder's lock file.
    static bool IsOwnName(int folder, const std::string& name, const TFolder& kept) {
        struct stat held {
        }, named{};
        return ::fstat(kept.LockFile.Fd(), &held) == 0 &&
               ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
               SameFile(held, named);
    }
    // Removes the lock file's kept name, unless something else has come in its place.
    static void RemoveOwnName(int folder, const TFolder& kept) {
        if (IsOwnName(folder, kept.LockName, kept)) ::unlinkat(folder, kept.LockName.c_str(), 0);
    }

    // The run's entry of the folder (made when `add`); null outside a run.
    TFolder* Find(int folder, bool add) {
        struct stat info {};
        if (Runs == 0 || ::fstat(folder, &info) != 0) return nullptr;
        std::pair<dev_t, ino_t> key{info.st_dev, info.st_ino};
        auto found = Folders.find(key);
        if (found != Folders.end()) return &found->second;
        return add ? &Folders[key] : nullptr;
    }

    static std::vector<std::string> HiddenTemporaryNames(const std::string& folderPath) {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry :
             std::filesystem::directory_iterator(folderPath.empty() ? "." : folderPath, error)) {
            std::string name = entry.path().filename().string();
            if (name.starts_with(".") && name.ends_with(".tmp")) names.push_back(std::move(name));
        }
        return names;
    }

    std::mutex Lock;
    int Runs = 0;
    std::map<std::pair<dev_t, ino_t>, TFolder> Folders;
    std::vector<std::pair<TFileHandle, std::string>> Unsynced;
    std::vector<std::pair<int, std::string>> Failures;  // errno and output of failed syncs
};

// Removes what killed runs of this user left beside the output: their temporary files and an
// unfinished backup. Called under the output's lock, so no live run owns any of them.
void RemoveLeftovers(int folder, const std::string& outputPath) {
    for (const std::string& name : TRunFolders::Shared().TakeLeftovers(
             folder, FileUtil::ExtractFilePath(outputPath), HiddenName(outputPath, ".")))
        FileUtil::RemoveOwnLeftover(folder, name);
}

// open(2) of a file that makes an output; raises EOutputError naming the output.
TFileHandle OpenOutput(const std::string& path, int flags, const std::string& outputPath) {
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) throw EOutputError(errno, outputPath);
    return TFileHandle(fd);
}

// Copies the file `name` to the new file `copyName` in the same folder, with its mode.
void CopyInFolder(int folder, const std::string& name, const std::string& copyName,
                  const std::string& reportedPath) {
    TFileHandle source(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!source.IsOpen()) throw EOutputError(errno, reportedPath);
    TFileHandle copy(FileUtil::CreateInFolder(folder, copyName, reportedPath));
    try {
        char buffer[1 << 16];
        for (;;) {
            ssize_t got = ::read(source.Fd(), buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) throw EOutputError(errno, reportedPath);
            if (got == 0) break;
            size_t written = 0;
            if (int error = copy.WriteAll({buffer, static_cast<size_t>(got)}, written))
                throw EOutputError(error, reportedPath);
        }
        struct stat info {};
        if (::fstat(source.Fd(), &info) != 0 || ::fchmod(copy.Fd(), info.st_mode & 07777) != 0)
            throw EOutputError(errno, reportedPath);
        if (int error = copy.Close()) throw EOutputError(error, reportedPath);
    } catch (...) {
        copy.Discard();
        ::unlinkat(folder, copyName.c_str(), 0);
        throw;
    }
}

}  // namespace

OutputFile::TOutputRun::TOutputRun() {
    TRunFolders::Shared().Begin();
}

OutputFile::TOutputRun::~TOutputRun() {
    TRunFolders::Shared().End();
}

void OutputFile::TOutputRun::Sync() {
    TRunFolders::Shared().Sync();
}

TOutputLock::TOutputLock(const std::string& outputPath)
    : name_(HiddenName(outputPath, ".lock")),
      folder_(FileUtil::OpenFolderOf(outputPath, outputPath)) {
    if (int fd = TRunFolders::Shared().LinkLock(folder_.Fd(), name_); fd >= 0) {
        file_ = TFileHandle(fd);
        shared_ = true;
        return;
    }
    // The lock file is removed on release; a run that opened it just before must then find
    // it gone and take a new one, so the file locked is checked to be the one at the name.
    for (;;) {
        int fd = ::openat(folder_.Fd(), name_.c_str(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) {
            // One left by a killed run of this user is taken over; anything else there (a
            // link, another user's file) is never written nor locked.
            fd =
                ::openat(folder_.Fd(), name_.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT) continue;
            struct stat info {};
            if (fd >= 0 &&
                (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())) {
                ::close(fd);
                fd = -1;
                errno = EEXIST;
            }
            if (fd < 0 && (errno == EEXIST || errno == ELOOP))
                throw EVellmarError("The lock \"" + FileUtil::ExtractFilePath(outputPath) + name_ +
                                    "\" of the output \"" + outputPath +
                                    "\" is another user's file or a link: the output is not "
                                    "written.");
        }
        if (fd < 0) throw EOutputError(errno, outputPath);
        TFileHandle file(fd);
        if (::flock(file.Fd(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK)
                throw EVellmarError("The output \"" + outputPath +
                                    "\" is being written by another run.");
            throw EOutputError(errno, outputPath);
        }
        struct stat held {
        }, named{};
        if (::fstat(file.Fd(), &held) == 0 &&
            ::fstatat(folder_.Fd(), name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(held, named)) {
            file_ = std::move(file);
            shared_ = TRunFolders::Shared().Adopt(folder_.Fd(), name_, file_.Fd());
            return;
        }
    }
}

TOutputLock::TOutputLock(TOutputLock&& other) noexcept
    : name_(std::move(other.name_)),
      folder_(std::move(other.folder_)),
      file_(std::move(other.file_)),
      shared_(other.shared_) {
    other.name_.clear();
}

TOutputLock& TOutputLock::operator=(TOutputLock&& other) noexcept {
    if (this != &other) {
        Release();
        name_ = std::move(other.name_);
        folder_ = std::move(other.folder_);
        file_ = std::move(other.file_);
        shared_ = other.shared_;
        other.name_.clear();
    }
    return *this;
}

void TOutputLock::Release() {
    if (!file_.IsOpen()) return;
    // While still held: no one else can own the file removed.
    if (!shared_ || !TRunFolders::Shared().Unlock(folder_.Fd(), name_))
        ::unlinkat(folder_.Fd(), name_.c_str(), 0);
    shared_ = false;
    file_.Discard();
    folder_.Discard();
}

namespace OutputFile {

std::string TemporaryNameFor(const std::string& outputPath) {
    return FileUtil::ExtractFilePath(outputPath) +
           HiddenName(outputPath, "." + std::to_string(::getpid()) + ".tmp");
}

bool IsWrittenThrough(const std::string& outputPath) {
    struct stat info {};
    return ::stat(outputPath.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

std::string OutputPathFor(const std::string& path) {
    // Link by link, each under the kernel's rule for its own folder, so that a link chain
    // never leads where the kernel would not follow it.
    std::string current = path;
    for (int hops = 0; FileUtil::MayFollowLink(current, path); ++hops) {
        if (hops == 40) throw EOutputError(ELOOP, path);
        // A device or FIFO is opened through its links by the kernel.
        if (IsWrittenThrough(current)) break;
        std::error_code error;
        std::string target = std::filesystem::read_symlink(current, error).string();
        if (error) throw EOutputError(error.value(), path);
        current = target.starts_with('/') ? target : FileUtil::ExtractFilePath(current) + target;
    }
    return current;
}

void ReplaceKeepingBackup(const std::string& temporary, const std::string& outputPath,
                          bool keepBackup) {
    TFileHandle folder(FileUtil::OpenFolderOf(outputPath, outputPath));
    const std::string name = FileUtil::ExtractFileName(outputPath);
    const std::string temporaryName = FileUtil::ExtractFileName(temporary);
    const unsigned mode = FileUtil::ModeToKeep(folder.Fd(), name);
    struct stat info {};
    if (keepBackup && ::fstatat(folder.Fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        // The backup is made beside the output while the output keeps its name; renaming it
        // into place replaces an older ".bak" (or whatever has that name) in one step.
        const std::string backup = outputPath + ".bak";
        const std::string pending = HiddenName(outputPath, ".bak.tmp");
        FileUtil::RemoveOwnLeftover(folder.Fd(), pending);
        if (::linkat(folder.Fd(), name.c_str(), folder.Fd(), pending.c_str(), 0) != 0)
            CopyInFolder(folder.Fd(), name, pending, backup);
        if (::renameat(folder.Fd(), pending.c_str(), folder.Fd(), (name + ".bak").c_str()) != 0) {
            int error = errno;
            ::unlinkat(folder.Fd(), pending.c_str(), 0);
            throw EOutputError(error, backup);
        }
    }
    // Readable by the user alone while written; as the previous output just before it shows.
    TFileHandle file(
        ::openat(folder.Fd(), temporaryName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.IsOpen() || ::fchmod(file.Fd(), mode) != 0) throw EOutputError(errno, outputPath);
    file.Discard();
    if (::renameat(folder.Fd(), temporaryName.c_str(), folder.Fd(), name.c_str()) != 0)
        throw EOutputError(errno, outputPath);
}

void SyncClosedFile(const std::string& path, const std::string& reportedPath) {
    TFileHandle file = OpenOutput(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC, reportedPath);
    if (::fsync(file.Fd()) != 0) throw EOutputError(errno, reportedPath);
    if (int error = file.Close()) throw EOutputError(error, reportedPath);
}

}  // namespace OutputFile

void TOutputFile::Open(const std::string& path, const TCompression& compression) {
    Abort();
    compressor_ = NewCompressor(compression);
    compressed_.clear();
    failed_ = false;
    // Standard output is whatever the caller made it (a pipe, a terminal, a file the shell
    // opened): written through as it is, never replaced by name.
    if (path == kStandardOutputPath) {
        int fd = ::dup(STDOUT_FILENO);
        if (fd < 0) throw EOutputError(errno, path);
        file_ = TFileHandle(fd);
        outputPath_ = path;
        return;
    }
    // Through a link (a user's shortcut) the file it names is the output: the link itself is
    // never replaced, nor a file made in its folder. A link another user may have planted in
    // a shared folder is refused before anything is written.
    std::string outputPath = OutputFile::OutputPathFor(path);
    if (OutputFile::IsWrittenThrough(outputPath)) {
        int noFollow = outputPath == path && !FileUtil::MayFollowLink(path, path) ? O_NOFOLLOW : 0;
        file_ = OpenOutput(outputPath, O_WRONLY | O_CLOEXEC | noFollow, outputPath);
        outputPath_ = outputPath;
        return;
    }
    TOutputLock lock(outputPath);
    TFileHandle folder(FileUtil::OpenFolderOf(outputPath, outputPath));
    RemoveLeftovers(folder.Fd(), outputPath);
    std::string temporary = OutputFile::TemporaryNameFor(outputPath);
    file_ = TFileHandle(
        FileUtil::CreateInFolder(folder.Fd(), FileUtil::ExtractFileName(temporary), outputPath));
    lock_ = std::move(lock);
    outputPath_ = outputPath;
    temporaryPath_ = std::move(temporary);
}

void TOutputFile::Write(std::string_view bytes) {
    if (failed_) Fail(EIO);
    if (!compressor_) return WriteToFile(bytes);
    compressed_.clear();
    try {
        compressor_->Compress(bytes, compressed_);
    } catch (const EVellmarError& e) {
        // A stream the compressor gave up on cannot be completed: the output failed.
        failed_ = true;
        throw EOutputError(EIO, outputPath_, e.what());
    }
    WriteToFile(compressed_);
}

void TOutputFile::WriteToFile(std::string_view bytes) {
    size_t written = 0;
    if (int error = file_.WriteAll(bytes, written)) Fail(error);
}

void TOutputFile::Fail(int error) {
    bool first = !failed_;
    failed_ = true;
    if (!first) throw EOutputError(EIO, outputPath_, "an earlier write to it failed");
    // The reader of a pipeline (head, a closed consumer) ends early; say so in its words.
    bool closedPipe = error == EPIPE && outputPath_ == kStandardOutputPath;
    throw EOutputError(error, outputPath_,
                       closedPipe ? "the reader of standard output closed it" : std::string());
}

void TOutputFile::Commit(const std::function<void()>& beforeReplace) {
    if (!file_.IsOpen()) return;
    try {
        if (failed_) Fail(EIO);
        if (compressor_) {
            compressed_.clear();
            compressor_->Finish(compressed_);
            WriteToFile(compressed_);
        }
        // Nothing is renamed over a previous output before its bytes are on disk; a new one
        // may wait for the run's next batch (its writing is started now).
        TFileHandle unsynced;
        if (!temporaryPath_.empty() && TRunFolders::Shared().MayDeferSync(outputPath_)) {
            ::sync_file_range(file_.Fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
            unsynced = TFileHandle(::fcntl(file_.Fd(), F_DUPFD_CLOEXEC, 0));
        }
        if (!temporaryPath_.empty() && !unsynced.IsOpen() && ::fsync(file_.Fd()) != 0) Fail(errno);
        if (int error = file_.Close()) Fail(error);
        if (beforeReplace) beforeReplace();
        if (!temporaryPath_.empty()) OutputFile::ReplaceKeepingBackup(temporaryPath_, outputPath_);
        if (unsynced.IsOpen()) TRunFolders::Shared().DeferSync(std::move(unsynced), outputPath_);
    } catch (...) {
        Abort();
        throw;
    }
    temporaryPath_.clear();
    compressor_.reset();
    lock_.Release();
}

bool TOutputFile::Abort() {
    file_.Discard();
    bool dropped = !temporaryPath_.empty();
    if (dropped) ::unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
    compressor_.reset();
    compressed_.clear();
    lock_.Release();
    return dropped;
}

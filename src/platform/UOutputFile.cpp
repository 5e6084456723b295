#include "platform/UOutputFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "platform/UExceptions.h"
#include "platform/UFileUtil.h"

namespace {

// A hidden name beside the output: "dir/.name" + suffix.
std::string HiddenSibling(const std::string& outputPath, const std::string& suffix) {
    return FileUtil::ExtractFilePath(outputPath) + "." + FileUtil::ExtractFileName(outputPath) +
           suffix;
}

// Removes what killed runs left beside the output: their temporary files and an unfinished
// backup. Called under the output's lock, so no live run owns any of them.
void RemoveLeftovers(const std::string& outputPath) {
    std::string folder = FileUtil::ExtractFilePath(outputPath);
    std::string prefix = "." + FileUtil::ExtractFileName(outputPath) + ".";
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(folder.empty() ? "." : folder, error)) {
        std::string name = entry.path().filename().string();
        if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        bool temporary =
            name.ends_with(".tmp") &&
            (middle == "bak" ||
             (!middle.empty() && middle.find_first_not_of("0123456789") == std::string::npos));
        if (temporary) ::unlink(entry.path().c_str());
    }
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

TOutputLock::TOutputLock(const std::string& outputPath)
    : path_(HiddenSibling(outputPath, ".lock")) {
    // The lock file is removed on release; a run that opened it just before must then find
    // it gone and take a new one, so the file locked is checked to be the one at the path.
    for (;;) {
        TFileHandle file(path_, O_RDWR | O_CREAT | O_CLOEXEC, 0600, outputPath);
        if (::flock(file.Fd(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK)
                throw EVellmarError("The output \"" + outputPath +
                                    "\" is being written by another run.");
            throw EInOutError(errno, outputPath);
        }
        struct stat held {
        }, named{};
        if (::fstat(file.Fd(), &held) == 0 && ::stat(path_.c_str(), &named) == 0 &&
            SameFile(held, named)) {
            file_ = std::move(file);
            return;
        }
    }
}

TOutputLock::TOutputLock(TOutputLock&& other) noexcept
    : path_(std::move(other.path_)), file_(std::move(other.file_)) {
    other.path_.clear();
}

TOutputLock& TOutputLock::operator=(TOutputLock&& other) noexcept {
    if (this != &other) {
        Release();
        path_ = std::move(other.path_);
        file_ = std::move(other.file_);
        other.path_.clear();
    }
    return *this;
}

void TOutputLock::Release() {
    if (!file_.IsOpen()) return;
    ::unlink(path_.c_str());  // while still held: no one else can own the file removed
    file_.Discard();
}

namespace OutputFile {

std::string TemporaryNameFor(const std::string& outputPath) {
    return HiddenSibling(outputPath, "." + std::to_string(::getpid()) + ".tmp");
}

bool IsWrittenThrough(const std::string& outputPath) {
    struct stat info {};
    return ::stat(outputPath.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

void ReplaceKeepingBackup(const std::string& temporary, const std::string& outputPath) {
    struct stat info {};
    if (::stat(outputPath.c_str(), &info) == 0) {
        // The backup is made beside the output while the output keeps its name; renaming it
        // into place replaces an older ".bak" in one step.
        std::string backup = outputPath + ".bak";
        std::string pending = HiddenSibling(outputPath, ".bak.tmp");
        ::unlink(pending.c_str());
        if (::link(outputPath.c_str(), pending.c_str()) != 0) {
            std::error_code error;
            std::filesystem::copy_file(outputPath, pending,
                                       std::filesystem::copy_options::overwrite_existing, error);
            if (error) throw EInOutError(error.value(), backup);
        }
        if (::rename(pending.c_str(), backup.c_str()) != 0) {
            int error = errno;
            ::unlink(pending.c_str());
            throw EInOutError(error, backup);
        }
    }
    if (::rename(temporary.c_str(), outputPath.c_str()) != 0) throw EInOutError(errno, outputPath);
}

}  // namespace OutputFile

void TOutputFile::Open(const std::string& path, const TCompression& compression) {
    Abort();
    compressor_ = NewCompressor(compression);
    compressed_.clear();
    // Standard output is whatever the caller made it (a pipe, a terminal, a file the shell
    // opened): written through as it is, never replaced by name.
    if (path == kStandardOutputPath) {
        int fd = ::dup(STDOUT_FILENO);
        if (fd < 0) throw EInOutError(errno, path);
        file_ = TFileHandle(fd);
        outputPath_ = path;
        return;
    }
    // Through a link (/dev/stdout, a user's shortcut) the file it names is the output: the
    // link itself is never replaced, nor a file made in its folder.
    std::string outputPath = path;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            outputPath = resolved;
            std::free(resolved);
        }
    }
    if (OutputFile::IsWrittenThrough(outputPath)) {
        file_ = TFileHandle(outputPath, O_WRONLY | O_CLOEXEC);
        outputPath_ = outputPath;
        return;
    }
    TOutputLock lock(outputPath);
    RemoveLeftovers(outputPath);
    std::string temporary = OutputFile::TemporaryNameFor(outputPath);
    file_ = TFileHandle(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644, outputPath);
    lock_ = std::move(lock);
    outputPath_ = outputPath;
    temporaryPath_ = std::move(temporary);
}

int TOutputFile::WriteAll(std::string_view bytes, size_t& written) {
    if (!compressor_) return file_.WriteAll(bytes, written);
    // Compressed bytes refused earlier go first: the stream stays in order.
    written = 0;
    if (int error = WriteCompressed()) return error;
    compressor_->Compress(bytes, compressed_);
    written = bytes.size();
    return WriteCompressed();
}

int TOutputFile::WriteCompressed() {
    size_t written = 0;
    int error = file_.WriteAll(compressed_, written);
    compressed_.erase(0, written);
    return error;
}

void TOutputFile::Commit() {
    if (!file_.IsOpen()) return;
    try {
        if (compressor_) {
            compressor_->Finish(compressed_);
            if (int error = WriteCompressed()) throw EInOutError(error, outputPath_);
        }
        if (!temporaryPath_.empty() && ::fsync(file_.Fd()) != 0)
            throw EInOutError(errno, outputPath_);
        file_.Close(outputPath_);
        if (!temporaryPath_.empty()) OutputFile::ReplaceKeepingBackup(temporaryPath_, outputPath_);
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

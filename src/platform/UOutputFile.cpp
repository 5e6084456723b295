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

// open(2) of a file that makes an output; raises EOutputError naming the output.
TFileHandle OpenOutput(const std::string& path, int flags, const std::string& outputPath,
                       unsigned mode = 0644) {
    int fd = ::open(path.c_str(), flags, mode);
    if (fd < 0) throw EOutputError(errno, outputPath);
    return TFileHandle(fd);
}

}  // namespace

TOutputLock::TOutputLock(const std::string& outputPath)
    : path_(HiddenSibling(outputPath, ".lock")) {
    // The lock file is removed on release; a run that opened it just before must then find
    // it gone and take a new one, so the file locked is checked to be the one at the path.
    for (;;) {
        TFileHandle file = OpenOutput(path_, O_RDWR | O_CREAT | O_CLOEXEC, outputPath, 0600);
        if (::flock(file.Fd(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK)
                throw EVellmarError("The output \"" + outputPath +
                                    "\" is being written by another run.");
            throw EOutputError(errno, outputPath);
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
            if (error) throw EOutputError(error.value(), backup);
        }
        if (::rename(pending.c_str(), backup.c_str()) != 0) {
            int error = errno;
            ::unlink(pending.c_str());
            throw EOutputError(error, backup);
        }
    }
    if (::rename(temporary.c_str(), outputPath.c_str()) != 0) throw EOutputError(errno, outputPath);
}

void SyncClosedFile(const std::string& path, const std::string& reportedPath) {
    TFileHandle file = OpenOutput(path, O_RDONLY | O_CLOEXEC, reportedPath);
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
        file_ = OpenOutput(outputPath, O_WRONLY | O_CLOEXEC, outputPath);
        outputPath_ = outputPath;
        return;
    }
    TOutputLock lock(outputPath);
    RemoveLeftovers(outputPath);
    std::string temporary = OutputFile::TemporaryNameFor(outputPath);
    file_ = OpenOutput(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, outputPath);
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
        if (!temporaryPath_.empty() && ::fsync(file_.Fd()) != 0) Fail(errno);
        if (int error = file_.Close()) Fail(error);
        if (beforeReplace) beforeReplace();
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

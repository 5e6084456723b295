#pragma once
// An output file that is replaced only when it is complete. The bytes go to a temporary file
// beside the output, made anew and readable by the user alone; Commit syncs it (in a run of
// many outputs a new one may be synced later, see OutputFile::TOutputRun), keeps the previous
// output as ".bak" and renames the new one over the output, so a failed, interrupted or killed
// run leaves the output and its
// ".bak" as they were. An output that is not a regular file (a FIFO, a device, standard
// output) is written straight through. While open, a lock beside the output keeps other runs
// from writing it at the same time; what killed runs left beside it is removed then.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/UCompressor.h"
#include "platform/UFileHandle.h"

// Holds the lock of one output path for other processes; released by the destructor.
class TOutputLock {
public:
    TOutputLock() = default;
    // Raises EVellmarError naming the output when another run holds its lock, EOutputError
    // when the lock cannot be made.
    explicit TOutputLock(const std::string& outputPath);
    TOutputLock(TOutputLock&& other) noexcept;
    TOutputLock& operator=(TOutputLock&& other) noexcept;
    ~TOutputLock() { Release(); }
    void Release();

private:
    std::string name_;    // of the lock file, in folder_
    TFileHandle folder_;  // the output's folder
    TFileHandle file_;
    // file_ shares the run's lock file of the folder (OutputFile::TOutputRun).
    bool shared_ = false;
};

namespace OutputFile {

// The name of standard output ("-" in a session's file name comes here).
constexpr const char* kStandardOutputPath = "/dev/stdout";

// The name of a new output's bytes until it is complete: hidden, beside the output, unique
// to this process.
std::string TemporaryNameFor(const std::string& outputPath);
// Where the bytes of the output named `path` go: the path itself, or what the links at it name
// when the kernel's rule lets them be followed (see FileUtil::MayFollowLink, which raises
// otherwise). Raises EVellmarError or EOutputError.
std::string OutputPathFor(const std::string& path);
// True for a path that names something other than a regular file or nothing.
bool IsWrittenThrough(const std::string& outputPath);
// Puts the complete file `temporary` in the place of `outputPath`. A previous output becomes
// outputPath + ".bak" (replacing an older one, or a link there); the output's name never goes
// missing. The new output gets the previous one's permission bits (a first one: 0666 less the
// umask). `temporary` is in the output's folder. Raises EOutputError, or EVellmarError when
// the backup's temporary name is another user's.
// Without `keepBackup` the previous output is just replaced.
void ReplaceKeepingBackup(const std::string& temporary, const std::string& outputPath,
                          bool keepBackup = true);
// While one lives (a run of many outputs), an output costs its folder neither a search nor a
// file of its own beyond its bytes: the leftovers beside the outputs (see TOutputFile::Open)
// are found by one search of each folder, and the locks of the outputs in a folder are names
// of one lock file, locked until the run ends. Leftovers come only from killed runs; one that
// a run killed meanwhile leaves is removed by the next run. The name of the last lock released
// in a folder stays (and holds its output for other runs) until the next lock there or the end.
// A new output (where nothing had its name) is put in place before its bytes are on disk,
// which happens in batches, at the latest by Sync or the end; a previous output is replaced
// only by bytes on disk.
class TOutputRun {
public:
    TOutputRun();
    // Syncs what Sync has not.
    ~TOutputRun();
    // Brings the run's new outputs to disk: before anything (a manifest) says they are
    // complete. Raises EOutputError naming the first one that could not be.
    static void Sync();
    TOutputRun(const TOutputRun&) = delete;
    TOutputRun& operator=(const TOutputRun&) = delete;
};
// Brings the bytes of the closed file `path` to the disk, so that a rename cannot put a file
// in place whose content a crash would lose. Raises EOutputError naming `reportedPath`.
void SyncClosedFile(const std::string& path, const std::string& reportedPath);

}  // namespace OutputFile

class TOutputFile {
public:
    static constexpr const char* kStandardOutputPath = OutputFile::kStandardOutputPath;
    TOutputFile() = default;
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;
    // Drops what is not committed.
    ~TOutputFile() { Abort(); }

    // Locks the output and opens where its bytes go, compressed as asked (the compressed
    // file is what replaces the output). Raises EOutputError, or EVellmarError when another
    // run holds the output.
    void Open(const std::string& outputPath, const TCompression& compression = {});
    bool IsOpen() const { return file_.IsOpen(); }
    // Writes every byte (through the compressor when there is one); raises EOutputError
    // naming the output. The output cannot be completed after a failed write.
    void Write(std::string_view bytes);
    // Completes the output (the end of a compressed stream included), syncs it, calls
    // `beforeReplace` (which may raise to keep the output from replacing the previous one)
    // and puts it in place. Raises EOutputError naming the output, or what `beforeReplace`
    // raised, and then has dropped it.
    void Commit(const std::function<void()>& beforeReplace = {});
    // Drops an unfinished output: its temporary file is removed; an output written straight
    // through keeps what reached it. True when a temporary file was removed.
    bool Abort();

private:
    // Writes the bytes into the file itself.
    void WriteToFile(std::string_view bytes);
    [[noreturn]] void Fail(int error);

    std::string outputPath_;
    std::string temporaryPath_;  // empty when written straight through
    TFileHandle file_;
    TOutputLock lock_;
    std::unique_ptr<TCompressor> compressor_;
    std::string compressed_;  // the compressor's latest piece
    bool failed_ = false;     // a write failed: the file lacks bytes
};

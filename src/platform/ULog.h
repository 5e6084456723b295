#pragma once
// Named loggers that fan each line out to their appenders: files appended line by line
// and bounded in-memory logs. Any thread may log: one program-wide lock covers the
// loggers, their appenders, the in-memory logs and the log files.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/UStrUtil.h"

enum class TLogLevel : uint8_t { Debug = 0, Info = 1, Warn = 2, Error = 3, Fatal = 4 };

// The tag written in front of a message of that level ("[debug]\t" for any unknown value).
const char* LogLevelTag(TLogLevel level);

// Appends one line to a log file: "[yyyy-mm-dd hh:mm:ss:zzz] " + text + CR LF, in the ANSI
// code page, the file opened and closed under the program-wide log lock and created readable
// by its owner only. An empty
// path writes nothing; a file that cannot be opened or written raises EInOutError.
void AppendLogLine(const std::string& path, const std::string& text);

// The lines that went to one log file. Until one was written, a failure raises (the file
// cannot be made); a later one (a full disk) is kept, and the lines after it are left out,
// so a run is not ended by its log.
struct TLogFileLines {
    std::string Path;
    bool Written = false;
    std::string Failure;  // why lines were left out; empty while none was

    // AppendLogLine to `path` (a new path starts afresh); true when this line failed first.
    bool Append(const std::string& path, const std::string& text);
};

// The current local time as "yyyy-mm-dd hh:mm:ss:zzz".
std::string LogTimeStamp();

class TLogAppender {
public:
    virtual ~TLogAppender() = default;
    virtual void Append(const std::string& line) = 0;

    TLogLevel Level() const { return level_; }
    void SetDebugLevel() { level_ = TLogLevel::Debug; }
    void SetInfoLevel() { level_ = TLogLevel::Info; }
    void SetErrorLevel() { level_ = TLogLevel::Error; }

private:
    TLogLevel level_ = TLogLevel::Debug;
};

// Lines to a file as TLogFileLines writes them; whoever owns the appender reports Failure.
class TFileLogAppender : public TLogAppender {
public:
    explicit TFileLogAppender(std::string path) : path_(std::move(path)) {}
    void Append(const std::string& line) override { lines_.Append(path_, line); }
    const std::string& Path() const { return path_; }
    const std::string& Failure() const { return lines_.Failure; }

private:
    std::string path_;
    TLogFileLines lines_;
};

// Keeps its lines in memory; with a maximum length it trims itself to the last characters
// once every thousand appends.
class TMemoryLogAppender : public TLogAppender {
public:
    explicit TMemoryLogAppender(int32_t maximumLength = 0) : maximumLength_(maximumLength) {}
    void Append(const std::string& line) override;
    // All lines, each ending with CR LF.
    std::string GetText() const;
    void Clear();

private:
    int32_t appendCounter_ = 0;
    std::vector<std::string> lines_;
    int32_t maximumLength_;
};

// Sends each line to its appenders, in the order they were attached. It does not own them.
class TLogger {
public:
    void AddAppender(TLogAppender* appender);
    void RemoveAppender(TLogAppender* appender);
    void Log(TLogLevel level, const std::string& text);
    void Debug(const std::string& text) { Log(TLogLevel::Debug, text); }
    void Info(const std::string& text) { Log(TLogLevel::Info, text); }
    void Error(const std::string& text) { Log(TLogLevel::Error, text); }

private:
    std::vector<TLogAppender*> appenders_;
};

// While it lives, every line logged on the thread that made it, on any logger, goes to the
// sink instead of the appenders. A thread working beside others hands its lines this way to
// the one that writes them in order; that one sends them on with TLogger::Log.
class TThreadLogDiversion {
public:
    using TSink = std::function<void(TLogger& logger, TLogLevel level, const std::string& text)>;
    explicit TThreadLogDiversion(TSink sink);
    ~TThreadLogDiversion();
    TThreadLogDiversion(const TThreadLogDiversion&) = delete;
    TThreadLogDiversion& operator=(const TThreadLogDiversion&) = delete;

private:
    friend class TLogger;
    TSink Sink;
    TThreadLogDiversion* Previous;
};

// Registry of loggers by name (letter case ignored); a logger is made on first request.
class TLog {
public:
    static TLogger& GetLogger(const std::string& name);
    static TLogger& Global() { return GetLogger("Global"); }

private:
    static std::map<std::string, std::unique_ptr<TLogger>, StrUtil::LessText>& Registry();
};

// The in-memory debug log attached to "Global" for the whole program run.
class TDebugHelper {
public:
    static constexpr int32_t kMaximumLength = 524288;
    static std::string GetLogText();
    static void ClearLog();
    static TMemoryLogAppender& Appender();
};

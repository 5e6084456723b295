#pragma once
// The error types of the program. Every error carries its exact message text.
#include <stdexcept>
#include <string>

// Base of every error the program raises itself.
class EVellmarError : public std::runtime_error {
public:
    explicit EVellmarError(const std::string& message) : std::runtime_error(message) {}
    // What the log records beside the message to explain it (a server's DETAIL and HINT);
    // empty for most errors.
    virtual std::string Details() const { return {}; }
};

// The message of an error, then its details when it has any: the text of its log line.
std::string ErrorLogText(const std::exception& error);

// A silent abort: unwinds without any message being shown or logged.
class EAbort : public EVellmarError {
public:
    EAbort() : EVellmarError("Operation aborted") {}
};

// An input/output failure of the operating system on a file.
class EInOutError : public EVellmarError {
public:
    EInOutError(int errorCode, const std::string& path);
    int ErrorCode() const { return errorCode_; }
    // The file is held by another program or the user may not write it: the failures that
    // closing the file elsewhere or fixing its rights can mend.
    bool IsFileInUseOrDenied() const;

protected:
    EInOutError(int errorCode, const std::string& path, const std::string& detail);

private:
    int errorCode_;
};

// A failure to write an output's bytes: the data file, its compressed stream, the bad-record
// file or a part of a workbook (a full disk, a closed pipe, a file too large, a failing close
// or sync). It ends the item at once and never counts as a row's own error: the item's output
// is dropped and the previous one stays.
class EOutputError : public EInOutError {
public:
    // `detail`, when given, says what of the output failed or why (a sheet's temporary part).
    EOutputError(int errorCode, const std::string& path, const std::string& detail = {});
    // The output's name; empty when the code that failed does not know it.
    const std::string& Path() const { return path_; }
    const std::string& Detail() const { return detail_; }

private:
    std::string path_;
    std::string detail_;
};

// A text that cannot be read as the number or date it should be.
class EConvertError : public EVellmarError {
public:
    using EVellmarError::EVellmarError;
};

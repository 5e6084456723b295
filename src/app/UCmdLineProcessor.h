#pragma once
// The unattended run: name=value parameters, the "cmdline" log on the file named by
// `logfile`, and the processing step of the concrete processor.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/UCmdLineParams.h"
#include "platform/ULog.h"

class TSessionObjectFactory;

class TCmdLineProcessor {
public:
    // The first line of --help; also closes the message about parameters that cannot run.
    static constexpr const char* kUsageLine = "Usage: vellmar [name=value ...]";

    TCmdLineProcessor();
    virtual ~TCmdLineProcessor();

    // Runs the processing step under an error guard; false when there are no parameters,
    // when the step fails, or when it raises (the error is logged on "cmdline").
    bool Process(const std::vector<std::string>& params);

    void SetSessionObjectFactory(TSessionObjectFactory* factory) { sessionFactory_ = factory; }

    // True when an error-level line was logged on "cmdline" during Process.
    bool LoggedErrors() const { return errorCount_ > 0; }
    // The exit code of the run: the first failure recorded by Fail, else kExitRunFailed when
    // Process failed or an error was logged on "cmdline", else kExitSuccess.
    int ExitCode() const;
    const std::string& LogFile() const { return logFile_; }

    // The value of the first parameter with this name (see CmdLineParams::Value).
    std::string ParamValue(const std::string& name) const {
        return CmdLineParams::Value(params_, name);
    }

    // "--help"/"-h" and "--version" as the only parameter print to `out` instead of running.
    static bool HandleInformationRequest(const std::vector<std::string>& params, std::ostream& out);

protected:
    virtual bool DoProcess() { return false; }
    // Records why the run fails (a TExitCode); the first one counts.
    void Fail(int exitCode) {
        if (failure_ == 0) failure_ = exitCode;
    }
    TSessionObjectFactory* SessionFactory() const { return sessionFactory_; }
    static TLogger& Logger() { return TLog::GetLogger("cmdline"); }
    const std::vector<std::string>& Params() const { return params_; }

private:
    class TErrorCounter;
    class TStandardErrorAppender;
    std::vector<std::string> params_;
    std::string logFile_;
    std::unique_ptr<TFileLogAppender> logFileAppender_;
    std::unique_ptr<TErrorCounter> errorCounter_;
    std::unique_ptr<TStandardErrorAppender> standardError_;
    TSessionObjectFactory* sessionFactory_ = nullptr;  // not owned
    int errorCount_ = 0;
    int failure_ = 0;
    bool processed_ = false;
};

#pragma once
// The command-line processor of the database-to-file products: logs on to the source
// (and destination) database, then runs what the parameters ask for.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/UCmdLineProcessor.h"

class TDBConvertObjectFactory;
class TDBObjectFactory;
class TRunManifest;

class TDBConvertCmdLineProcessor : public TCmdLineProcessor {
public:
    void SetSourceDBObjectFactory(TDBObjectFactory* factory) { sourceFactory_ = factory; }
    void SetDestDBObjectFactory(TDBObjectFactory* factory) { destFactory_ = factory; }
    void SetSourceConvertObjectFactory(TDBConvertObjectFactory* factory) {
        sourceConvert_ = factory;
    }
    void SetDestConvertObjectFactory(TDBConvertObjectFactory* factory) { destConvert_ = factory; }
    TDBConvertCmdLineProcessor();
    ~TDBConvertCmdLineProcessor() override;

    // Writes the run's manifest (manifest=FILE) with the exit code and returns the exit code,
    // which becomes a failure when the manifest cannot be written.
    int FinishManifest(int exitCode);

protected:
    bool DoProcess() override;
    // Logs on every side that has a database, from the logon parameters or from the
    // session file's "SourceDB"/"TargetDB" section; false (with the reason logged on
    // "cmdline") when a side could not log on.
    bool LogonDatabases();

    // Runs every session listed in the workspace file, one path per line as it stands.
    void RunWorkspace();
    // Runs the session file named by `session_`.
    void RunSession();
    // Runs the script file on the database the target chooses ("source", "dest", "check").
    void RunScript();

private:
    // Why the parameters cannot run: the first one whose name the run does not know or
    // whose file is not given; empty when they can.
    std::string ParamError() const;
    // The session or workspace file named is missing: logged, and the run's code set.
    bool MissingFile(const std::string& kind, const std::string& path);
    bool SessionHasSection(const std::string& section) const;
    // The read time-out the parameter read_timeout gives; none when it is not given.
    std::optional<std::chrono::seconds> ReadTimeoutParam() const;
    void LogLogon(const TDBObjectFactory& factory);

    std::unique_ptr<TRunManifest> manifest_;
    std::string workspace_;
    std::string session_;
    std::string scriptFile_;
    std::string scriptTarget_;
    TDBObjectFactory* sourceFactory_ = nullptr;
    TDBObjectFactory* destFactory_ = nullptr;
    TDBConvertObjectFactory* sourceConvert_ = nullptr;
    TDBConvertObjectFactory* destConvert_ = nullptr;
};

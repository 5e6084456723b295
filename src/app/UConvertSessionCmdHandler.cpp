#include "app/UConvertSessionCmdHandler.h"

#include "app/UApp.h"
#include "app/UDBConvertApp.h"
#include "app/URunManifest.h"
#include "db/UDBObjectFactory.h"
#include "db/UUniConnection.h"
#include "platform/UExceptions.h"
#include "platform/UIniFile.h"
#include "session/UConvertSession.h"
#include "session/UConvertTypeOptions.h"
#include "session/USessionExecutor.h"
#include "session/USessionObjectFactory.h"

std::optional<int32_t> TConvertSessionCmdHandler::ParseJobs(const std::string& text) {
    long long value = 0;
    if (!TIniFile::TryParseInteger(text, value) || value < 1 || value > kMaxJobs)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

std::string TConvertSessionCmdHandler::JobsRule() {
    return "a whole number from 1 to " + std::to_string(kMaxJobs);
}

bool TConvertSessionCmdHandler::Execute(const std::string& sessionFile, const std::string& logFile,
                                        TRunManifest* runManifest, int32_t jobs,
                                        std::optional<std::chrono::seconds> readTimeout) {
    std::unique_ptr<TConvertSession> session = factory_.LoadSession(sessionFile);
    const TIniFile keys(ExpandFileName(sessionFile));
    if (jobs <= 0) {
        std::string text = keys.ReadString(session->Section(), "Jobs", "");
        std::optional<int32_t> parsed = text.empty() ? 1 : ParseJobs(text);
        if (!parsed)
            throw EVellmarError("Session file \"" + sessionFile + "\": the key Jobs is \"" +
                                text + "\"; it must be " + JobsRule() + ".");
        jobs = *parsed;
    }
    if (!readTimeout) {
        std::string text = keys.ReadString(session->Section(), "ReadTimeout", "");
        readTimeout = text.empty() ? std::chrono::seconds(0) : TUniConnection::ParseReadTimeout(text);
        if (!readTimeout)
            throw EVellmarError("Session file \"" + sessionFile + "\": the key ReadTimeout is \"" +
                                text + "\"; it must be " + TUniConnection::ReadTimeoutRule() + ".");
    }
    // The run's other connections are opened from this one and take it over.
    if (TDBObjectFactory* database = session->SourceDB().DBFactory)
        database->GetConnection().SetReadTimeout(*readTimeout);
    std::unique_ptr<TOutputer> outputer = factory_.CreateOutputer(logFile);
    std::unique_ptr<TSessionExecutor> executor = factory_.CreateExecutor();
    AppRefs::CurrentConvertType = &session->ConvertType();
    executor->SetSession(session.get());
    executor->SetJobs(jobs);
    executor->Outputer = outputer.get();
    bool done = executor->Execute() && executor->AllSucceeded();
    std::string ownManifest =
        runManifest ? std::string() : keys.ReadString("Unload", "Manifest", "");
    if (runManifest) {
        runManifest->AddSession(sessionFile, executor->SnapshotRead(), executor->ItemResults());
    } else if (!ownManifest.empty()) {
        TRunManifest manifest(ownManifest);
        if (AppRefs::SourceDBObjectFactory) {
            const TUniConnection& connection = AppRefs::SourceDBObjectFactory->GetConnection();
            manifest.SetDatabase(connection.Server, connection.Database);
        }
        manifest.AddSession(sessionFile, executor->SnapshotRead(), executor->ItemResults());
        manifest.Write(done ? kExitSuccess : kExitItemFailed);
    }
    // The convert type belongs to the session released below.
    AppRefs::CurrentConvertType = nullptr;
    executor.reset();
    outputer.reset();
    session.reset();
    return done;
}

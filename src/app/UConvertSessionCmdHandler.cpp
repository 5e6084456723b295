#include "app/UConvertSessionCmdHandler.h"

#include "app/UApp.h"
#include "app/UDBConvertApp.h"
#include "app/URunManifest.h"
#include "db/UDBObjectFactory.h"
#include "db/UUniConnection.h"
#include "platform/UIniFile.h"
#include "session/UConvertSession.h"
#include "session/UConvertTypeOptions.h"
#include "session/USessionExecutor.h"
#include "session/USessionObjectFactory.h"

bool TConvertSessionCmdHandler::Execute(const std::string& sessionFile, const std::string& logFile,
                                        TRunManifest* runManifest) {
    std::unique_ptr<TConvertSession> session = factory_.LoadSession(sessionFile);
    std::unique_ptr<TOutputer> outputer = factory_.CreateOutputer(logFile);
    std::unique_ptr<TSessionExecutor> executor = factory_.CreateExecutor();
    AppRefs::CurrentConvertType = &session->ConvertType();
    executor->SetSession(session.get());
    executor->Outputer = outputer.get();
    bool done = executor->Execute() && executor->AllSucceeded();
    std::string ownManifest =
        runManifest ? std::string()
                    : TIniFile(ExpandFileName(sessionFile)).ReadString("Unload", "Manifest", "");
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

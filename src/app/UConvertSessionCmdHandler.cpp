#include "app/UConvertSessionCmdHandler.h"

#include "session/UConvertSession.h"
#include "session/UConvertTypeOptions.h"
#include "session/USessionExecutor.h"
#include "session/USessionObjectFactory.h"

bool TConvertSessionCmdHandler::Execute(const std::string& sessionFile,
                                        const std::string& logFile) {
    std::unique_ptr<TConvertSession> session = factory_.LoadSession(sessionFile);
    std::unique_ptr<TOutputer> outputer = factory_.CreateOutputer(logFile);
    std::unique_ptr<TSessionExecutor> executor = factory_.CreateExecutor();
    AppRefs::CurrentConvertType = &session->ConvertType();
    executor->SetSession(session.get());
    executor->Outputer = outputer.get();
    bool done = executor->Execute() && executor->AllSucceeded();
    // The convert type belongs to the session released below.
    AppRefs::CurrentConvertType = nullptr;
    executor.reset();
    outputer.reset();
    session.reset();
    return done;
}

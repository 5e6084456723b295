#include "app/UDBConvertCmdLineProcessor.h"

bool TDBConvertCmdLineProcessor::DoProcess() {
    // Logon and the session, workspace and script runs are added with the database layer.
    Logger().Error("This build cannot log on to a database yet.");
    return false;
}

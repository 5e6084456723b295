#include "db/UUniSqlExecutor.h"

#include "db/UUniConnection.h"
#include "platform/ULog.h"

bool TUniSqlExecutor::Execute(const std::string& sql) {
    LogStatement(sql);
    success_ = true;
    if (!connection_) throw EDatabaseError("Connection is not opened.");
    TUniScript script(*connection_);
    script.SQL = sql;
    // The script stops at the first failing statement; its error then reaches the caller.
    script.OnError = [this](const std::string& statement, const std::exception& error) {
        success_ = false;
        TLog::GetLogger("cmdline").Error("Run sql error: " + MaskSqlPasswords(statement) + "\r\n" +
                                         error.what());
    };
    script.Execute();
    return success_;
}

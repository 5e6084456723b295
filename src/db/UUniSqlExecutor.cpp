#include "db/UUniSqlExecutor.h"

#include "app/ULog.h"
#include "db/UUniConnection.h"

bool TUniSqlExecutor::Execute(const std::string& sql) {
    LogStatement(sql);
    success_ = true;
    if (!connection_) throw EDatabaseError("Connection is not opened.");
    TUniScript script(*connection_);
    script.SQL = sql;
    try {
        script.Execute();
    } catch (const EDatabaseError& e) {
        success_ = false;
        TLog::GetLogger("cmdline").Error("Run sql error: " + MaskSqlPasswords(e.Statement()) +
                                         "\r\n" + e.what());
        throw;
    }
    return success_;
}

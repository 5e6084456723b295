#include "app/UDBConvertCmdLineProcessor.h"

#include "db/UDBLogon.h"
#include "db/UDBObjectFactory.h"
#include "db/ULogonOption.h"
#include "db/UUniConnection.h"
#include "platform/UIniFile.h"

bool TDBConvertCmdLineProcessor::DoProcess() {
    session_ = ParamValue("session");
    if (!LogonDatabases()) return false;
    // The session, workspace and script runs join here with the session layer.
    if (!ParamValue("workspace").empty())
        Logger().Error("Running a workspace is not available yet.");
    else if (!session_.empty())
        Logger().Error("Running a session is not available yet.");
    else if (!ParamValue("source_sql").empty() || !ParamValue("dest_sql").empty() ||
             !ParamValue("sql").empty())
        Logger().Error("Running an SQL script is not available yet.");
    return true;
}

bool TDBConvertCmdLineProcessor::SessionHasSection(const std::string& section) const {
    return !session_.empty() && TIniFile(session_).SectionExists(section);
}

bool TDBConvertCmdLineProcessor::LogonDatabases() {
    if (!sourceFactory_ && !destFactory_) return true;
    bool logonParams = false;
    for (const std::string& param : Params()) {
        std::string name = StrUtil::ToLower(ParamName(param));
        if (name.find("database") != std::string::npos || name.find("server") != std::string::npos)
            logonParams = true;
    }
    try {
        if (sourceFactory_) {
            TDBLogon& logon = sourceFactory_->GetDBLogon();
            bool connected = false;
            if (logonParams) {
                connected = logon.LogonByParams(Params());
            } else if (SessionHasSection("SourceDB")) {
                connected = logon.LogonByIni(session_, "SourceDB");
            } else if (destFactory_ == sourceFactory_ && SessionHasSection("TargetDB")) {
                connected = logon.LogonByIni(session_, "TargetDB");
            } else {
                Logger().Error("Can not logon Source DB, no cmd params, no ini values.");
                return false;
            }
            if (!connected) return false;
            LogLogon(*sourceFactory_);
        }
        if (destFactory_ && destFactory_ != sourceFactory_) {
            TDBLogon& logon = destFactory_->GetDBLogon();
            bool connected = false;
            if (logonParams) {
                connected = logon.LogonByParams(Params());
            } else if (SessionHasSection("TargetDB")) {
                connected = logon.LogonByIni(session_, "TargetDB");
            } else {
                Logger().Error("Can not logon Target DB, no cmd params, no ini values.");
                return false;
            }
            if (!connected) return false;
            LogLogon(*destFactory_);
        }
    } catch (const std::exception& e) {
        Logger().Error(e.what());
        return false;
    }
    return true;
}

void TDBConvertCmdLineProcessor::LogLogon(const TDBObjectFactory& factory) {
    TDBLogon& logon = factory.GetDBLogon();
    Logger().Info("Logged on to " + logon.GetConnectionName() + " (" +
                  logon.GetLogonOption().GetTypeCaption() + " " +
                  factory.GetConnection().ServerVersion() + ").");
}

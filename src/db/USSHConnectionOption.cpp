#include "db/USSHConnectionOption.h"

#include "db/UCryptUtil.h"
#include "db/USSHConnection.h"
#include "db/UUniConnection.h"
#include "platform/UIniFile.h"
#include "platform/USettingsStore.h"

void OpenSSHTunnel(TUniConnection& connection, TSSHConnection& tunnel) {
    tunnel.DestPort = connection.Port > 0 ? connection.Port : TUniConnection::kDefaultPort;
    tunnel.Connect();
    connection.Server = tunnel.SocketFolder();
    connection.ShownServer = tunnel.SSHHost;
    connection.Port = tunnel.SocketNumber();
}

void TSSHConnectionOption::LoadFromRegistry(const TSettingsStore& store, const std::string& key) {
    SSHHost = store.ReadString(key, "SSHHost").value_or("");
    SSHPort = static_cast<int>(store.ReadInteger(key, "SSHPort").value_or(22));
    SSHUserName = store.ReadString(key, "SSHUserName").value_or("");
    SSHSavePassword = store.ReadInteger(key, "SSHSavePassword").value_or(0) != 0;
    SSHPasswordEncrypted = store.ReadInteger(key, "SSHPasswordEncrypted").value_or(0) != 0;
    SSHPassword = store.ReadString(key, "SSHPassword").value_or("");
    // The flag describes the stored text only: it stays set although SSHPassword is now in clear.
    if (SSHPasswordEncrypted && !SSHPassword.empty()) SSHPassword = UnscramblePassword(SSHPassword);
}

void TSSHConnectionOption::SaveToRegistry(TSettingsStore& store, const std::string& key) const {
    store.WriteString(key, "SSHHost", SSHHost);
    store.WriteInteger(key, "SSHPort", SSHPort);
    store.WriteString(key, "SSHUserName", SSHUserName);
    store.WriteInteger(key, "SSHSavePassword", SSHSavePassword ? 1 : 0);
    // Written as 1 whatever the member holds, because the password below is stored either
    // scrambled or empty.
    store.WriteInteger(key, "SSHPasswordEncrypted", 1);
    store.WriteString(
        key, "SSHPassword",
        SSHSavePassword && !SSHPassword.empty() ? ScramblePassword(SSHPassword) : std::string());
}

void TSSHConnectionOption::LoadFromIni(const TIniFile& ini, const std::string& section) {
    SSHHost = ini.ReadString(section, "SSHHost", "");
    SSHPort = static_cast<int>(ini.ReadInteger(section, "SSHPort", 22));
    SSHUserName = ini.ReadString(section, "SSHUserName", "");
    SSHSavePassword = ini.ReadBool(section, "SSHSavePassword", false);
    SSHPasswordEncrypted = ini.ReadBool(section, "SSHPasswordEncrypted", false);
    SSHPassword = ini.ReadString(section, "SSHPassword", "");
    if (SSHPasswordEncrypted && !SSHPassword.empty()) SSHPassword = UnscramblePassword(SSHPassword);
}

void TSSHConnectionOption::SaveToIni(TIniFile& ini, const std::string& section) const {
    ini.WriteString(section, "SSHHost", SSHHost);
    ini.WriteInteger(section, "SSHPort", SSHPort);
    ini.WriteString(section, "SSHUserName", SSHUserName);
    ini.WriteBool(section, "SSHSavePassword", SSHSavePassword);
    ini.WriteBool(section, "SSHPasswordEncrypted", true);
    ini.WriteString(section, "SSHPassword",
                    SSHPassword.empty() ? std::string() : ScramblePassword(SSHPassword));
}

void TSSHConnectionOption::ReadFrom(const TSSHConnection& tunnel) {
    SSHHost = tunnel.SSHHost;
    SSHPort = tunnel.SSHPort;
    SSHUserName = tunnel.SSHUserName;
    SSHPassword = tunnel.SSHPassword;
}

// The tunnel's AuthenticationKind, KeyFile and DestPort keep their values.
void TSSHConnectionOption::ApplyTo(TSSHConnection& tunnel) const {
    tunnel.SSHHost = SSHHost;
    tunnel.SSHPort = SSHPort;
    tunnel.SSHUserName = SSHUserName;
    tunnel.SSHPassword = SSHPassword;
}

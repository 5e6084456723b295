#pragma once
// The SSH tunnel settings as they travel with the connection settings (settings store,
// session file), and the step that opens the tunnel for a connection.
#include <string>

class TIniFile;
class TSettingsStore;
class TUniConnection;
class TSSHConnection;

// Opens the tunnel for the connection and points the connection at its local end.
void OpenSSHTunnel(TUniConnection& connection, TSSHConnection& tunnel);

class TSSHConnectionOption {
public:
    std::string SSHHost;
    int SSHPort = 22;
    std::string SSHUserName;
    bool SSHSavePassword = false;
    std::string SSHPassword;
    bool SSHPasswordEncrypted = false;

    void LoadFromRegistry(const TSettingsStore& store, const std::string& key);
    void SaveToRegistry(TSettingsStore& store, const std::string& key) const;
    void LoadFromIni(const TIniFile& ini, const std::string& section);
    void SaveToIni(TIniFile& ini, const std::string& section) const;
    // Host, port, user name and password; the two flags are not carried.
    void ReadFrom(const TSSHConnection& tunnel);
    void ApplyTo(TSSHConnection& tunnel) const;
};

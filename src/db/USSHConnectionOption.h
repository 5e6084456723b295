#pragma once
// The SSH tunnel as the logon sees it, and its settings as they travel with the
// connection settings (settings store, session file). The tunnel itself is created by
// its registered class name; a build without one refuses settings that ask for SSH.
#include <string>

#include "platform/UObject.h"

class TIniFile;
class TSettingsStore;
class TUniConnection;

// Forwards a free local port through an SSH server to the database port on that host.
class TSSHTunnel : public TObject {
public:
    static constexpr const char* kClassName = "USSHConnection.TSSHConnection";
    static constexpr int kFirstLocalPort = 4217;

    std::string SSHHost;
    int SSHPort = 0;
    std::string SSHUserName;
    std::string SSHPassword;
    int LocalPort = kFirstLocalPort;  // the first port tried; keeps the last one found
    int DestPort = 0;

    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    virtual bool IsActive() const = 0;
};

// Opens the tunnel for the connection and points the connection at its local end.
// Raises "SSH tunneling is not available in this build." when there is no tunnel.
void OpenSSHTunnel(TUniConnection& connection, TSSHTunnel* tunnel);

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
    void ReadFrom(const TSSHTunnel& tunnel);
    void ApplyTo(TSSHTunnel& tunnel) const;
};

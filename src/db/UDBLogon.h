#pragma once
// The logon of one database in use: it owns the connection, the connection settings,
// the SSH tunnel and (in a window run) the logon dialog, and logs on from the dialog, a
// session file's section or command-line parameters.
#include <memory>
#include <string>
#include <vector>

#include "platform/UObject.h"

class TDBLogonForm;
class TDBLogonOption;
class TSSHConnection;
class TUniConnection;
class TUniProvider;

class TDBLogon : public TObject {
public:
    explicit TDBLogon(const std::string& kind);
    ~TDBLogon() override;

    const std::string& DBKind() const { return kind_; }
    TUniConnection& Connection() const { return *connection_; }
    // The SSH tunnel, made on first use (its key store folder is created then).
    TSSHConnection& SSHConnection();
    TDBLogonOption& GetLogonOption() const { return *option_; }

    // Shows the logon dialog; true when the connection is open afterwards. The dialog
    // class is created on first use ("Can not find class type: ..." without one).
    bool LogonByForm();
    // The settings of a session file's section; raises "Can not via ini login database "
    // + database + ". " + the reason (". At SSH connect: " + reason for the tunnel).
    bool LogonByIni(const std::string& fileName, const std::string& section);
    // The command-line parameters; raises "Can not via cmd login database " + database
    // + ". " + the reason. No tunnel is opened on this road.
    bool LogonByParams(const std::vector<std::string>& params);
    void Logoff();
    bool IsConnected() const;
    // True when the connection answers a test statement; otherwise it is reopened once
    // and a failure is shown to the user (the dialog's message box, else the log).
    bool CheckConnection();
    std::string GetConnectionName() const;

private:
    TDBLogonForm& Form();
    void ShowErrorMessage(const std::string& text);

    std::string kind_;
    std::unique_ptr<TUniProvider> provider_;
    std::unique_ptr<TUniConnection> connection_;
    std::unique_ptr<TSSHConnection> tunnel_;
    std::unique_ptr<TDBLogonForm> form_;
    std::unique_ptr<TDBLogonOption> option_;
};

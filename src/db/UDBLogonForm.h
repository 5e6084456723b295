#pragma once
// The logon dialog as the core sees it. The window run registers the dialog class of
// each kind ("UPostgresLogonForm.TPostgresLogonForm"); the core hands it the
// connection, the tunnel and the settings and shows it modally. The Qt-free parts of
// the dialog's work (connecting, remembering the connection) live here.
#include <string>
#include <vector>

#include "platform/UObject.h"

class TDBLogonOption;
class TSSHConnection;
class TUniConnection;

enum class TFormUseMode { fumConfig, fumSingleLogon, fumMultiLogon, fumSwitchLogon };

class TDBLogonForm : public TComponent {
public:
    using TComponent::TComponent;

    TFormUseMode FormUseMode() const { return formUseMode_; }
    virtual void SetFormUseMode(TFormUseMode mode) { formUseMode_ = mode; }
    TUniConnection* Connection() const { return connection_; }
    // Also runs InitForm.
    void SetConnection(TUniConnection* connection);
    TSSHConnection* SSHConnection() const { return sshConnection_; }
    void SetSSHConnection(TSSHConnection* tunnel) { sshConnection_ = tunnel; }
    TDBLogonOption* DBLogonOption() const { return option_; }
    void SetDBLogonOption(TDBLogonOption* option) { option_ = option; }

    // The window system's modal show; returns when the dialog has closed.
    virtual void ShowModal() = 0;
    // Shows a message box with the text (a lost connection that could not be reopened).
    virtual void ShowErrorMessage(const std::string& text) = 0;

    virtual void InitForm() = 0;
    // Opens the tunnel when the settings ask for it, then the connection.
    virtual void ConnectDatabase();
    virtual bool ValidateInput() = 0;
    virtual void BeforeConnect() {}
    virtual std::string ErrorSuffix() const { return {}; }
    virtual void OptionToForm(const TDBLogonOption& option) = 0;
    virtual void FormToOption(TDBLogonOption& option) = 0;

protected:
    // The connect button's work after the input was checked: the dialog's values into
    // the settings and onto the connection, connect, and remember the connection under
    // its name as the one used last. A failure raises its message + ErrorSuffix.
    void ConnectAndRemember();
    // The name to select at first among the remembered connections (the one used last
    // when it is listed, else the first); empty when none is remembered.
    std::string InitialConnectionName(const std::vector<std::string>& names) const;
    // Loads the remembered connection into the settings and shows them.
    void SelectRecentConnection(const std::string& name);

private:
    TFormUseMode formUseMode_ = TFormUseMode::fumConfig;
    TUniConnection* connection_ = nullptr;
    TSSHConnection* sshConnection_ = nullptr;
    TDBLogonOption* option_ = nullptr;
};

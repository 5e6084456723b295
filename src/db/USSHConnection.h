#pragma once
// The SSH tunnel of a database logon: an SSH session to SSHHost that forwards every connection
// accepted on 127.0.0.1:LocalPort to SSHHost:DestPort as seen from the SSH server.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "platform/UExceptions.h"
#include "platform/UFileHandle.h"

class TIniFile;

// Raised when the tunnel cannot be opened: port search, SSH log-in, host key, forwarding.
class ESSHError : public EVellmarError {
public:
    using EVellmarError::EVellmarError;
};

// Asks the user whether to trust a server key the key store does not hold yet. The window run
// installs one; the command-line run has none, so an unknown key is refused there.
class TSSHHostKeyConfirmer {
public:
    virtual ~TSSHHostKeyConfirmer() = default;
    // text: the four lines of the question joined by CR LF; fingerprint: the hexadecimal bytes
    // of the key's SHA-256 digest separated by ':'. True trusts and stores the key.
    virtual bool ConfirmHostKey(const std::string& text, const std::string& fingerprint) = 0;
};

class TSSHConnection {
public:
    // Opens the key store folder ("Cannot create ..." when it cannot be made).
    TSSHConnection();
    ~TSSHConnection();
    TSSHConnection(const TSSHConnection&) = delete;
    TSSHConnection& operator=(const TSSHConnection&) = delete;

    // Opens the SSH session, checks the server key, logs in, takes the first free local port
    // from LocalPort on and starts forwarding. Closes any earlier tunnel of this object first.
    // Raises ESSHError.
    void Connect();
    // Stops forwarding (the tunnel thread is joined, every socket closed), then the session.
    void Disconnect();
    // True while the tunnel forwards connections.
    bool IsActive() const;

    std::string SSHHost;
    int SSHPort = 0;
    std::string SSHUserName;
    // "Password" logs in with SSHPassword; any other word logs in by public key.
    std::string AuthenticationKind = "Password";
    std::string SSHPassword;
    // Private key file for public-key log-in (SSHPassword unlocks it when it is protected);
    // empty uses the SSH agent and the user's default identities.
    std::string KeyFile;
    int DestPort = 0;

    // The local port: where the next Connect starts probing, then the port it listens on.
    // A new tunnel starts at the port the last successful probe of the run found (first 4217).
    int LocalPort() const { return localPort_; }
    void SetLocalPort(int port) { localPort_ = port; }

    // The known-host file: OpenSSH known_hosts lines in the "Vellmar" application-data folder.
    const std::string& KeyStorageFile() const { return keyStorageFile_; }

    // The program-wide confirmer for unknown server keys (not owned; null for none).
    static void SetHostKeyConfirmer(TSSHHostKeyConfirmer* confirmer);
    static TSSHHostKeyConfirmer* HostKeyConfirmer();

    // The four lines of the unknown-key question, joined by CR LF.
    static std::string HostKeyQuestion(const std::string& fingerprint, int keyBits);

    // A server that stops answering without closing the connection would keep the clients
    // waiting forever: after quietMilliseconds without data from it while connections are
    // forwarded, the tunnel asks whether it is still there and closes when no answer comes
    // within answerSeconds (30 000 ms and 15 s unless a test shortens them).
    static void SetLivenessCheck(int quietMilliseconds, long answerSeconds);

private:
    struct TSession;
    void CheckServerKey();
    void Authenticate();
    void FindFreeLocalPort();
    void Pump(std::string destHost, int destPort, int localPort);

    std::string keyStorageFile_;
    int localPort_;
    std::unique_ptr<TSession> session_;
    TFileHandle listener_;
    TFileHandle wakeReader_;  // the pipe that wakes the tunnel thread to stop
    TFileHandle wakeWriter_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> active_{false};
};

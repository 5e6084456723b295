#pragma once
// The SSH tunnel of a database logon: an SSH session to SSHHost that forwards every connection
// accepted on its local socket to SSHHost:DestPort as seen from the SSH server. The socket is a
// Unix-domain one in a folder only the user can enter (a loopback port would let any local
// user in), named as libpq expects: SocketFolder()/.s.PGSQL.<SocketNumber()>.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "platform/UExceptions.h"
#include "platform/UFileHandle.h"

class TIniFile;

// Raised when the tunnel cannot be opened: local socket, SSH log-in, host key, forwarding.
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

    // Opens the SSH session, checks the server key, logs in, makes the local socket and starts
    // forwarding. Closes any earlier tunnel of this object first. Raises ESSHError.
    void Connect();
    // Stops forwarding (the tunnel thread is joined, every socket closed, the local socket and
    // its folder removed), then the session.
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

    // Where an open tunnel listens, as libpq's host and port: the private folder holding the
    // socket and the number in the socket's name (DestPort, or 5432 when that is not set).
    // Empty and 0 while closed.
    const std::string& SocketFolder() const { return socketFolder_; }
    int SocketNumber() const { return socketNumber_; }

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
    void Listen(int number);
    void RemoveSocket();
    void Pump(std::string destHost, int destPort);

    std::string keyStorageFile_;
    std::string socketFolder_;
    int socketNumber_ = 0;
    std::unique_ptr<TSession> session_;
    TFileHandle listener_;
    TFileHandle wakeReader_;  // the pipe that wakes the tunnel thread to stop
    TFileHandle wakeWriter_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> active_{false};
};

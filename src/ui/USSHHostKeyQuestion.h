#pragma once
// The window run's answer to an SSH server key the key store does not hold yet: the person
// is asked with an OK/Cancel box whose default is Cancel, so a stray Enter trusts nothing.
#include "db/USSHConnection.h"

class TSSHHostKeyQuestion : public TSSHHostKeyConfirmer {
public:
    // Asked on the thread that runs the windows; a tunnel opened on another thread waits
    // for the answer.
    bool ConfirmHostKey(const std::string& text, const std::string& fingerprint) override;
};

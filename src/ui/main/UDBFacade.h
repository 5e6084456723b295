#pragma once
// The main window's view of the source database: log on through the dialog, log off, and
// the connection's description.
#include <string>

#include "platform/UObject.h"

class TDBObjectFactory;

class TDBFacade : public TObject {
public:
    explicit TDBFacade(TDBObjectFactory* factory) : factory_(factory) {}

    // Closes the connection and its tunnel, then shows the logon dialog; true when the
    // connection is open afterwards.
    bool Logon();
    // True when the connection is closed afterwards.
    bool Logoff();
    bool IsConnected() const;
    // user@server:port:database, as the catalogue describes the connection.
    std::string ConnectionText() const;

private:
    TDBObjectFactory* factory_;  // not owned; null without a source database
};

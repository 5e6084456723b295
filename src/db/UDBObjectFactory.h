#pragma once
// The bundle of objects that serves one database in use: the logon with its connection
// (and, as their units arrive, the catalogue and the script executor), plus the typed
// creators of the kind-specific classes found by qualified class name.
#include <memory>
#include <string>

#include "platform/UObject.h"

class TDBLogon;
class TDBLogonForm;
class TDBLogonOption;
class TUniConnection;
class TUniProvider;

class TDBObjectFactory : public TObject {
public:
    explicit TDBObjectFactory(const std::string& kind);
    ~TDBObjectFactory() override;

    virtual std::string GetDBKind() const { return kind_; }
    virtual TDBLogon& GetDBLogon() const { return *logon_; }
    TUniConnection& GetConnection() const;

    // A connection without owner whose provider name is that of the kind ("PostgreSQL").
    static std::unique_ptr<TUniConnection> CreateConnection(const std::string& kind);
    static std::unique_ptr<TDBLogon> CreateDBLogon(const std::string& kind);
    // The provider component: the kind's pack name + "UniProvider", as unit and class
    // ("PostgreSQLUniProvider.TPostgreSQLUniProvider").
    static std::unique_ptr<TUniProvider> CreateProvider(const std::string& kind);
    static std::unique_ptr<TDBLogonForm> CreateLogonForm(const std::string& kind);
    static std::unique_ptr<TDBLogonOption> CreateLogonOption(const std::string& kind);

private:
    std::string kind_;
    std::unique_ptr<TDBLogon> logon_;
};

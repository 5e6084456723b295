#pragma once
// The bundle of objects that serves one database in use: the logon with its connection,
// the catalogue and the script executor, plus the typed creators of the kind-specific
// classes found by qualified class name.
#include <memory>
#include <string>

#include "platform/UObject.h"

class TDBDictionary;
class TDBHelper;
class TDBLogon;
class TDBLogonForm;
class TDBLogonOption;
class TTableCreator;
class TUniConnection;
class TUniProvider;
class TUniSqlExecutor;

class TDBObjectFactory : public TObject {
public:
    explicit TDBObjectFactory(const std::string& kind);
    ~TDBObjectFactory() override;

    virtual std::string GetDBKind() const { return kind_; }
    virtual TDBLogon& GetDBLogon() const { return *logon_; }
    virtual TUniSqlExecutor& GetSqlExecutor() const { return *executor_; }
    TUniConnection& GetConnection() const;
    // A factory of the same kind whose connection is a second one to the same database
    // (through the same tunnel), opened; raises when it cannot be opened.
    std::unique_ptr<TDBObjectFactory> OpenSibling() const;
    // The catalogue of the connection's database kind, working on the connection.
    TDBDictionary& GetDictionary() const { return *dictionary_; }

    // A connection without owner whose provider name is that of the kind ("PostgreSQL").
    static std::unique_ptr<TUniConnection> CreateConnection(const std::string& kind);
    static std::unique_ptr<TDBLogon> CreateDBLogon(const std::string& kind);
    // A script executor bound to the connection.
    static std::unique_ptr<TUniSqlExecutor> CreateSqlExecutor(TUniConnection& connection);
    // The provider component: the kind's pack name + "UniProvider", as unit and class
    // ("PostgreSQLUniProvider.TPostgreSQLUniProvider").
    static std::unique_ptr<TUniProvider> CreateProvider(const std::string& kind);
    static std::unique_ptr<TDBLogonForm> CreateLogonForm(const std::string& kind);
    static std::unique_ptr<TDBLogonOption> CreateLogonOption(const std::string& kind);
    // The dialect helper of a kind word or provider name ("PostgreSQL", "SQL Server").
    static std::unique_ptr<TDBHelper> CreateDBHelper(const std::string& name);
    static std::unique_ptr<TTableCreator> CreateTableCreator(const std::string& kind);

private:
    std::string kind_;
    std::unique_ptr<TDBLogon> logon_;
    std::unique_ptr<TDBDictionary> dictionary_;
    std::unique_ptr<TUniSqlExecutor> executor_;
};

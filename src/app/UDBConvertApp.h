#pragma once
// The application object of the database-to-file products: the source and destination
// database kinds, their database and convert object factories, and the command-line run.
#include <memory>

#include "app/UConvertApp.h"
#include "db/UDBConvertObjectFactory.h"
#include "db/UDBObjectFactory.h"

class TDBConvertApp : public TConvertApp {
public:
    using TConvertApp::TConvertApp;
    ~TDBConvertApp() override;

    // Raises "TDBConvertApp not create." when there is no instance.
    static TDBConvertApp& Instance();

    int RunCommandLine() override;
    // The inherited text, then "Source DB Version: " and "Dest DB Version: " lines for
    // each open connection.
    std::string GetSystemInfo() const override;

    TLogonOption* SourceLogonOption() const override;
    TLogonOption* DestLogonOption() const override;
    // "DB Type: <kind>" CR LF "Version: <server version>" while the side's connection is
    // open; empty otherwise.
    std::string SourceDBInfo() const;
    std::string DestDBInfo() const;

    const std::string& SourceDBKind() const { return sourceDBKind_; }
    const std::string& DestDBKind() const { return destDBKind_; }
    TDBObjectFactory* SourceDBObjectFactory() const { return sourceFactory_.get(); }
    TDBObjectFactory* DestDBObjectFactory() const { return destFactory_; }
    TDBConvertObjectFactory* SourceConvertObjectFactory() const { return sourceConvert_.get(); }
    TDBConvertObjectFactory* DestConvertObjectFactory() const { return destConvert_.get(); }

protected:
    void CreateObjects() override;
    void FreeObjects() override;
    virtual void InitSourceDBType() { sourceDBKind_ = "Postgres"; }
    virtual void InitDestDBType() {}
    // True when both sides share one database object factory.
    virtual bool SameDatabase() const { return false; }

    std::string sourceDBKind_;
    std::string destDBKind_;

private:
    std::unique_ptr<TDBObjectFactory> sourceFactory_;
    std::unique_ptr<TDBObjectFactory> ownedDestFactory_;  // unless it is the source one
    TDBObjectFactory* destFactory_ = nullptr;
    std::unique_ptr<TDBConvertObjectFactory> sourceConvert_;
    std::unique_ptr<TDBConvertObjectFactory> destConvert_;
};

// Program-wide, non-owning references to the factories of the application object.
namespace AppRefs {
extern TDBObjectFactory* SourceDBObjectFactory;
extern TDBObjectFactory* DestDBObjectFactory;
extern TDBConvertObjectFactory* SourceConvertObjectFactory;
extern TDBConvertObjectFactory* DestConvertObjectFactory;
}  // namespace AppRefs

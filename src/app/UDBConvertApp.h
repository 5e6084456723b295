#pragma once
// The application object of the database-to-file products: the source and destination
// database kinds and the command-line run.
#include "app/UConvertApp.h"

class TDBConvertApp : public TConvertApp {
public:
    using TConvertApp::TConvertApp;
    ~TDBConvertApp() override;

    // Raises "TDBConvertApp not create." when there is no instance.
    static TDBConvertApp& Instance();

    bool RunCommandLine() override;

    const std::string& SourceDBKind() const { return sourceDBKind_; }
    const std::string& DestDBKind() const { return destDBKind_; }

protected:
    void CreateObjects() override;
    virtual void InitSourceDBType() { sourceDBKind_ = "Postgres"; }
    virtual void InitDestDBType() {}
    // True when both sides share one database object factory.
    virtual bool SameDatabase() const { return false; }

    std::string sourceDBKind_;
    std::string destDBKind_;
};

/*
 * Builds the database side of the application and starts the command-line run with it.
 * CreateObjects turns the two database kinds into factories, lends them to the session object
 * factory and publishes them in AppRefs; FreeObjects undoes the publishing and the ownership.
 * Either side may be absent, so the accessors and the info texts allow for a null factory.
 */
#include "app/UDBConvertApp.h"

#include "app/UDBConvertCmdLineProcessor.h"
#include "db/UDBConvertObjectFactory.h"
#include "db/UDBLogon.h"
#include "db/UDBObjectFactory.h"
#include "db/ULogonOption.h"
#include "db/UUniConnection.h"
#include "platform/UExceptions.h"
#include "session/USessionObjectFactory.h"

namespace AppRefs {
TDBObjectFactory* SourceDBObjectFactory = nullptr;
TDBObjectFactory* DestDBObjectFactory = nullptr;
TDBConvertObjectFactory* SourceConvertObjectFactory = nullptr;
TDBConvertObjectFactory* DestConvertObjectFactory = nullptr;
}  // namespace AppRefs

namespace {

// The server version of the factory's connection; empty when it is not open.
std::string OpenServerVersion(const TDBObjectFactory* factory) {
    // The null test comes first, so a side without a database gives an empty text just like a
    // closed connection.
    return factory && factory->GetConnection().Connected()
               ? factory->GetConnection().ServerVersion()
               : std::string();
}

std::string DBInfoOf(const TDBObjectFactory* factory) {
    std::string version = OpenServerVersion(factory);
    // A version that is not empty proves that the factory is not null, which makes the call to
    // GetDBKind valid.
    return version.empty() ? std::string()
                           : "DB Type: " + factory->GetDBKind() + "\r\nVersion: " + version;
}

}  // namespace

TDBConvertApp::~TDBConvertApp() {
    // The call belongs here because the overrides and members of this class no longer exist once
    // the base destructor runs.
    FreeObjects();
}

TDBConvertApp& TDBConvertApp::Instance() {
    // The cast also gives null for an application object of another class, so that case raises the
    // same error as having none.
    auto* app = dynamic_cast<TDBConvertApp*>(instance_);
    if (!app) throw EVellmarError("TDBConvertApp not create.");
    return *app;
}

void TDBConvertApp::CreateObjects() {
    // Both kinds must be set before the factories are built. With the defaults the source is
    // "Postgres" and the destination kind stays empty, so destFactory_ remains null.
    InitSourceDBType();
    InitDestDBType();
    if (!sourceDBKind_.empty()) sourceFactory_ = std::make_unique<TDBObjectFactory>(sourceDBKind_);
    if (SameDatabase()) {
        // A shared factory is owned by sourceFactory_ alone; ownedDestFactory_ stays empty and
        // destDBKind_ is not used to build anything.
        destFactory_ = sourceFactory_.get();
    } else if (!destDBKind_.empty()) {
        ownedDestFactory_ = std::make_unique<TDBObjectFactory>(destDBKind_);
        destFactory_ = ownedDestFactory_.get();
    }
    // The convert factories are built even for a side without a database; they then get a null
    // connection.
    sourceConvert_ = std::make_unique<TDBConvertObjectFactory>(
        sourceFactory_ ? &sourceFactory_->GetConnection() : nullptr);
    destConvert_ = std::make_unique<TDBConvertObjectFactory>(
        destFactory_ ? &destFactory_->GetConnection() : nullptr);
    SessionObjectFactory().SetSourceDB({sourceFactory_.get(), sourceConvert_.get()});
    AppRefs::SourceDBObjectFactory = sourceFactory_.get();
    AppRefs::DestDBObjectFactory = destFactory_;
    AppRefs::SourceConvertObjectFactory = sourceConvert_.get();
    AppRefs::DestConvertObjectFactory = destConvert_.get();
}

void TDBConvertApp::FreeObjects() {
    // The published pointers are cleared before the objects behind them are destroyed. Calling
    // this again finds nothing but nulls and changes nothing.
    AppRefs::SourceDBObjectFactory = nullptr;
    AppRefs::DestDBObjectFactory = nullptr;
    AppRefs::SourceConvertObjectFactory = nullptr;
    AppRefs::DestConvertObjectFactory = nullptr;
    sourceFactory_.reset();
    ownedDestFactory_.reset();
    destFactory_ = nullptr;
    sourceConvert_.reset();
    destConvert_.reset();
}

TLogonOption* TDBConvertApp::SourceLogonOption() const {
    return sourceFactory_ ? &sourceFactory_->GetDBLogon().GetLogonOption() : nullptr;
}

TLogonOption* TDBConvertApp::DestLogonOption() const {
    return destFactory_ ? &destFactory_->GetDBLogon().GetLogonOption() : nullptr;
}

std::string TDBConvertApp::SourceDBInfo() const {
    return DBInfoOf(sourceFactory_.get());
}

std::string TDBConvertApp::DestDBInfo() const {
    return DBInfoOf(destFactory_);
}

std::string TDBConvertApp::GetSystemInfo() const {
    std::string info = TConvertApp::GetSystemInfo();
    // When both sides share one factory, the same version appears in both lines.
    std::string source = OpenServerVersion(sourceFactory_.get());
    if (!source.empty()) info += "\r\nSource DB Version: " + source;
    std::string dest = OpenServerVersion(destFactory_);
    if (!dest.empty()) info += "\r\nDest DB Version: " + dest;
    return info;
}

int TDBConvertApp::RunCommandLine() {
    TDBConvertCmdLineProcessor processor;
    // The factories have to be set before Process, which checks the logon parameter names against
    // them and logs on through them.
    processor.SetSourceDBObjectFactory(sourceFactory_.get());
    processor.SetDestDBObjectFactory(destFactory_);
    processor.SetSourceConvertObjectFactory(sourceConvert_.get());
    processor.SetDestConvertObjectFactory(destConvert_.get());
    processor.SetSessionObjectFactory(&SessionObjectFactory());
    // The result can be ignored, as ExitCode also covers a failed Process.
    processor.Process(Params());
    return processor.FinishManifest(processor.ExitCode());
}

#include "app/UDBConvertApp.h"

#include "app/UDBConvertCmdLineProcessor.h"
#include "platform/UExceptions.h"

TDBConvertApp::~TDBConvertApp() = default;

TDBConvertApp& TDBConvertApp::Instance() {
    auto* app = dynamic_cast<TDBConvertApp*>(instance_);
    if (!app) throw EVellmarError("TDBConvertApp not create.");
    return *app;
}

void TDBConvertApp::CreateObjects() {
    InitSourceDBType();
    InitDestDBType();
}

bool TDBConvertApp::RunCommandLine() {
    TDBConvertCmdLineProcessor processor;
    bool done = processor.Process(Params());
    return done && !processor.LoggedErrors();
}

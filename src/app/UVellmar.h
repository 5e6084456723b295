#pragma once
// The database-to-file product line (TDravelon) and this product (TVellmar).
#include <functional>

#include "app/UDBConvertApp.h"

class TDravelon : public TDBConvertApp {
public:
    using TDBConvertApp::TDBConvertApp;

    // The window run: the runner installed by the user-interface library shows the main
    // window and returns when it closes.
    int RunWindow() override;

    using TWindowRunner = std::function<int(TDravelon& app)>;
    static void SetWindowRunner(TWindowRunner runner);

protected:
    std::unique_ptr<TSessionObjectFactory> CreateSessionObjectFactory() override;
    void InitDestDBType() override { destDBKind_.clear(); }
};

class TVellmar : public TDravelon {
public:
    using TDravelon::TDravelon;

    static constexpr const char* kTitle = "Vellmar";

    // Creates and constructs the single instance (EAbort when that fails).
    static TVellmar& Instance(const std::string& programPath, std::vector<std::string> params);

    // The whole program: registrations, the application object, its run; the exit code.
    static int Main(int argc, char** argv);
};

// Registers the classes of the core library with the class registry and attaches the
// in-memory debug log; called once at start-up before the application object exists.
void InitializeCoreUnits();
// Set by the user-interface library: registers its classes and installs its hooks.
void SetUiUnitsInitializer(std::function<void()> initializer);

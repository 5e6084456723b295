#include "app/UVellmar.h"

#include <iostream>

#include "app/UCmdLineProcessor.h"
#include "app/UErrorReport.h"
#include "engine/UDateFormatParser.h"
#include "platform/UExceptions.h"

namespace {
TDravelon::TWindowRunner& WindowRunner() {
    static TDravelon::TWindowRunner runner;
    return runner;
}
std::function<void()>& UiUnitsInitializer() {
    static std::function<void()> initializer;
    return initializer;
}
}  // namespace

void TDravelon::SetWindowRunner(TWindowRunner runner) { WindowRunner() = std::move(runner); }

int TDravelon::RunWindow() {
    if (!WindowRunner()) {
        ErrorReporter().ShowExceptionReport(
            "This build has no main window; start it with parameters (see --help).");
        return kExitStartFailed;
    }
    return WindowRunner()(*this);
}

TVellmar& TVellmar::Instance(const std::string& programPath, std::vector<std::string> params) {
    auto app = std::make_unique<TVellmar>(programPath, std::move(params));
    TVellmar& ref = *app;
    AdoptInstance(std::move(app));
    try {
        ref.Construct();
    } catch (...) {
        ReleaseInstance();
        throw;
    }
    return ref;
}

void SetUiUnitsInitializer(std::function<void()> initializer) {
    UiUnitsInitializer() = std::move(initializer);
}

void InitializeCoreUnits() {
    TDebugHelper::Appender();
    RegisterDateFormatParsers();
}

int TVellmar::Main(int argc, char** argv) {
    std::vector<std::string> params(argv + 1, argv + argc);
    if (TCmdLineProcessor::HandleInformationRequest(params, std::cout)) return kExitSuccess;
    try {
        InitializeCoreUnits();
        if (params.empty() && UiUnitsInitializer()) UiUnitsInitializer()();
        return Instance(argc > 0 ? argv[0] : "vellmar", std::move(params)).Run();
    } catch (const EAbort&) {
        return kExitStartFailed;
    } catch (const std::exception& e) {
        TErrorReporter().ShowExceptionReport(e.what());
        return kExitStartFailed;
    }
}

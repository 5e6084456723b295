#pragma once
// Shared test helpers: a scratch folder per test and a relocated per-user home.
#include <functional>
#include <string>
#include <vector>

namespace TestSupport {

// A folder of the running test, emptied on the test's first call.
std::string ScratchDir();
// Points VELLMAR_HOME at a fresh folder so no test touches a real home folder.
std::string UseScratchHome();
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// The message of the error the call raises, or "no error".
std::string MessageOf(const std::function<void()>& call);

struct TRunResult {
    int exitCode = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};
// Runs the program built for the tests (VELLMAR_BIN) with the arguments, adding the
// environment variables (NAME=value; an entry "NAME=" removes NAME), and waits for it.
TRunResult RunVellmar(const std::vector<std::string>& args,
                      const std::vector<std::string>& env = {}, int timeoutSeconds = 60);

}  // namespace TestSupport

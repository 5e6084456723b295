#pragma once
// Shared test helpers: a scratch folder per test and a relocated per-user home.
#include <string>

namespace TestSupport {

// A fresh empty folder for the running test, removed by the next call for the same test.
std::string ScratchDir();
// Points VELLMAR_HOME at a fresh folder so no test touches a real home folder.
std::string UseScratchHome();
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

}  // namespace TestSupport

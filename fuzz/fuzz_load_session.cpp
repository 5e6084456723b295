// LoadSession of a session file: the first byte picks the session type by its extension, the
// rest is the file. Loading ends in a session or in one of our errors, both with the program's
// own factory (its database sources fail cleanly here, as there is no database) and with the
// tests' factory whose sources need none, so the later models are loaded too. A session that
// loaded and saved loads back the same.
#include <array>

#include "UFuzzSupport.h"
#include "session/UConvertSession.h"
#include "session/UTableSourceOptions.h"
#include "support/UMemorySession.h"

using namespace FuzzSupport;

namespace {

const std::array<const char*, 4> kExtensions = {".uld", ".ulq", ".uls", ".ula"};

void LoadAndSaveAgain(TConvertSessionObjectFactory& factory, const std::string& path,
                      const std::string& extension) {
    std::unique_ptr<TConvertSession> session = factory.LoadSession(path);
    session->Describe();
    std::string savedPath = ScratchDir() + "/saved" + extension;
    // A value the session file cannot hold (a line break) refuses the save.
    if (RefusedCleanly([&] { session->SaveModels(savedPath); })) return;
    std::unique_ptr<TConvertSession> again;
    bool refused = RefusedCleanly([&] { again = factory.LoadSession(savedPath); });
    Require(!refused, "a saved session loads");
    Require(again->IsSame(*session) && session->IsSame(*again),
            "a saved session loads back the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TDravelonSessionObjectFactory* program = [] {
        ScratchDir();
        RegisterDBSourceOptions();
        return new TDravelonSessionObjectFactory();
    }();
    static TMemorySessionFactory* memory = new TMemorySessionFactory();
    if (size < 1) return 0;
    const std::string extension = kExtensions[data[0] % kExtensions.size()];
    const std::string path = WriteScratchFile("session" + extension, AsText(data + 1, size - 1));
    RefusedCleanly([&] { program->LoadSession(path); });
    RefusedCleanly([&] { LoadAndSaveAgain(*memory, path, extension); });
    return 0;
}

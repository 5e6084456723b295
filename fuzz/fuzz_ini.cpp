// The INI reader and the settings store over a file of arbitrary bytes: reading never fails
// except through our own errors, and what the reader understood survives a save unchanged.
#include "UFuzzSupport.h"
#include "platform/UIniFile.h"
#include "platform/USettingsStore.h"

using namespace FuzzSupport;

namespace {

// Every value of every section, as the reader gives them.
std::vector<std::string> ReadAll(const TIniFile& ini) {
    std::vector<std::string> all;
    for (const std::string& section : ini.ReadSections()) {
        all.push_back("[" + section + "]");
        for (const auto& [key, value] : ini.ReadSectionValues(section)) {
            all.push_back(key + "=" + value);
            all.push_back(ini.ReadString(section, key, "?") + "|" +
                          std::to_string(ini.ReadInteger(section, key, -7)));
        }
    }
    return all;
}

void ReadStore(const std::string& path) {
    TSettingsStore store(path);
    for (const std::string& key : TIniFile(path).ReadSections()) {
        store.KeyExists(key);
        store.GetKeyNames(key);
        for (const std::string& name : store.GetValueNames(key)) {
            Require(store.ValueExists(key, name), "a listed value exists");
            store.ReadString(key, name);
            store.ReadInteger(key, name);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = WriteScratchFile("fuzz.ini", AsText(data, size));
    RefusedCleanly([&] {
        TIniFile ini(path, false);
        std::vector<std::string> before = ReadAll(ini);
        std::string saved = ini.Serialize();
        std::string savedPath = WriteScratchFile("saved.ini", saved);
        TIniFile again(savedPath, false);
        Require(ReadAll(again) == before, "a saved file reads back the same");
        Require(again.Serialize() == saved, "saving a saved file changes nothing");
    });
    RefusedCleanly([&] { ReadStore(path); });
    return 0;
}

/*
 * Backs the getters that supply large-object unload options with plain fields. A test changes just
 * the setting it is about; the defaults unload both kinds to separate files, with empty folder
 * names.
 */
#pragma once
// Large-object unload settings a test sets field by field.
#include <string>

#include "db/ULobUnloadSettings.h"

struct TFixedLobSettings : TLobUnloadSettings {
    bool separate = true, binary = true, text = true;
    std::string root, item;
    int32_t count = 1000;
    bool UnloadToSeparateFile() const override { return separate; }
    bool UnloadBinaryObjects() const override { return binary; }
    bool UnloadTextObjects() const override { return text; }
    std::string UnloadFolderRoot() const override { return root; }
    int32_t UnloadFolderFileCount() const override { return count; }
    std::string UnloadItemFolder() const override { return item; }
};

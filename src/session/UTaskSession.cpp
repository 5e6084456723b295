#include "session/UTaskSession.h"

#include <filesystem>

#include "platform/UFileUtil.h"

void TTaskSession::ApplySetting(const TSessionFileSetting& setting) {
    Recent.SetKey(kRegistryRoot + setting.RegistryKey);
    FileFilterValue = setting.FileFilter;
    DefaultExtValue = setting.DefaultExt;
    SectionValue = setting.Section;
}

void TTaskSession::SaveToFile(const std::string& fileName) {
    FileNameValue = fileName;
    if (FileUtil::FileExists(fileName)) {
        // A failed copy never stops the save.
        std::error_code error;
        std::filesystem::copy_file(fileName, fileName + ".bak",
                                   std::filesystem::copy_options::overwrite_existing, error);
    }
    try {
        Recent.Add(fileName);
    } catch (const std::exception&) {
        // Nor does a recent list that cannot be written.
    }
    SaveModels(fileName);
}

void TTaskSession::LoadFromFile(const std::string& fileName) {
    FileNameValue = fileName;
    try {
        Recent.Add(fileName);
    } catch (const std::exception&) {
        // The recent list never stops a load.
    }
}

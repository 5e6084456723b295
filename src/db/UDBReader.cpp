#include "db/UDBReader.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/UExceptions.h"
#include "platform/UFileUtil.h"
#include "platform/UStrUtil.h"
#include "platform/UUserFolders.h"

namespace {
// The name with path separators replaced, for use as part of a file name.
std::string FileNamePart(std::string name) {
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '/' || c == '\\'; }, '_');
    return name;
}
}  // namespace

std::string LobFileName(const std::string& root, int32_t filesPerFolder, int64_t recordIndex,
                        const std::string& fieldName) {
    if (filesPerFolder == 0) throw EVellmarError("Division by zero");
    return fmt::format("{}{:08d}/{:08d}.{}.blob", FileUtil::IncludeTrailingPathDelimiter(root),
                       recordIndex / filesPerFolder, recordIndex, FileNamePart(fieldName));
}

std::string TDBReader::GetDesc() {
    if (SourceKind != "Table") return "From Query: " + Sql;
    return "From Table: " + (Schema.empty() ? TableName : Schema + "." + TableName);
}

std::string TDBReader::GetBadFileName() {
    std::string folder = FileUtil::IncludeTrailingPathDelimiter(
        FileUtil::IncludeTrailingPathDelimiter(UserFolders::DocumentsFolder()) + "Vellmar");
    FileUtil::ForceDirectories(folder);
    return folder + FileNamePart(StrUtil::ToLower(TableName)) + "_bad.csv";
}

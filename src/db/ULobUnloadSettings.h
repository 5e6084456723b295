#pragma once
// The unload of large-object values into files of their own: the settings a database reader
// follows (a session's large-object options provide them) and the one rule that names and
// writes those files. The reader then hands on each file's path as the column's value.
#include <cstdint>
#include <string>

#include "engine/UFieldType.h"

class TLobUnloadSettings {
public:
    virtual ~TLobUnloadSettings() = default;
    // Nothing is unloaded without it.
    virtual bool UnloadToSeparateFile() const = 0;
    // Binary large objects (PostgreSQL bytea) are unloaded.
    virtual bool UnloadBinaryObjects() const = 0;
    // Character large objects (PostgreSQL text; also json, xml and arrays) are unloaded.
    virtual bool UnloadTextObjects() const = 0;
    // The folder under which the files go; empty: the user's Documents folder.
    virtual std::string UnloadFolderRoot() const = 0;
    // Files per sub-folder.
    virtual int32_t UnloadFolderFileCount() const = 0;
    // A folder of the item's own below the root, where the items of a session share the
    // root and each starts its rows at 1; empty: the files go right below the root.
    virtual std::string UnloadItemFolder() const = 0;
};

// Whether the values of a column of this type go into files: with UnloadToSeparateFile,
// binary large objects when UnloadBinaryObjects and character large objects when
// UnloadTextObjects. Variable byte columns never are (readers write them as hexadecimal
// text, like fixed byte columns).
bool UnloadsFieldType(const TLobUnloadSettings& settings, TFieldType type);

// root/SSSSSSSS/NNNNNNNN.column.blob, or root/item/SSSSSSSS/NNNNNNNN.column.blob with an
// item folder, where N is the reader's 1-based record index and S the index divided by
// filesPerFolder, both as eight digits. The item and column names go in through
// FileUtil::SafeFileNamePart, so they never lead out of the folder. An empty root is the
// user's Documents folder. Raises "Division by zero" when filesPerFolder is 0.
std::string LobFileName(const std::string& root, const std::string& itemFolder,
                        int32_t filesPerFolder, int64_t recordIndex, const std::string& columnName);

// Writes the content byte for byte into the value's LobFileName, creating the folders when
// missing and replacing an existing file, and answers the file's path. A failure raises,
// which the row loop reports as a read error of the row.
std::string UnloadLobValue(const TLobUnloadSettings& settings, int64_t recordIndex,
                           const std::string& columnName, const std::string& content);

#pragma once
// File and folder helpers over std::filesystem with the program's error texts.
#include <string>

namespace FileUtil {

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// Creates the folder and its parents; fails with "Cannot create " and the quoted path.
void ForceDirectories(const std::string& path);
std::string ExtractFileName(const std::string& path);  // without folder
std::string ExtractFilePath(const std::string& path);  // folder with trailing '/', or empty
std::string ExtractFileExt(const std::string& path);   // ".ext" or empty
std::string IncludeTrailingPathDelimiter(const std::string& path);
// A name (of a column, a table) made safe as one component of a file name: path separators,
// control characters and the characters Windows refuses in names become "_", and a name of
// dots only ("." or "..") becomes underscores, so it never names or leaves a folder.
std::string SafeFileNamePart(std::string name);
// Whole file as bytes; raises EInOutError when it cannot be read.
std::string ReadAllBytes(const std::string& path);
// Replaces the file with the bytes through a temporary file and a rename, so a failed
// write never leaves a half-written file behind; the file gets the permission bits
// `mode` (less the umask). Raises EInOutError.
void WriteAllBytesAtomic(const std::string& path, const std::string& bytes, unsigned mode = 0644);

}  // namespace FileUtil

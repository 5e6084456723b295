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
// write never leaves a half-written file behind; the file keeps the permission bits it had
// within `mode`, and a new one gets `mode` less the umask. A link at the name is replaced,
// never written through. Raises EInOutError (EOutputError when the temporary name is taken).
void WriteAllBytesAtomic(const std::string& path, const std::string& bytes, unsigned mode = 0666);

// Files made beside an output in a folder other users may write. Names are opened relative
// to the folder's descriptor and never through a link.

// True when `path` is a link that may be followed, false when it is no link. A link owned
// by another user in a world-writable folder with the sticky bit (as /tmp) is refused with
// EVellmarError naming `reportedPath`, as the kernel's own link protection would: following
// it would let that user choose what is written.
bool MayFollowLink(const std::string& path, const std::string& reportedPath);
// The descriptor of the folder `path` is in; raises EOutputError naming `reportedPath`.
int OpenFolderOf(const std::string& path, const std::string& reportedPath);
// Creates `name` in the folder, only when nothing (no file, no link) has that name, readable
// by the user alone; returns its descriptor. A name taken already raises EOutputError
// naming `reportedPath` and EEXIST, saying so; other failures EOutputError.
int CreateInFolder(int folder, const std::string& name, const std::string& reportedPath);
// Removes `name` from the folder when it is this user's own (what a killed run left); a
// file of another user stays, and then keeps the name from being created.
void RemoveOwnLeftover(int folder, const std::string& name);
// The permission bits a new file of `mode` gets under the process's umask.
unsigned NewFileMode(unsigned mode = 0666);
// The permission bits the file `name` in the folder has, or `newMode` less the umask when
// there is none (or it is a link).
unsigned ModeToKeep(int folder, const std::string& name, unsigned newMode = 0666);

}  // namespace FileUtil

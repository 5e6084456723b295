#pragma once
// INI files with private-profile semantics: section and key names compared without
// regard to letter case, a key written again replaced in place, values read whole at
// any length, every write saved at once, CR LF line ends. Files are written readable and
// writable by their owner only, since session files and the settings store hold passwords.
//
// Files are stored in the ANSI code page (Windows-1252). A file whose text holds a
// character that code page lacks is stored as UTF-8 with a byte-order mark instead, so
// no character is lost; reading accepts both (and UTF-8 without a mark).
#include <string>
#include <utility>
#include <vector>

class TIniFile {
public:
    explicit TIniFile(std::string path, bool saveEachWrite = true);

    const std::string& FileName() const { return path_; }

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    // The value as a whole number (decimal, or hex after "$" or "0x"), else the default.
    long long ReadInteger(const std::string& section, const std::string& key,
                          long long defaultValue) const;
    // Any non-zero number is true.
    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;

    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, long long value);
    void WriteBool(const std::string& section, const std::string& key, bool value);  // 1 or 0

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    std::vector<std::string> ReadSections() const;
    std::vector<std::string> ReadSection(const std::string& section) const;  // key names
    std::vector<std::pair<std::string, std::string>> ReadSectionValues(
        const std::string& section) const;
    void EraseSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& key);

    // Writes the file (only needed when saveEachWrite is false). Raises EInOutError.
    void UpdateFile();
    // The file's bytes as UpdateFile would write them.
    std::string Serialize() const;

    // Parses a whole number as ReadInteger does; false when the text is not one.
    static bool TryParseInteger(const std::string& text, long long& value);

private:
    struct Entry {
        std::string key;  // empty for comment or blank lines kept as they are
        std::string value;
        std::string rawLine;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };

    void Load();
    void Changed();
    const Section* FindSection(const std::string& name) const;
    Section* FindSection(const std::string& name);
    const Entry* FindEntry(const std::string& section, const std::string& key) const;

    std::string path_;
    bool saveEachWrite_;
    std::vector<std::string> leadingLines_;  // lines before the first section
    std::vector<Section> sections_;
};

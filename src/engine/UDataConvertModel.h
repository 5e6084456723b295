#pragma once
// Base of every option model kept in a session file: each model writes its keys into the
// session's section, reads them back and compares itself with another model of its class.
// Also the value forms shared by the models' keys (flags, "|" lists, comma-delimited names,
// queries and names holding line breaks).
#include <string>
#include <vector>

#include "platform/UObject.h"

class TIniFile;

class TDataConvertModel : public TObject {
public:
    virtual void SaveToFile(TIniFile& file, const std::string& section) const = 0;
    virtual void LoadFromFile(const TIniFile& file, const std::string& section) = 0;
    // Field by field against a model of the same class; another class is never equal.
    virtual bool Equals(const TDataConvertModel& other) const = 0;
    // Runs right after loading and before an item is prepared; nothing by default.
    virtual void Refresh() {}
    // "DataConvertModel class " + the class name.
    virtual std::string Describe();

protected:
    // The other model as this class, or null when it is of another class.
    template <class T>
    static const T* SameClass(const T&, const TDataConvertModel& other) {
        return dynamic_cast<const T*>(&other);
    }
};

// A query on one line of a session file. CR LF becomes "{<br>}", as files have always
// stored it; a lone LF or CR, which older files could not hold at all, becomes "{<lf>}" or
// "{<cr>}", and a literal "{<" becomes "{<lt>}" so that no text is ever misread as a break.
std::string EncodeSqlLineBreaks(const std::string& sql);
// The reverse; "{<br>}" in files of earlier versions still reads as CR LF.
std::string DecodeSqlLineBreaks(const std::string& value);

// A key holding a name (a table, a schema, a list of tables), stored exactly. A line of the
// file cannot hold a line break: a value holding one is stored in the form of the Sql key
// with KEY + "Lines=1" beside it. Only that key makes the form count, so a file without it
// (every file of earlier versions) loads as it always did, "{<" and all.
void WriteNameKey(TIniFile& file, const std::string& section, const std::string& key,
                  const std::string& value);
std::string ReadNameKey(const TIniFile& file, const std::string& section, const std::string& key);

namespace SessionValues {

// The whole value trimmed, then cut at every separator; an empty value gives one element.
std::vector<std::string> SplitList(const std::string& value, char separator);
std::string JoinList(const std::vector<std::string>& items, char separator);
// Names as comma-separated text: a name holding a blank, a control character, a comma or
// a double quote is put in double quotes with inner double quotes doubled.
std::string ToDelimitedText(const std::vector<std::string>& names);
// The reverse; an unquoted blank also separates names, and an empty text gives no names.
std::vector<std::string> FromDelimitedText(const std::string& text);
// A text read as a flag: a non-zero whole number, or "true" in any letter case.
bool IsTrueText(const std::string& text);
// A key holding a count of rows or errors: absent or empty gives the default; any other text
// than a whole number of 0 or more raises, naming the key (a wrong count would silently
// export other rows than asked for).
long long ReadCount(const TIniFile& file, const std::string& section, const std::string& key,
                    long long defaultValue);

}  // namespace SessionValues

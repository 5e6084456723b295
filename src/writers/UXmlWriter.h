#pragma once
// XML output: one root element, one element per row, the columns as child elements or as
// attributes of the row element; large-object texts in CDATA sections.
//
// Every file is well-formed XML 1.0:
// - Root, record and column names pass through XmlName (invalid characters become "_", a name
//   that cannot start a name gets a leading "_"); in attribute form a name repeated in one
//   row gets "_2", "_3", ... The names are fixed once per item, so every row uses the same.
// - Characters XML 1.0 does not allow (controls other than tab, CR and LF; U+FFFE, U+FFFF)
//   are written as U+FFFD, in text and in CDATA alike.
// - Tab, CR and LF in attribute values are character references, so they read back as
//   written instead of as blanks.
// - A large-object text holding "]]>" continues in a second CDATA section after "]]".
// - In ANSI, a character the code page lacks is a character reference (a large-object text
//   holding one is written as element text, where references count); a name holding one
//   refuses the item, as a name cannot hold a reference.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "writers/UFlatFileWriter.h"

// The name as a valid XML name: every character that XML names do not allow (blanks, quotes,
// punctuation other than "_", "-" and ".", the colon included) becomes "_", and a name that
// does not begin with a letter or "_" (a digit, "-", ".", or the empty name) is prefixed with
// "_". A valid name is returned unchanged.
std::string XmlName(std::string_view name);

// Appends the value with "&", "<", ">", "'" and the double quote written as entities and the
// characters XML forbids as U+FFFD; usable in element text and in quoted attributes.
void AppendXmlEscaped(std::string& out, std::string_view value);

// The same for an attribute value, with tab, CR and LF also written as character references,
// which parsers would otherwise read as blanks.
void AppendXmlAttribute(std::string& out, std::string_view value);

class TXmlWriter : public TFlatFileWriter {
public:
    static constexpr const char* kChildElement = "Child Element";

    TXmlWriter() : TFlatFileWriter(TCharacterStandIn::CharacterReference) {}

    void BeforeWork() override;
    void NewRecord() override;
    void SetValue(int32_t index, std::string_view value) override;
    void Write() override;
    void AfterWork() override;
    void InitBySourceTableStruct(const TTableStruct& tableStruct) override;

    void SetFieldNodeType(const std::string& value) { FieldNodeType = value; }
    void SetRootName(const std::string& value) { RootName = value; }
    void SetRecordName(const std::string& value) { RecordName = value; }
    const std::string& GetFieldNodeType() const { return FieldNodeType; }
    const std::string& GetRootName() const { return RootName; }
    const std::string& GetRecordName() const { return RecordName; }

private:
    enum class TColumnKind : uint8_t { Text, LargeObject, Unknown };

    bool ChildElements() const { return FieldNodeType == kChildElement; }
    TColumnKind KindOf(size_t index);
    // The element or attribute names of the destination columns, fixed at BeforeWork.
    void BuildNames();

    std::string FieldNodeType;
    std::string RootName;
    std::string RecordName;

    std::string XmlRootName;
    std::string XmlRecordName;
    std::vector<std::string> XmlFieldNames;
    std::vector<TColumnKind> ColumnKinds;
    bool ColumnKindsValid = false;
};

// The statement builder's literal rules: one column of a fuzzed class in an insert statement
// of a fuzzed dialect, filled with fuzzed values. The first byte picks the dialect, the second
// the column's class (bit 7: a NullIf text), the third the column's date format as in the
// date-format target (from 0xF0 on: the text before the first line break). The rest, cut at
// NUL bytes, are the values of successive rows.
//
// Whatever the value, the statement around it stays as built and the value fills its place
// as exactly one literal of the dialect: a quoted text has every quote inside escaped (so it
// cannot end early), a text column's literal reads back as exactly its value, a numeric column
// gets a number (or the dialect's form of NaN, an infinity or -0), a boolean column a truth
// value, a binary column hexadecimal digits.
#include <array>
#include <optional>
#include <regex>

#include "UFuzzSupport.h"
#include "db/UDBHelpers.h"
#include "db/USqlCreator.h"
#include "engine/UDateFormatParser.h"
#include "engine/UTableStruct.h"
#include "platform/UStrUtil.h"

using namespace FuzzSupport;

namespace {

const std::array<const char*, 8> kKinds = {"Postgres", "MsSql", "Mysql", "Oracle",
                                           "Sqlite",   "DB2",   "DBF",   "Access"};

enum class TColumnClass { Text, Numeric, Date, Boolean, Blob, Bytes, Memo, Integer, TimeStamp };
constexpr int kClassCount = 9;

const std::string kParam = ":p_c_0";
const std::string kValuesStart = "  values (";
const std::string kValuesEnd = ") ";

// The literal's text as the dialect reads it; nothing when it is no single quoted literal.
// MySQL also takes a backslash escape, of which our escaping makes only "\\" and "\'".
std::optional<std::string> ReadQuoted(const std::string& literal, bool backslashEscapes) {
    if (literal.size() < 2 || literal.front() != '\'' || literal.back() != '\'') return {};
    std::string text;
    const size_t end = literal.size() - 1;
    for (size_t i = 1; i < end; ++i) {
        char c = literal[i];
        if (c == '\'' || (backslashEscapes && c == '\\')) {
            // An escape needs its second character inside the literal.
            if (i + 1 >= end) return {};
            char next = literal[i + 1];
            if (c == '\'' && next != '\'') return {};
            if (c == '\\' && next != '\\' && next != '\'') return {};
            text += next;
            ++i;
        } else {
            text += c;
        }
    }
    return text;
}

// Every quoted literal in the text ends before the text does.
bool LiteralsClosed(const std::string& text, bool backslashEscapes) {
    bool inside = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!inside) {
            inside = text[i] == '\'';
        } else if (backslashEscapes && text[i] == '\\') {
            ++i;
        } else if (text[i] == '\'') {
            if (i + 1 < text.size() && text[i + 1] == '\'')
                ++i;
            else
                inside = false;
        }
    }
    return !inside;
}

bool IsNumberLiteral(const std::string& literal) {
    static const std::regex kNumber(R"([+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)?)");
    return std::regex_match(literal, kNumber);
}

// NaN, the infinities and -0 in the forms the dialects have for them.
bool IsSpecialNumberLiteral(const std::string& literal) {
    static const std::regex kSpecial(
        R"('(NaN|-?Infinity|-0)'(::[a-z0-9]+)?|-?BINARY_(DOUBLE|FLOAT)_(NAN|INFINITY)|-0[df]|-?9e999)");
    return std::regex_match(literal, kSpecial);
}

bool IsBinaryLiteral(const std::string& literal) {
    static const std::regex kBinary(
        R"(B?X'([0-9a-fA-F]{2})*'|0x([0-9a-fA-F]{2})*|HEXTORAW\('([0-9a-fA-F]{2})*'\))");
    return std::regex_match(literal, kBinary);
}

struct TCase {
    size_t Kind;
    TColumnClass Class;
    bool NullIf;
    std::string Format;
    std::vector<std::string> Values;
};

bool IsMysql(const TCase& c) {
    return std::string(kKinds[c.Kind]) == "Mysql";
}

void Configure(TTableStruct& s, const TCase& c) {
    s.SetDBType(kKinds[c.Kind]);
    s.Schema = "s";
    s.TableName = "t";
    s.Mode = "Insert";
    s.FieldNames = {"c"};
    if (c.NullIf) s.NullIfs.SetValue("c", "N/A");
    switch (c.Class) {
        case TColumnClass::Text:
            break;
        case TColumnClass::Numeric:
            s.NumericFields = {"c"};
            break;
        case TColumnClass::Date:
            s.DateFormats.SetValue("c", c.Format);
            break;
        case TColumnClass::Boolean:
            s.FieldTypes = {{"c", TFieldType::Boolean}};
            break;
        case TColumnClass::Blob:
            s.FieldTypes = {{"c", TFieldType::Blob}};
            break;
        case TColumnClass::Bytes:
            s.FieldTypes = {{"c", TFieldType::Bytes}};
            break;
        case TColumnClass::Memo:
            s.FieldTypes = {{"c", TFieldType::Memo}};
            s.FieldDBTypes.SetValue("c", "ntext");
            break;
        case TColumnClass::Integer:
            s.FieldTypes = {{"c", TFieldType::Integer}};
            s.FieldDBTypes.SetValue("c", "int");
            break;
        case TColumnClass::TimeStamp:
            s.FieldTypes = {{"c", TFieldType::TimeStamp}};
            s.DateFormats.SetValue("c", c.Format);
            break;
    }
}

// The literal a row put in the column's place, checked against the class's rules.
void CheckLiteral(const TCase& c, const std::string& value, const std::string& literal) {
    const bool mysql = IsMysql(c);
    if (literal == "null") return;
    std::optional<std::string> quoted = ReadQuoted(literal, mysql);
    // SQL Server's national literal: N'...'.
    if (!quoted && literal.starts_with("N'")) quoted = ReadQuoted(literal.substr(1), mysql);
    switch (c.Class) {
        case TColumnClass::Text:
        case TColumnClass::Memo:
            Require(quoted.has_value(), "a text value is one quoted literal");
            Require(*quoted == value, "a text literal reads back as exactly its value");
            break;
        case TColumnClass::Numeric:
        case TColumnClass::Integer:
            Require(IsNumberLiteral(literal) || IsSpecialNumberLiteral(literal),
                    "a numeric value is a number");
            break;
        case TColumnClass::Boolean:
            Require(literal == "True" || literal == "False" || IsNumberLiteral(literal),
                    "a boolean value is a truth value or a number");
            break;
        case TColumnClass::Blob:
        case TColumnClass::Bytes:
            Require(IsBinaryLiteral(literal) || quoted.has_value(),
                    "a binary value is a binary literal or one quoted literal");
            break;
        case TColumnClass::Date:
        case TColumnClass::TimeStamp:
            Require(quoted.has_value() || literal == "sysdate",
                    "a date value is one quoted literal");
            break;
    }
}

void Run(const TCase& c) {
    TTableStruct s;
    Configure(s, c);
    TSqlCreator creator;
    creator.SetTableStruct(s);
    const std::string statement = creator.BuildStatement();
    const size_t start = statement.find(kValuesStart);
    Require(start != std::string::npos && statement.ends_with(kValuesEnd), "an insert statement");
    const std::string prefix = statement.substr(0, start + kValuesStart.size());
    const std::string expression =
        statement.substr(prefix.size(), statement.size() - prefix.size() - kValuesEnd.size());
    const size_t param = expression.find(kParam);
    Require(param != std::string::npos, "the expression holds the placeholder");
    const std::string head = expression.substr(0, param);
    const std::string tail = expression.substr(param + kParam.size());
    // The date format stands in the expression as literals of its own, each closed.
    const bool mysql = IsMysql(c);
    Require(LiteralsClosed(head, mysql) && LiteralsClosed(tail, mysql),
            "the literals of the expression are closed");

    for (const std::string& value : c.Values) {
        creator.NewRecord();
        if (RefusedCleanly([&] { creator.SetValue(0, value); })) continue;
        const std::string sql = creator.GetRecordSql();
        Require(sql.starts_with(prefix) && sql.ends_with(kValuesEnd) &&
                    sql.size() >= prefix.size() + kValuesEnd.size(),
                "the statement around the value is unchanged");
        const std::string filled =
            sql.substr(prefix.size(), sql.size() - prefix.size() - kValuesEnd.size());
        // NULL and the current time replace the whole expression; so does the text of a date
        // that has no date form (infinity, BC, years past 9999), as one quoted literal.
        if (filled == "null" || filled == "sysdate") continue;
        if ((c.Class == TColumnClass::Date || c.Class == TColumnClass::TimeStamp) &&
            ReadQuoted(filled, mysql).has_value() && !filled.starts_with(head))
            continue;
        Require(filled.starts_with(head) && filled.ends_with(tail) &&
                    filled.size() >= head.size() + tail.size(),
                "the expression around the value is unchanged");
        CheckLiteral(c, value,
                     filled.substr(head.size(), filled.size() - head.size() - tail.size()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = [] {
        ScratchDir();
        RegisterDBHelpers();
        RegisterDateFormatParsers();
        return true;
    }();
    (void)registered;
    if (size < 3) return 0;
    TCase c;
    c.Kind = data[0] % kKinds.size();
    c.Class = static_cast<TColumnClass>((data[1] & 0x7F) % kClassCount);
    c.NullIf = (data[1] & 0x80) != 0;
    std::string_view rest = AsText(data + 3, size - 3);
    if (data[2] < 0xF0) {
        static std::array<std::vector<std::string>, kKinds.size()> choices;
        if (choices[c.Kind].empty()) {
            TTableStruct s;
            s.SetDBType(kKinds[c.Kind]);
            choices[c.Kind] = FuzzSupport::DateFormatChoices(s.DateFormatParser());
        }
        c.Format = choices[c.Kind][data[2] % choices[c.Kind].size()];
    } else {
        size_t lineEnd = rest.find('\n');
        c.Format = std::string(rest.substr(0, lineEnd));
        rest = lineEnd == std::string_view::npos ? std::string_view() : rest.substr(lineEnd + 1);
    }
    // A format naming the parameter is an expression of its own, written by the session.
    if (c.Format.find("ParamName") != std::string::npos ||
        c.Format.find(kParam.substr(1)) != std::string::npos)
        return 0;
    c.Values = SplitAt(rest, '\0');
    RefusedCleanly([&] { Run(c); });
    return 0;
}

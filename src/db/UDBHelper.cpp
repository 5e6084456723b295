#include "db/UDBHelper.h"

#include "platform/UExceptions.h"
#include "platform/UStrUtil.h"

void TDBHelper::AppendEscaped(std::string& out, std::string_view text) const {
    for (size_t start = 0;;) {
        size_t quote = text.find('\'', start);
        if (quote == std::string_view::npos) {
            out.append(text.substr(start));
            return;
        }
        out.append(text.substr(start, quote + 1 - start)).push_back('\'');
        start = quote + 1;
    }
}

std::string TDBHelper::EscapeString(std::string_view text) const {
    std::string escaped;
    AppendEscaped(escaped, text);
    return escaped;
}

void TDBHelper::AppendTextLiteral(std::string& out, std::string_view text) const {
    out += '\'';
    AppendEscaped(out, text);
    out += '\'';
}

std::string TDBHelper::SpecialNumberLiteral(TSpecialNumber value, TNumberType /*type*/) const {
    return value == TSpecialNumber::NegativeZero ? "-0" : std::string();
}

std::string TDBHelper::GetParamExpr(const std::string& paramName,
                                    const std::string& /*columnType*/) const {
    return ":" + paramName;
}

std::string TDBHelper::GetLobParamExpr(const std::string& paramName,
                                       const std::string& /*columnType*/) const {
    return ":" + paramName;
}

std::string TDBHelper::GetStringToDateFunction(TFieldType /*fieldType*/) const {
    if (HasStringToDateFunction())
        throw EVellmarError("Class: " + ClassNameOf(typeid(*this)) +
                            " Should implement GetStringToDateFunction");
    return std::string();
}

std::string TDBHelper::LimitRows(const std::string& sql, int64_t /*rows*/) const {
    return sql;
}

bool TDBHelper::CanCountRecords(TUniConnection& /*connection*/, const std::string& /*sql*/) const {
    return true;
}

std::string TDBHelper::QualifiedName(const std::string& schema, const std::string& table) const {
    std::string result = QuoteName(table);
    if (!schema.empty()) result = QuoteName(schema) + "." + result;
    return result;
}

std::string TDBHelper::QuoteNameList(const std::vector<std::string>& names) const {
    std::vector<std::string> quoted;
    quoted.reserve(names.size());
    for (const std::string& name : names) quoted.push_back(QuoteName(name));
    return JoinList(quoted);
}

std::string TDBHelper::QuoteWith(const std::string& name, char open, char close) {
    const std::string closeText(1, close);
    return open + StrUtil::ReplaceAll(name, closeText, closeText + closeText) + close;
}

std::optional<size_t> TDBHelper::FindKeyColumn(const std::vector<std::string>& columnNames,
                                               const std::string& keyColumn) {
    for (size_t i = 0; i < columnNames.size(); ++i)
        if (columnNames[i] == keyColumn) return i;
    std::optional<size_t> found;
    for (size_t i = 0; i < columnNames.size(); ++i) {
        if (!StrUtil::SameText(columnNames[i], keyColumn)) continue;
        if (found)
            throw EVellmarError("Update Key \"" + keyColumn + "\" matches both \"" +
                                columnNames[*found] + "\" and \"" + columnNames[i] +
                                "\" when letter case is ignored: spell the key column exactly.");
        found = i;
    }
    return found;
}

size_t TDBHelper::KeyIndex(const std::vector<std::string>& columnNames,
                           const std::string& keyColumn) {
    if (std::optional<size_t> key = FindKeyColumn(columnNames, keyColumn)) return *key;
    throw EVellmarError("List index out of bounds (-1)");
}

std::string TDBHelper::AssignmentList(const std::vector<std::string>& columnNames,
                                      const std::vector<std::string>& placeholders,
                                      size_t skip) const {
    std::vector<std::string> items;
    for (size_t i = 0; i < columnNames.size(); ++i)
        if (i != skip) items.push_back(QuoteName(columnNames[i]) + "=" + placeholders.at(i));
    return JoinList(items);
}

std::string TDBHelper::JoinList(const std::vector<std::string>& items) {
    std::string result;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) result += ",";
        result += items[i];
    }
    return result;
}

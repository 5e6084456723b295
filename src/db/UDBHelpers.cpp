/*
 * Turns names, values and row limits into SQL text for seven database kinds; apart from the
 * registration at the end nothing here keeps state, so a result depends on the arguments alone.
 * The upsert builders quote names through the class's own QuoteName, take placeholders[i] as the
 * value of columnNames[i], and hand the finished lines to one joining function. The two lists must
 * therefore have the same order and length. A kind that overrides nothing for a feature gets the
 * TDBHelper behaviour, so DBF statements keep all their rows. RegisterDBHelpers makes the classes
 * reachable by kind name.
 */
#include "db/UDBHelpers.h"

#include <cctype>

#include "db/UDBUtil.h"
#include "db/UPostgresDBHelper.h"
#include "platform/UExceptions.h"
#include "platform/URttiUtil.h"
#include "platform/UStrUtil.h"

namespace {

// "select top n" in place of the statement's leading "select"; other statements unchanged.
std::string SelectTop(const std::string& sql, int64_t rows) {
    // Trimming lets a statement with leading blanks or line breaks still be recognised by its
    // first word.
    std::string trimmed = StrUtil::Trim(sql);
    // The size test comes before trimmed[6] is read, so a bare "select" is left alone. The blank
    // after the word keeps "selection ..." from being taken for a select. Anything refused goes
    // back as the caller passed it, not trimmed.
    if (!StrUtil::StartsText(trimmed, "select") || trimmed.size() <= 6 ||
        !std::isspace(static_cast<unsigned char>(trimmed[6])))
        return sql;
    // The rest starts at index 6 and so brings its own blank: "select id from t" with 10 rows
    // gives "select top 10 id from t".
    return "select top " + std::to_string(rows) + trimmed.substr(6);
}

// Being noreturn, it lets a GetUpsertSql override that must return a string end with this call and
// no return statement.
[[noreturn]] void RaiseNoUpsert(const std::string& className) {
    throw EVellmarError("Class: " + className + " has no upsert statement");
}

// Joins the lines with CR LF, with none after the last one. The separator depends on the text
// gathered so far, so empty strings at the start of the list add no blank lines.
std::string Lines(std::initializer_list<std::string> lines) {
    std::string result;
    for (const std::string& line : lines) {
        if (!result.empty()) result += "\r\n";
        result += line;
    }
    return result;
}

// -0 in the kind's floating-point constant form; NaN and the infinities have none.
std::string FloatConstantOnly(TSpecialNumber value, const char* negativeZero) {
    // The empty string tells the caller that the kind has no such value; it is not a literal to be
    // written into a statement.
    return value == TSpecialNumber::NegativeZero ? negativeZero : std::string();
}

// The registry key is built from the kind's name, so the text given here must be the one later
// used to ask for the helper.
template <class T>
void RegisterHelper(const char* kind) {
    TRttiUtil::RegisterType<T>(QualifiedClassName(kind, "DBHelper"));
}

}  // namespace

// Access

std::string TAccessDBHelper::QuoteName(const std::string& name) const {
    return QuoteWith(name, '[', ']');
}

std::string TAccessDBHelper::GetUpsertSql(const std::string&, const std::string&,
                                          const std::vector<std::string>&,
                                          const std::vector<std::string>&,
                                          const std::string&) const {
    RaiseNoUpsert("TAccessDBHelper");
}

std::string TAccessDBHelper::LimitRows(const std::string& sql, int64_t rows) const {
    return SelectTop(sql, rows);
}

// DB2

std::string TDB2DBHelper::QuoteName(const std::string& name) const {
    return QuoteWith(name, '"', '"');
}

std::string TDB2DBHelper::GetUpsertSql(const std::string& schema, const std::string& table,
                                       const std::vector<std::string>& placeholders,
                                       const std::vector<std::string>& columnNames,
                                       const std::string& keyColumn) const {
    // The name is taken from the column list, not from keyColumn: the two may differ in letter
    // case, and a quoted name is case-sensitive in DB2. A key that is not in the list raises here,
    // before any text is built.
    std::string key = QuoteName(columnNames[KeyIndex(columnNames, keyColumn)]);
    std::vector<std::string> updates;
    std::vector<std::string> mergeValues;
    // The key column is assigned too; that changes nothing, since a matched row already has the
    // same key. For the column NAME the update part is tab."NAME"=merge."NAME" and the insert part
    // is merge."NAME".
    for (const std::string& column : columnNames) {
        std::string quoted = QuoteName(column);
        updates.push_back("tab." + quoted + "=merge." + quoted);
        mergeValues.push_back("merge." + quoted);
    }
    std::string columns = QuoteNameList(columnNames);
    // Each placeholder appears once, in the single VALUES row; everything after it refers to the
    // values through the alias "merge". The column list after that alias names the values by
    // position.
    return Lines({"MERGE INTO " + QualifiedName(schema, table) + " AS tab", "USING (VALUES",
                  "\t(" + JoinList(placeholders) + ")", ") AS merge (" + columns + ")",
                  "ON tab." + key + " = merge." + key, "WHEN MATCHED THEN",
                  "\tUPDATE SET " + JoinList(updates), "WHEN NOT MATCHED THEN",
                  "\tINSERT (" + columns + ")", "\tVALUES (" + JoinList(mergeValues) + ")"});
}

std::string TDB2DBHelper::SpecialNumberLiteral(TSpecialNumber value, TNumberType) const {
    return FloatConstantOnly(value, "-0E0");
}

std::string TDB2DBHelper::GetStringToDateFunction(TFieldType /*fieldType*/) const {
    return "TIMESTAMP_FORMAT";
}

std::string TDB2DBHelper::LimitRows(const std::string& sql, int64_t rows) const {
    // The clause goes at the very end, so the statement must not already carry a row limit or a
    // closing semicolon.
    return sql + " fetch first " + std::to_string(rows) + " rows only";
}

// DBF

std::string TDBFDBHelper::QuoteName(const std::string& name) const {
    return QuoteWith(name, '[', ']');
}

std::string TDBFDBHelper::GetUpsertSql(const std::string&, const std::string&,
                                       const std::vector<std::string>&,
                                       const std::vector<std::string>&, const std::string&) const {
    RaiseNoUpsert("TDBFDBHelper");
}

// SQL Server

std::string TMsSqlDBHelper::QuoteName(const std::string& name) const {
    return QuoteWith(name, '[', ']');
}

void TMsSqlDBHelper::AppendTextLiteral(std::string& out, std::string_view text) const {
    // Only the prefix is added here; the quotes and the doubling of "'" come from the base.
    out += 'N';
    TDBHelper::AppendTextLiteral(out, text);
}

void TMsSqlDBHelper::AppendUtcInstantLiteral(std::string& out, const std::string& utc) const {
    // The offset is fixed at +00:00 because the text is already in UTC; it goes in unescaped and
    // must have the plain date and time form.
    out += "CAST('" + utc + " +00:00' AS datetimeoffset)";
}

std::string TMsSqlDBHelper::SpecialNumberLiteral(TSpecialNumber value, TNumberType) const {
    return FloatConstantOnly(value, "-0e0");
}

std::string TMsSqlDBHelper::GetUpsertSql(const std::string& schema, const std::string& table,
                                         const std::vector<std::string>& placeholders,
                                         const std::vector<std::string>& columnNames,
                                         const std::string& keyColumn) const {
    size_t key = KeyIndex(columnNames, keyColumn);
    std::string qualified = QualifiedName(schema, table);
    // The same condition serves the existence test and the update, so the key's placeholder
    // appears three times in the statement, counting the insert. With the columns id and name and
    // the key id it reads [id]=:id, and the update sets only [name]. The at() call throws when
    // there are fewer placeholders than the key's position needs.
    std::string keyCondition = QuoteName(columnNames[key]) + "=" + placeholders.at(key);
    return Lines({"if not exists (select 1 from " + qualified + " where " + keyCondition + ")",
                  "\tinsert into " + qualified + " (" + QuoteNameList(columnNames) + ") values (" +
                      JoinList(placeholders) + ")",
                  "else",
                  "\tupdate " + qualified + " set " +
                      AssignmentList(columnNames, placeholders, key) + " where " +
                      keyCondition});
}

std::string TMsSqlDBHelper::GetParamExpr(const std::string& paramName,
                                         const std::string& columnType) const {
    // For the parameter p and the type varchar(50) this gives convert(varchar(50),:p); the type
    // text is used exactly as declared.
    return "convert(" + columnType + ",:" + paramName + ")";
}

std::string TMsSqlDBHelper::GetLobParamExpr(const std::string& paramName,
                                            const std::string& columnType) const {
    return GetParamExpr(paramName, columnType);
}

std::string TMsSqlDBHelper::LimitRows(const std::string& sql, int64_t rows) const {
    return SelectTop(sql, rows);
}

// MySQL

std::string TMysqlDBHelper::QuoteName(const std::string& name) const {
    return QuoteWith(name, '`', '`');
}

void TMysqlDBHelper::AppendEscaped(std::string& out, std::string_view text) const {
    // One pass over the source text, so a backslash added as an escape is never escaped again:
    // it's becomes it\'s, and a\b becomes a\\b.
    for (char c : text) {
        if (c == '\\' || c == '\'') out.push_back('\\');
        out.push_back(c);
    }
}

void TMysqlDBHelper::AppendUtcInstantLiteral(std::string& out, const std::string& utc) const {
    out += "'" + utc + "+00:00'";
}

std::string TMysqlDBHelper::SpecialNumberLiteral(TSpecialNumber value, TNumberType) const {
    return FloatConstantOnly(value, "-0e0");
}

std::string TMysqlDBHelper::GetUpsertSql(const std::string& schema, const std::string& table,
                                         const std::vector<std::string>& placeholders,
                                         const std::vector<std::string>& columnNames,
                                         const std::string& keyColumn) const {
    // The key only decides which column the update leaves out. Whether a row counts as a duplicate
    // is settled by the table's own primary and unique keys, whatever column is named here.
    size_t key = KeyIndex(columnNames, keyColumn);
    return Lines(
        {"INSERT INTO " + QualifiedName(schema, table) + " (" + QuoteNameList(columnNames) + ")",
         "VALUES (" + JoinList(placeholders) + ")",
         "ON DUPLICATE KEY UPDATE " + AssignmentList(columnNames, placeholders, key)});
}

std::string TMysqlDBHelper::GetStringToDateFunction(TFieldType /*fieldType*/) const {
    return "str_to_date";
}

std::string TMysqlDBHelper::LimitRows(const std::string& sql, int64_t rows) const {
    return sql + " limit " + std::to_string(rows);
}

// Oracle

std::string TOracleDBHelper::QuoteName(const std::string& name) const {
    return QuoteWith(name, '"', '"');
}

std::string TOracleDBHelper::GetUpsertSql(const std::string& schema, const std::string& table,
                                          const std::vector<std::string>& placeholders,
                                          const std::vector<std::string>& columnNames,
                                          const std::string& keyColumn) const {
    size_t key = KeyIndex(columnNames, keyColumn);
    // The one-row table dual drives the merge, so the values come straight from placeholders,
    // which are repeated in the update and insert parts. The key must stay out of the SET list:
    // Oracle refuses to update a column used in the ON condition.
    return Lines({"MERGE INTO " + QualifiedName(schema, table) + " USING dual ON (" +
                      QuoteName(columnNames[key]) + "=" + placeholders.at(key) + ")",
                  "WHEN MATCHED THEN UPDATE SET " + AssignmentList(columnNames, placeholders, key),
                  "WHEN NOT MATCHED THEN INSERT (" + QuoteNameList(columnNames) + ")",
                  "VALUES (" + JoinList(placeholders) + ")"});
}

void TOracleDBHelper::AppendUtcInstantLiteral(std::string& out, const std::string& utc) const {
    // The format must describe the text exactly: 00:00:17.5 needs SS.FF, while 00:00:17 is read
    // with SS alone.
    bool fraction = utc.find('.') != std::string::npos;
    out += "TO_TIMESTAMP_TZ('" + utc + " +00:00','YYYY-MM-DD HH24:MI:SS" +
           (fraction ? ".FF" : "") + " TZH:TZM')";
}

std::string TOracleDBHelper::SpecialNumberLiteral(TSpecialNumber value, TNumberType type) const {
    // NUMBER has no negative zero, so -0 becomes a plain 0; NaN and the infinities come back
    // empty.
    if (type == TNumberType::Decimal) return FloatConstantOnly(value, "0");
    // Only Real selects single precision; a column of unknown number type is treated as double.
    bool single = type == TNumberType::Real;
    std::string prefix = single ? "BINARY_FLOAT_" : "BINARY_DOUBLE_";
    switch (value) {
        case TSpecialNumber::NaN:
            return prefix + "NAN";
        case TSpecialNumber::Infinity:
            return prefix + "INFINITY";
        case TSpecialNumber::NegativeInfinity:
            return "-" + prefix + "INFINITY";
        // Leaves the switch because this value is written with a suffix, f or d, instead of the
        // named constant's prefix.
        case TSpecialNumber::NegativeZero:
            break;
    }
    return single ? "-0f" : "-0d";
}

std::string TOracleDBHelper::GetStringToDateFunction(TFieldType fieldType) const {
    if (fieldType == TFieldType::TimeStamp) return "to_timestamp";
    if (fieldType == TFieldType::TimeStampOffset) return "to_timestamp_tz";
    // Every other field type ends up here, plain dates included.
    return "to_date";
}

std::string TOracleDBHelper::LimitRows(const std::string& sql, int64_t rows) const {
    // ROWNUM is given out before a sort at the same level, so the wrapping is what makes an "order
    // by" inside the statement take effect before the rows are cut off.
    return "select * from (" + sql + ") where ROWNUM <= " + std::to_string(rows);
}

// SQLite

std::string TSqliteDBHelper::QuoteName(const std::string& name) const {
    // A name already in brackets is kept, but only if its sole "]" is the last character. So [my
    // col] stays as it is, while [a]b] falls through and is put in double quotes.
    if (IsQuotedWith(name, '[', ']') && name.find(']') == name.size() - 1) return name;
    if (IsQuotedWith(name, '"', '"')) return name;
    // SQLite ends a bracketed name at the first "]" and has no escape for it, so a]b is written
    // "a]b" in double quotes.
    if (name.find(']') != std::string::npos) return QuoteWith(name, '"', '"');
    return QuoteWith(name, '[', ']');
}

std::string TSqliteDBHelper::GetUpsertSql(const std::string& schema, const std::string& table,
                                          const std::vector<std::string>& placeholders,
                                          const std::vector<std::string>& columnNames,
                                          const std::string& /*keyColumn*/) const {
    // REPLACE removes the conflicting row and inserts a new one, so table columns missing from the
    // list take their defaults instead of keeping their old values.
    return Lines({"INSERT OR REPLACE INTO " + QualifiedName(schema, table) + " (" +
                      QuoteNameList(columnNames) + ")",
                  "VALUES (" + JoinList(placeholders) + ")"});
}

void TSqliteDBHelper::AppendUtcInstantLiteral(std::string& out, const std::string& utc) const {
    out += "'" + utc + "+00:00'";
}

std::string TSqliteDBHelper::SpecialNumberLiteral(TSpecialNumber value, TNumberType) const {
    switch (value) {
        case TSpecialNumber::Infinity:
            // The exponent lies beyond the range of a double, so the number overflows to infinity
            // when it is read.
            return "9e999";
        case TSpecialNumber::NegativeInfinity:
            return "-9e999";
        case TSpecialNumber::NegativeZero:
            return "-0.0";
        case TSpecialNumber::NaN:
            break;
    }
    return std::string();
}

std::string TSqliteDBHelper::LimitRows(const std::string& sql, int64_t rows) const {
    return sql + " limit " + std::to_string(rows);
}

// Must run before a helper is first asked for by kind. A new kind needs its own line here, or its
// class cannot be found by name.
void RegisterDBHelpers() {
    RegisterHelper<TAccessDBHelper>("Access");
    RegisterHelper<TDB2DBHelper>("DB2");
    RegisterHelper<TDBFDBHelper>("DBF");
    RegisterHelper<TMsSqlDBHelper>("MsSql");
    RegisterHelper<TMysqlDBHelper>("Mysql");
    RegisterHelper<TOracleDBHelper>("Oracle");
    RegisterHelper<TPostgresDBHelper>("Postgres");
    RegisterHelper<TSqliteDBHelper>("Sqlite");
}

#pragma once
// The SQL dialect of one database kind: name quoting, string literals, qualified names,
// row limits, the string-to-date function, placeholder expressions and the upsert form.
// One subclass per kind, created by QualifiedClassName(kind, "DBHelper") through the class
// registry (TDBObjectFactory::CreateDBHelper).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/UFieldType.h"
#include "platform/UObject.h"

class TUniConnection;

// The floating-point values that no plain numeric literal spells.
enum class TSpecialNumber { NaN, Infinity, NegativeInfinity, NegativeZero };
// What is known of a number column's type: single or double precision, an exact decimal, or
// nothing (a column only known to hold numbers).
enum class TNumberType { Unknown, Real, Double, Decimal };

// A timestamp with time zone as the server writes it ("2020-01-01 05:30:17.5+05:30",
// offsets of hours, minutes and seconds) moved to UTC: "2020-01-01 00:00:17.5". None for a
// text of another form (infinity, a date before Christ, a year past 32767).
std::optional<std::string> UtcTimestampOf(std::string_view serverText);

class TDBHelper : public TObject {
public:
    // The name as the kind writes an identifier; the base leaves it unchanged.
    virtual std::string QuoteName(const std::string& name) const { return name; }
    // The text for use inside a string literal, appended to `out`: every "'" doubled.
    virtual void AppendEscaped(std::string& out, std::string_view text) const;
    // The same as a new text.
    std::string EscapeString(std::string_view text) const;
    // The string literal of exactly `text`, appended to `out`: "'" + escaped + "'".
    virtual void AppendTextLiteral(std::string& out, std::string_view text) const;
    // The literal of a boolean value; the base writes 1 and 0.
    virtual std::string BooleanLiteral(bool value) const { return value ? "1" : "0"; }
    // The literal of a special number in a column of that type; empty when the kind has no
    // such value. The base has NaN and the infinities nowhere and writes -0 plainly.
    virtual std::string SpecialNumberLiteral(TSpecialNumber value, TNumberType type) const;
    // One statement that writes a row whether or not the key exists. The key must be one of
    // the columns (letter case ignored); otherwise "List index out of bounds (-1)".
    virtual std::string GetUpsertSql(const std::string& schema, const std::string& table,
                                     const std::vector<std::string>& placeholders,
                                     const std::vector<std::string>& columnNames,
                                     const std::string& keyColumn) const = 0;
    // The placeholder expression of a column of the declared type text; ":" + param.
    virtual std::string GetParamExpr(const std::string& paramName,
                                     const std::string& columnType) const;
    virtual std::string GetLobParamExpr(const std::string& paramName,
                                        const std::string& columnType) const;
    // The literal of the bytes given as hexadecimal digits; empty when the kind has no binary
    // literal (the value is then written as a text).
    virtual std::string GetBinaryLiteral(const std::string& /*hex*/) const { return std::string(); }
    // The literal of a timestamp with time zone given as the server's text (ISO, with its
    // offset), appended to `out`; it keeps the instant whatever the loading session's time
    // zone. The base moves it to UTC (UtcTimestampOf) and writes InstantLiteralOfUtc; a text
    // of another form (infinity, a date before Christ) is written as a text.
    virtual void AppendInstantLiteral(std::string& out, std::string_view serverText) const;
    // The kind's literal of a UTC instant "YYYY-MM-DD HH:MM:SS[.fraction]"; the base writes it
    // as a text, which a kind without a zone-aware form reads as the UTC time it is.
    virtual void AppendUtcInstantLiteral(std::string& out, const std::string& utc) const;
    // The kind's word for the current time ("sysdate"); empty when it has none.
    virtual std::string GetCurrentTimeExpr() const { return std::string(); }
    virtual bool HasStringToDateFunction() const = 0;
    // The kind reads a date, time or timestamp column's value from the source server's own
    // text as it is, so a format found in sample rows brings nothing but the conversion's own
    // faults.
    virtual bool ReadsServerDateText() const { return false; }
    // The function that reads a text as a date of that type; empty without one. A kind that
    // claims a function without naming one raises "Class: <class> Should implement
    // GetStringToDateFunction".
    virtual std::string GetStringToDateFunction(TFieldType fieldType) const;
    // A statement that proves a connection alive; empty when the kind has none.
    virtual std::string GetTestSql() const { return std::string(); }
    // The statement limited to its first n rows; the base leaves it unchanged.
    virtual std::string LimitRows(const std::string& sql, int64_t rows) const;
    virtual std::string GetBlobTypeNames() const { return "BLOB"; }
    virtual std::string GetClobTypeNames() const { return "CLOB"; }
    // Whether the connection can report the row count of the statement.
    virtual bool CanCountRecords(TUniConnection& connection, const std::string& sql) const;

    // The table name quoted, after the quoted schema and "." when the schema is not empty.
    // Names are taken exactly as they are: " orders" and "\"q\"" are tables of their own.
    std::string QualifiedName(const std::string& schema, const std::string& table) const;
    // Every name quoted, joined by "," without blanks.
    std::string QuoteNameList(const std::vector<std::string>& names) const;

protected:
    // The name between the two quote characters with every `close` inside it doubled. A name
    // that looks quoted already is quoted again: its quotes are part of the name.
    static std::string QuoteWith(const std::string& name, char open, char close);

public:
    // The position of the key among the columns: the column spelled exactly so, else the one
    // column that matches it ignoring letter case; none when no column matches. A key that
    // matches several columns only ignoring case is refused: it names no column for sure.
    static std::optional<size_t> FindKeyColumn(const std::vector<std::string>& columnNames,
                                               const std::string& keyColumn);

protected:
    // FindKeyColumn; raises "List index out of bounds (-1)" when the key is not there.
    static size_t KeyIndex(const std::vector<std::string>& columnNames,
                           const std::string& keyColumn);
    // QuoteName(column) + "=" + placeholder for every column but the one at `skip`
    // (none skipped when skip is npos), joined by ",".
    std::string AssignmentList(const std::vector<std::string>& columnNames,
                               const std::vector<std::string>& placeholders, size_t skip) const;
    static std::string JoinList(const std::vector<std::string>& items);
};

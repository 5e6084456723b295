#pragma once
// The dialects of the SQL script targets other than PostgreSQL: Access, DB2, DBF,
// SQL Server, MySQL, Oracle and SQLite, and the registration of every kind's helper.
#include "db/UDBHelper.h"

// Names in square brackets ("]" doubled inside); no string-to-date function, no upsert.
class TAccessDBHelper : public TDBHelper {
public:
    std::string QuoteName(const std::string& name) const override;
    // Raises: the kind has no upsert form.
    std::string GetUpsertSql(const std::string& schema, const std::string& table,
                             const std::vector<std::string>& placeholders,
                             const std::vector<std::string>& columnNames,
                             const std::string& keyColumn) const override;
    bool HasStringToDateFunction() const override { return false; }
    // "select top n ..."
    std::string LimitRows(const std::string& sql, int64_t rows) const override;
    std::string GetBlobTypeNames() const override { return "OLE Object"; }
    std::string GetClobTypeNames() const override { return "Memo"; }
};

// Double-quoted names, TIMESTAMP_FORMAT and the MERGE ... USING (VALUES ...) upsert.
class TDB2DBHelper : public TDBHelper {
public:
    std::string QuoteName(const std::string& name) const override;
    std::string GetUpsertSql(const std::string& schema, const std::string& table,
                             const std::vector<std::string>& placeholders,
                             const std::vector<std::string>& columnNames,
                             const std::string& keyColumn) const override;
    // A binary string constant: a plain quoted text would store the digits.
    std::string GetBinaryLiteral(const std::string& hex) const override {
        return "BX'" + hex + "'";
    }
    // DOUBLE and REAL hold no NaN or infinity; -0 as a floating-point constant.
    std::string SpecialNumberLiteral(TSpecialNumber value, TNumberType type) const override;
    bool HasStringToDateFunction() const override { return true; }
    std::string GetStringToDateFunction(TFieldType fieldType) const override;
    std::string GetTestSql() const override {
        return "select current time from (values 1) as test";
    }
    std::string LimitRows(const std::string& sql, int64_t rows) const override;
};

// Names in square brackets; no string-to-date function, no upsert.
class TDBFDBHelper : public TDBHelper {
public:
    std::string QuoteName(const std::string& name) const override;
    // Raises: the kind has no upsert form.
    std::string GetUpsertSql(const std::string& schema, const std::string& table,
                             const std::vector<std::string>& placeholders,
                             const std::vector<std::string>& columnNames,
                             const std::string& keyColumn) const override;
    bool HasStringToDateFunction() const override { return false; }
    std::string GetBlobTypeNames() const override { return "General"; }
    std::string GetClobTypeNames() const override { return "Memo"; }
};

// Names in square brackets, placeholders converted to the column's declared type, and the
// "if not exists ... insert ... else update" upsert.
class TMsSqlDBHelper : public TDBHelper {
public:
    std::string QuoteName(const std::string& name) const override;
    // N'...': a plain literal is read in the server's code page and loses what it lacks.
    void AppendTextLiteral(std::string& out, std::string_view text) const override;
    // float holds no NaN or infinity; -0 as a float constant.
    std::string SpecialNumberLiteral(TSpecialNumber value, TNumberType type) const override;
    // The update sets every column but the key.
    std::string GetUpsertSql(const std::string& schema, const std::string& table,
                             const std::vector<std::string>& placeholders,
                             const std::vector<std::string>& columnNames,
                             const std::string& keyColumn) const override;
    // "convert(" + type + ",:" + param + ")"
    std::string GetParamExpr(const std::string& paramName,
                             const std::string& columnType) const override;
    std::string GetLobParamExpr(const std::string& paramName,
                                const std::string& columnType) const override;
    std::string GetBinaryLiteral(const std::string& hex) const override { return "0x" + hex; }
    // A datetimeoffset: CAST('2020-01-01 00:00:17 +00:00' AS datetimeoffset).
    void AppendUtcInstantLiteral(std::string& out, const std::string& utc) const override;
    bool HasStringToDateFunction() const override { return false; }
    std::string GetTestSql() const override { return "select getdate()"; }
    // "select top n ..."
    std::string LimitRows(const std::string& sql, int64_t rows) const override;
    std::string GetBlobTypeNames() const override { return "IMAGE, VARBINARY(MAX)"; }
    std::string GetClobTypeNames() const override { return "[N]TEXT, [N]VARCHAR(MAX)"; }
};

// Backquoted names, backslash escapes, str_to_date and INSERT ... ON DUPLICATE KEY UPDATE.
class TMysqlDBHelper : public TDBHelper {
public:
    std::string QuoteName(const std::string& name) const override;
    // Every "\" doubled, then every "'" written "\'".
    void AppendEscaped(std::string& out, std::string_view text) const override;
    std::string GetBinaryLiteral(const std::string& hex) const override { return "X'" + hex + "'"; }
    // DOUBLE and FLOAT hold no NaN or infinity; -0 as a floating-point constant.
    std::string SpecialNumberLiteral(TSpecialNumber value, TNumberType type) const override;
    std::string GetUpsertSql(const std::string& schema, const std::string& table,
                             const std::vector<std::string>& placeholders,
                             const std::vector<std::string>& columnNames,
                             const std::string& keyColumn) const override;
    // The text with the offset '+00:00', which the server reads in the session's time zone.
    void AppendUtcInstantLiteral(std::string& out, const std::string& utc) const override;
    bool HasStringToDateFunction() const override { return true; }
    std::string GetStringToDateFunction(TFieldType fieldType) const override;
    std::string GetTestSql() const override { return "select now()"; }
    std::string LimitRows(const std::string& sql, int64_t rows) const override;
    std::string GetClobTypeNames() const override { return "TEXT"; }
};

// Double-quoted names, to_date/to_timestamp/to_timestamp_tz, sysdate and MERGE ... USING dual.
class TOracleDBHelper : public TDBHelper {
public:
    std::string QuoteName(const std::string& name) const override;
    std::string GetUpsertSql(const std::string& schema, const std::string& table,
                             const std::vector<std::string>& placeholders,
                             const std::vector<std::string>& columnNames,
                             const std::string& keyColumn) const override;
    std::string GetCurrentTimeExpr() const override { return "sysdate"; }
    std::string GetBinaryLiteral(const std::string& hex) const override {
        return "HEXTORAW('" + hex + "')";
    }
    // BINARY_DOUBLE_NAN and the like (BINARY_FLOAT_... for single precision); NUMBER holds
    // no NaN or infinity.
    std::string SpecialNumberLiteral(TSpecialNumber value, TNumberType type) const override;
    // TO_TIMESTAMP_TZ('2020-01-01 00:00:17 +00:00','YYYY-MM-DD HH24:MI:SS TZH:TZM').
    void AppendUtcInstantLiteral(std::string& out, const std::string& utc) const override;
    bool HasStringToDateFunction() const override { return true; }
    std::string GetStringToDateFunction(TFieldType fieldType) const override;
    std::string GetTestSql() const override { return "select sysdate from dual"; }
    // The statement wrapped in a select that keeps the rows with ROWNUM <= n.
    std::string LimitRows(const std::string& sql, int64_t rows) const override;
};

// Names in square brackets (double quotes for a name holding "]", which brackets cannot
// carry here); no string-to-date function; INSERT OR REPLACE.
class TSqliteDBHelper : public TDBHelper {
public:
    std::string QuoteName(const std::string& name) const override;
    // The key is not part of the statement: the table's own keys decide what is replaced.
    std::string GetUpsertSql(const std::string& schema, const std::string& table,
                             const std::vector<std::string>& placeholders,
                             const std::vector<std::string>& columnNames,
                             const std::string& keyColumn) const override;
    std::string GetBinaryLiteral(const std::string& hex) const override { return "X'" + hex + "'"; }
    // 9e999 reads as infinity; a NaN is stored as NULL, so it has none, and REAL keeps no
    // negative zero.
    std::string SpecialNumberLiteral(TSpecialNumber value, TNumberType type) const override;
    // The text with the offset '+00:00', a time value SQLite's date functions read as UTC.
    void AppendUtcInstantLiteral(std::string& out, const std::string& utc) const override;
    bool HasStringToDateFunction() const override { return false; }
    std::string LimitRows(const std::string& sql, int64_t rows) const override;
};

// Registers the helper of every database kind under QualifiedClassName(kind, "DBHelper");
// calling it again changes nothing.
void RegisterDBHelpers();

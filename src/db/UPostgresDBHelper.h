#pragma once
// The PostgreSQL dialect: double-quoted names, to_timestamp, "limit n" and the
// WITH-upsert form. It serves the source side everywhere and the PostgreSQL script target.
#include "db/UDBHelper.h"

class TPostgresDBHelper : public TDBHelper {
public:
    // The name between double quotes with every double quote inside it doubled; a name that
    // already is one complete double-quoted identifier is kept.
    std::string QuoteName(const std::string& name) const override;
    // WITH upsert AS (UPDATE ... RETURNING *) followed by INSERT ... WHERE NOT EXISTS.
    std::string GetUpsertSql(const std::string& schema, const std::string& table,
                             const std::vector<std::string>& placeholders,
                             const std::vector<std::string>& columnNames,
                             const std::string& keyColumn) const override;
    // '\x' + the digits: the bytea hex form (standard-conforming strings, the default).
    std::string GetBinaryLiteral(const std::string& hex) const override {
        return "'\\x" + hex + "'";
    }
    std::string BooleanLiteral(bool value) const override { return value ? "True" : "False"; }
    // 'NaN'::float8 and the like, typed as the column is: an untyped numeric literal would
    // read -0 as the integer 0. A column of unknown type gets the quoted text, which the
    // target column reads by its own type.
    std::string SpecialNumberLiteral(TSpecialNumber value, TNumberType type) const override;
    // The server's own text, offset included, typed: '2020-01-01 00:00:17+00'::timestamptz.
    void AppendInstantLiteral(std::string& out, std::string_view serverText) const override;
    bool HasStringToDateFunction() const override { return true; }
    // Its to_timestamp reads a timestamp in the loading session's time zone, which moves a
    // wall time that zone skips.
    bool ReadsServerDateText() const override { return true; }
    std::string GetStringToDateFunction(TFieldType fieldType) const override;
    std::string GetTestSql() const override { return "select now()"; }
    std::string LimitRows(const std::string& sql, int64_t rows) const override;
    std::string GetBlobTypeNames() const override { return "BYTEA"; }
    std::string GetClobTypeNames() const override { return "TEXT"; }
};

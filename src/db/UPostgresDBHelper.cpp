#include "db/UPostgresDBHelper.h"

std::string TPostgresDBHelper::QuoteName(const std::string& name) const {
    return QuoteWith(name, '"', '"');
}

std::string TPostgresDBHelper::GetUpsertSql(const std::string& schema, const std::string& table,
                                            const std::vector<std::string>& placeholders,
                                            const std::vector<std::string>& columnNames,
                                            const std::string& keyColumn) const {
    size_t key = KeyIndex(columnNames, keyColumn);
    std::string qualified = QualifiedName(schema, table);
    return "WITH upsert AS (UPDATE " + qualified + " SET " +
           AssignmentList(columnNames, placeholders, key) + " WHERE " +
           QuoteName(columnNames[key]) + "=" + placeholders.at(key) + " RETURNING *)\r\n" +
           "INSERT INTO " + qualified + " (" + QuoteNameList(columnNames) + ") SELECT " +
           JoinList(placeholders) + " WHERE NOT EXISTS (SELECT * FROM upsert)";
}

std::string TPostgresDBHelper::GetStringToDateFunction(TFieldType /*fieldType*/) const {
    return "to_timestamp";
}

std::string TPostgresDBHelper::LimitRows(const std::string& sql, int64_t rows) const {
    return sql + " limit " + std::to_string(rows);
}

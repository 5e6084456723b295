/*
 * Gives table creation its PostgreSQL column types, DEFAULT clauses, name case and the helper
 * whose escaping those clauses depend on.
 */
#include "db/UPostgresTableCreator.h"

#include "db/UDBUtil.h"
#include "db/UPostgresDBHelper.h"
#include "platform/URttiUtil.h"
#include "platform/UStrUtil.h"

TPostgresTableCreator::TPostgresTableCreator() {
    // In this constructor virtual calls reach this class's overrides; during a base constructor
    // they would not.
    Initialize();
}

std::string TPostgresTableCreator::GetDefaultClause() const {
    // Any type containing "timestamp" matches, so "timestamp with time zone" does too, while
    // "date" must match exactly; the field's own DefaultValue is ignored for both.
    if (FieldInfo.FieldType.find("timestamp") != std::string::npos || FieldInfo.FieldType == "date")
        return " DEFAULT now() ";
    // The value is a string literal: a quote in it (nextval('seq')) must not end it early.
    return " DEFAULT '" + Helper->EscapeString(FieldInfo.DefaultValue) + "' ";
}

std::string TPostgresTableCreator::NormaliseCase(const std::string& name) const {
    // PostgreSQL folds unquoted identifiers to lower case, so a lowered name means the same column
    // quoted or not.
    return StrUtil::ToLower(name);
}

// GetDefaultClause dereferences Helper, so this has to run before it.
void TPostgresTableCreator::CreateHelper() {
    Helper = std::make_unique<TPostgresDBHelper>();
}

void TPostgresTableCreator::FillFieldTypes() {
    FieldTypes = {"smallint",
                  "integer",
                  "bigint",
                  "decimal",
                  "numeric",
                  "real",
                  "double precision",
                  "serial",
                  "bigserial",
                  "varchar(255)",
                  "char(255)",
                  "text",
                  "timestamp",
                  "interval",
                  "date",
                  "time",
                  "boolean",
                  "bit(n)",
                  "bit varying(n)",
                  "bytea",
                  "xml",
                  "point",
                  "line",
                  "lseg",
                  "box",
                  "path",
                  "polygon",
                  "circle",
                  "cidr",
                  "inet",
                  "macaddr"};
    DefaultFieldType = "varchar(255)";
}

void TPostgresTableCreator::FillLargeTypes() {
    // Spelled exactly as in FieldTypes; change both lists together.
    LargeTypes = {"text", "bytea", "bit varying(n)"};
}

void RegisterTableCreators() {
    TRttiUtil::RegisterType<TPostgresTableCreator>(QualifiedClassName("Postgres", "TableCreator"));
}

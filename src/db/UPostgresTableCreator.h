#pragma once
// Table creation for PostgreSQL: its column types, 63-character column names in lower
// case, "DEFAULT now()" for time columns, and index names that end with the table name.
#include "db/UTableCreator.h"

class TPostgresTableCreator : public TTableCreator {
public:
    TPostgresTableCreator();

    // " DEFAULT now() " for timestamp and date columns, else the value as a string literal.
    std::string GetDefaultClause() const override;
    std::string GetAutoIncrementClause() const override { return std::string(); }
    bool IndexNamesPerTable() const override { return false; }
    int MaxFieldNameLength() const override { return 63; }
    std::string NormaliseCase(const std::string& name) const override;

protected:
    void CreateHelper() override;
    void FillFieldTypes() override;
    void FillLargeTypes() override;
};

// Registers the table creator under QualifiedClassName("Postgres", "TableCreator");
// calling it again changes nothing.
void RegisterTableCreators();

#pragma once
// The chosen schema of a table source, with the tables (and views) it holds.
#include <string>
#include <vector>

#include "session/UDataConvertModel.h"

class TDBObjectFactory;

// The chosen schema and its tables (and views when they are shown).
class TSourceSchemaOptions : public TDataConvertModel {
public:
    // Starts with the catalogue's current schema of the source database.
    TSourceSchemaOptions();

    std::string Schema;
    bool ShowViews = false;
    std::vector<std::string> Tables;  // refreshed after every load

    void SaveToFile(TIniFile& file, const std::string& section) const override;
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    // Tables of the schema, then its views when ShowViews is on.
    void RefreshTables();

private:
    TDBObjectFactory* Factory;  // the source database's, not owned
};

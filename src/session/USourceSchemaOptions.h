#pragma once
// The chosen schema of a table source, with the tables (and views) it holds.
#include <string>
#include <vector>

#include "engine/UDataConvertModel.h"
#include "session/USourceDB.h"

// The chosen schema and its tables (and views when they are shown).
class TSourceSchemaOptions : public TDataConvertModel, public TSourceDBUser {
public:
    // Starts with the catalogue's current schema of the source database.
    void SetSourceDB(const TSourceDB& db) override;

    std::string Schema;
    bool ShowViews = false;
    std::vector<std::string> Tables;  // refreshed after every load

    void SaveToFile(TIniFile& file, const std::string& section) const override;
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    // Tables of the schema, then its views when ShowViews is on.
    void RefreshTables();

private:
    TDBObjectFactory* Factory = nullptr;  // the source database's, not owned
};

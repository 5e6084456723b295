#pragma once
// The many-item choice of a table-set source: a schema and the tables chosen in it.
#include <string>
#include <vector>

#include "session/USourceOptions.h"
#include "session/USourceSchemaOptions.h"

class TSchemaChoiceOptions : public TSourceSetChoiceOptions, public TSourceDBUser {
public:
    // Also starts the schema with the catalogue's current one.
    void SetSourceDB(const TSourceDB& db) override;

    // Keys SourceSchema, ShowViews, SelectedItems.
    void SaveToFile(TIniFile& file, const std::string& section) const override;
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;

    // Raises the list index error when no table is chosen.
    std::string FirstItemName() override;
    int32_t Count() override { return static_cast<int32_t>(ItemsModel.Items.size()); }
    // The schema, then table `index` of the choice, into the table source options.
    void ApplyItem(TSourceOptions& source, int32_t index) override;
    int32_t IndexOfItem(const std::string& name) override;
    const std::vector<std::string>& Items() override { return ItemsModel.Items; }
    // The schema, or the source database's name when the schema is empty.
    std::string ChoiceDescription() override;

    TSourceSchemaOptions& SchemaOptions() { return SchemaModel; }
    TSourceItemsOptions& ItemsOptions() { return ItemsModel; }

private:
    TDBObjectFactory* Factory = nullptr;  // the source database's, not owned
    TSourceSchemaOptions SchemaModel;
    TSourceItemsOptions ItemsModel;
};

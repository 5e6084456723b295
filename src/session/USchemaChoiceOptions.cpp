/*
 * Holds a schema and an ordered list of chosen tables, and feeds them one at a time into a table
 * source. An item's index is its position in that list, so reordering the list changes what
 * ApplyItem selects. The database factory is kept just to name the database when no schema is set.
 */
#include "session/USchemaChoiceOptions.h"

#include "db/UDBDictionary.h"
#include "db/UDBObjectFactory.h"
#include "platform/UExceptions.h"
#include "session/UTableSourceOptions.h"

void TSchemaChoiceOptions::SetSourceDB(const TSourceDB& db) {
    Factory = db.DBFactory;
    SchemaModel.SetSourceDB(db);
}

void TSchemaChoiceOptions::SaveToFile(TIniFile& file, const std::string& section) const {
    SchemaModel.SaveToFile(file, section);
    ItemsModel.SaveToFile(file, section);
}

void TSchemaChoiceOptions::LoadFromFile(const TIniFile& file, const std::string& section) {
    SchemaModel.LoadFromFile(file, section);
    ItemsModel.LoadFromFile(file, section);
}

bool TSchemaChoiceOptions::Equals(const TDataConvertModel& other) const {
    const auto* o = SameClass(*this, other);
    // Item order counts if the item lists are compared in order; the factory is not compared at
    // all.
    return o && SchemaModel.Equals(o->SchemaModel) && ItemsModel.Equals(o->ItemsModel);
}

std::string TSchemaChoiceOptions::FirstItemName() {
    if (ItemsModel.Items.empty()) RaiseListIndexError(0);
    return ItemsModel.Items.front();
}

void TSchemaChoiceOptions::ApplyItem(TSourceOptions& source, int32_t index) {
    // Both checks run before the first setter, so a refused call leaves the source unchanged.
    if (index < 0 || index >= Count()) RaiseListIndexError(index);
    auto* table = dynamic_cast<TTableSourceOptions*>(&source);
    if (!table)
        throw EVellmarError("TSchemaChoiceOptions.ApplyItem: not a table source (" +
                            ClassNameOf(typeid(source)) + ")");
    table->SetSchema(SchemaModel.Schema);
    table->SetTable(ItemsModel.Items[index]);
}

int32_t TSchemaChoiceOptions::IndexOfItem(const std::string& name) {
    // The match is exact and the first one wins: in A, B, B the name "B" gives 1 and "b" gives -1.
    for (size_t i = 0; i < ItemsModel.Items.size(); ++i)
        if (ItemsModel.Items[i] == name) return static_cast<int32_t>(i);
    return -1;
}

std::string TSchemaChoiceOptions::ChoiceDescription() {
    if (!SchemaModel.Schema.empty()) return SchemaModel.Schema;
    // With neither a schema nor a factory the description is empty.
    return Factory ? Factory->GetDictionary().GetDatabaseName() : std::string();
}

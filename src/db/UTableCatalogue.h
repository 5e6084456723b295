#pragma once
// What a run of many tables needs of the catalogue for each table, read for all of them at
// once before the first one is read: its columns' declared types and the estimate of its
// rows. Asking for each table on its own costs a few round trips a table, which is most of
// the time of a run of small tables.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/UTableStruct.h"

class TTableCatalogue {
public:
    struct TEntry {
        // As TDBDictionary::GetDBFieldTypes gives them.
        TNameValueList FieldDBTypes;
        // The rows per page of the last statistics times the pages the table has now, as
        // the planner estimates; none for a table never analysed, a view or a partitioned
        // table, which are counted.
        std::optional<int64_t> EstimatedRows;
    };

    // The table by its qualified name (TDBHelper::QualifiedName); null for one the
    // catalogue did not know when it was read.
    const TEntry* Find(const std::string& qualifiedName) const;
    void Add(const std::string& qualifiedName, TEntry entry);

private:
    std::unordered_map<std::string, TEntry> Entries;
};

// The SQL of the estimate of the rows of the relation `c` (a row of pg_class): see
// TTableCatalogue::TEntry::EstimatedRows.
extern const char* const kEstimatedRowsSql;

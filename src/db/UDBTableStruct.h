#pragma once
// The source-side column structure of a table export: declared type texts from the
// catalogue, and field names and kinds as a query over the table reports them.
#include <string>
#include <vector>

#include "db/UDBReader.h"
#include "engine/UTableStruct.h"

class TDBObjectFactory;

class TDBTableStruct : public TTableStruct {
public:
    // Keeps the factory (not owned); the structure's DBType becomes the factory's kind word,
    // which also chooses its date-format parser. Without a factory the kind is empty and
    // filling the structure fails.
    void SetFactory(TDBObjectFactory* factory);
    TDBObjectFactory* Factory() const { return FactoryRef; }

    // Fills the structure of the table named by Schema and TableName. What the caller knows
    // of it already is taken as it is, not asked again: the declared types (as
    // TDBDictionary::GetDBFieldTypes gives them) and the result fields of a statement that
    // reads every column of the table ("select * from" it).
    void FillStruct(const TNameValueList* knownDBTypes = nullptr,
                    const std::vector<TResultField>* knownFields = nullptr);
    // Field names (origin and in use) and field kinds of the statement's result, described
    // without running the statement.
    void FetchFieldNamesAndTypes(const std::string& sql);
    // The same from a result at hand.
    void SetResultFields(const std::vector<TResultField>& fields);

private:
    TDBObjectFactory& RequireFactory() const;

    TDBObjectFactory* FactoryRef = nullptr;
};

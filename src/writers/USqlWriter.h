#pragma once
// SQL script output: one INSERT, UPDATE or upsert statement per row in the dialect of the
// chosen target kind, after a "delete from" of the whole table in Replace mode. The
// statement builder makes the template once per item and fills each row's literals.
#include <cstdint>
#include <string>
#include <string_view>

#include "db/USqlCreator.h"
#include "writers/UFlatFileWriter.h"

class TSqlWriter : public TFlatFileWriter {
public:
    // The statement is built before the file is touched, so an item the builder refuses
    // (an update or upsert key that names no column) leaves the previous file in place.
    void BeforeWork() override;
    void NewRecord() override {
        Creator.NewRecord();
        NewRowCheck();
    }
    void SetValue(int32_t index, std::string_view value) override;
    // NULL replaces the column's whole placeholder expression.
    void SetNullValue(int32_t index) override { Creator.SetNullValue(index); }
    void Write() override;
    // The source's number and binary columns for the builder.
    void InitBySourceTableStruct(const TTableStruct& tableStruct) override;
    void InitByDestTableStruct(TTableStruct* tableStruct) override {
        SetDestTableStruct(*tableStruct);
    }
    bool NeedReadSourceSample() override { return true; }
    // Date formats and numeric columns of the destination structure from the sample rows.
    void ReadSourceSample(const TSampleRows& rows) override { Creator.ReadSourceSample(rows); }

    // The builder takes the structure and the dialect helper of its DBType.
    void SetDestTableStruct(TTableStruct& tableStruct);

private:
    // Holds the statement template, made at BeforeWork, and the current row's literals.
    TSqlCreator Creator;
};

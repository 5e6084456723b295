#pragma once
// Columnar output: one typed column per destination column, its type taken from the server's
// type of the source column (see UParquetValues.h), written one row group at a time (see
// UParquetFile.h) through a temporary file that replaces the output once complete. Similar
// tables share one file only when their columns agree in name and type, in order.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/UOutputFile.h"
#include "writers/UFileWriter.h"
#include "writers/UParquetFile.h"
#include "writers/UParquetValues.h"

class TParquetWriter : public TFileWriter {
public:
    void SetCodec(TBlockCodec codec) { Options.Codec = codec; }
    void SetRowGroupLimits(int64_t bytes, int64_t rows) {
        Options.RowGroupBytes = bytes;
        Options.RowGroupRows = rows;
    }
    // See ParquetColumnFor.
    void SetExactNumbers(bool exact) { ExactNumbers = exact; }
    const Parquet::TFileOptions& FileOptions() const { return Options; }

    void InitBySourceTableStruct(const TTableStruct& tableStruct) override;
    // The file's key-value metadata names each item's source, and the server and snapshot
    // of the first.
    void SetSourceOrigin(const TSourceOrigin& origin) override;
    void BeforeWork() override;
    void NewRecord() override;
    void SetValue(int32_t index, std::string_view value) override;
    void SetNullValue(int32_t index) override;
    void Write() override;
    void AfterWork() override;
    bool AbortWork() override;

private:
    std::vector<TParquetColumnPlan> PlanColumns() const;
    const TParquetColumnPlan& PlanOf(int32_t index) const;
    void Flush();
    // Fits the scale of a column whose values decide it, before its first row group is handed
    // on, to the value's decimal places, or raises when the column's values would then need
    // more than 38 digits.
    void FitScale(size_t column, std::string_view text);
    // Logs the scales the first row group decided, once it is written.
    void LogDecidedScales();
    void AppendValue(size_t column, std::string_view text);

    Parquet::TFileOptions Options;
    bool ExactNumbers = true;
    std::vector<TParquetColumnPlan> Plans;
    // Of the columns whose values decide the scale: the most whole digits a value had.
    std::vector<int> WholeDigits;
    bool ScalesLogged = false;
    std::unique_ptr<Parquet::TFileEncoder> Encoder;
    TOutputFile Output;
    std::string Pending;  // bytes not yet written to the file (by the encoder's worker)
    std::string Scratch;
    std::vector<TArrayElement> Elements;
    std::vector<std::string> Sources;  // the tables (or statement) written into the file
    TSourceOrigin Origin;              // of the file's first item
};

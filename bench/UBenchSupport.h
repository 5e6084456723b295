/*
 * Runs generated rows through TGridDataConverter into a chosen output format and measures the run.
 * RunFormat builds a destination around one options object, and RunConversion ties reader, source,
 * destination and policy to a single TConvertItem before it calls Execute. These parts are joined
 * by raw pointers, so the reader and the destination must outlive the run. The reader's position
 * is RecordIndex plus the Current pointer, which Open and Next move together. The destination
 * creates its writer in PrepareConvert, so DataWriter is meant to be asked after it.
 */
#pragma once
// Shared parts of the export benches: an in-memory reader that serves rows of 12 columns from
// a small pool rendered once (so the figure is the conversion's, not the generator's), the
// source and policy stand-ins, and the run of one item through the grid converter.
#include <fmt/format.h>
#include <sys/resource.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/UConvertStatus.h"
#include "engine/UGridDataConverter.h"
#include "engine/UTableStruct.h"
#include "writers/UBadFileCreator.h"

namespace Bench {

constexpr int32_t kColumns = 12;

constexpr int32_t kPoolRows = 4096;

// Hands out views into rendered rows, the way a database reader hands out a fetched row.
class TGeneratedReader : public TDataReader {
public:
    explicit TGeneratedReader(int64_t rows) : Rows(rows), Pool(kPoolRows) {
        for (int32_t i = 0; i < kPoolRows; ++i) Render(i + 1, Pool[size_t(i)]);
    }

    void Open() override {
        RecordIndex = 1;
        // Slot 0 is set even when Rows is 0; HasNext is then false at once. Current is null until
        // this call, so GetValue needs Open first.
        Current = &Pool[0];
    }
    void Close() override {}
    void GotoIndex(int64_t index) override {
        while (RecordIndex < index && HasNext()) Next();
    }
    // Tells whether the current row exists, not whether another follows: with 2 rows it is true at
    // 1 and 2 and false at 3.
    bool HasNext() override { return RecordIndex <= Rows; }
    void Next() override {
        ++RecordIndex;
        // RecordIndex counts from 1 and the pool from 0. Row 4096 reads slot 4095, and row 4097
        // wraps to slot 0, so its first column is 1 again.
        Current = &Pool[size_t((RecordIndex - 1) % kPoolRows)];
    }
    std::string GetFieldName(int32_t index) override { return "col" + std::to_string(index); }
    std::string_view GetValue(int32_t index) override { return (*Current)[size_t(index)]; }
    int64_t GetTotalRows() override { return Rows; }
    int32_t GetColumnCount() override { return kColumns; }
    std::string GetDesc() override { return "From Table: generated"; }
    std::string GetBadFileName() override { return "/tmp/vellmar_bench_bad.csv"; }

private:
    using TRow = std::array<std::string, kColumns>;

    static void Render(int32_t i, TRow& values) {
        // Appends to the cell, so a row must be rendered only once; a second call would join new
        // text to the old.
        auto set = [&values](size_t column) { return std::back_inserter(values[column]); };
        fmt::format_to(set(0), "{}", i);
        fmt::format_to(set(1), "customer {}", i % 9973);
        fmt::format_to(set(2), "{}.{:02}", i % 100000, i % 100);
        fmt::format_to(set(3), "2024-{:02}-{:02}", i % 12 + 1, i % 28 + 1);
        fmt::format_to(set(4), "2024-{:02}-{:02} {:02}:{:02}:{:02}", i % 12 + 1, i % 28 + 1, i % 24,
                       i % 60, (i * 7) % 60);
        fmt::format_to(set(5), "{}", i % 2 ? "True" : "False");
        // Each 100th row carries quotes here and each 50th a line break in column 8, so row 100
        // has both and the cost of escaping is part of the figure.
        fmt::format_to(set(6), "{}", (i % 100 == 0) ? "said \"hello\"" : "plain text value");
        fmt::format_to(set(7), "{}", i * 31LL);
        fmt::format_to(set(8), "{}", (i % 50 == 0) ? "line one\r\nline two" : "note");
        fmt::format_to(set(9), "{}.5", -(i % 1000));
        fmt::format_to(set(10), "code-{:06}", i % 500000);
        // The literal is cut after \x9F because the e that follows is a hex digit and would be
        // taken into the escape.
        fmt::format_to(set(11), "{}",
                       i % 3 ? "Stra\xC3\x9F"
                               "e"
                             : "");
    }

    int64_t Rows;
    std::vector<TRow> Pool;
    const TRow* Current = nullptr;
};

class TBenchSource : public TConvertItemSource {
public:
    explicit TBenchSource(TGeneratedReader* reader) : Reader(reader) {
        using enum TFieldType;
        // Listed in column order to match what Render writes: slot 5 is Boolean for True or False,
        // slot 7 Largeint for i * 31.
        const TFieldType types[kColumns] = {Integer,  WideString, BCD,        Date,
                                            DateTime, Boolean,    WideString, Largeint,
                                            WideMemo, Float,      WideString, WideString};
        for (int32_t i = 0; i < kColumns; ++i) {
            Struct.FieldNames.push_back(reader->GetFieldName(i));
            Struct.FieldTypes[Struct.FieldNames.back()] = types[i];
        }
        Struct.TableName = "generated";
    }
    void PrepareConvert() override {}
    TDataReader* DataReader() override { return Reader; }
    const TTableStruct& SourceTableStruct() override { return Struct; }
    TSampleRows SelectedSampleRows() override { return Samples; }
    int32_t SelectedColumnCount() override { return kColumns; }
    int32_t OriginColumnCount() override { return kColumns; }
    std::string Describe() override { return "generated rows"; }

private:
    TGeneratedReader* Reader;
    TTableStruct Struct;
    TSampleRows Samples;
};

struct TBenchPolicy : TConvertItemRowsSelect, TConvertItemMisc {
    std::string LoadRowsType() override { return "All"; }
    int64_t LoadRows() override { return 0; }
    int64_t SkipRows() override { return 0; }
    int64_t ErrorsToAllow() override { return 0; }
    std::string LogFile() override { return std::string(); }
};

// Converts every row of the reader into the destination's writer; prints rows per second and
// the peak resident memory; true when every row arrived without an error.
inline bool RunConversion(TGeneratedReader& reader, TConvertItemDest& dest,
                          const std::string& title) {
    TBenchSource source(&reader);
    TBenchPolicy policy;
    TConvertItem item{std::make_unique<TBadFileCreator>()};
    item.SourceOptions = &source;
    item.DestOptions = &dest;
    item.RowsSelectOptions = &policy;
    item.MiscOptions = &policy;
    // Declared after the item and its parts, so it is destroyed before them and its pointer to the
    // item does not dangle.
    TGridDataConverter converter;
    converter.SetItem(&item);

    double start = TConvertStatus::NowMs();
    converter.Execute();
    double seconds = (TConvertStatus::NowMs() - start) / 1000.0;

    const TConvertStatus& status = converter.Status();
    rusage usage{};
    // ru_maxrss is the highest value of the whole process so far, in KiB on Linux, so it includes
    // the pool and earlier runs.
    getrusage(RUSAGE_SELF, &usage);
    fmt::print("{}: rows {} x {} columns: {:.2f} s, {:.0f} rows/s, errors {}, peak RSS {} KiB\n",
               title, status.Converted, kColumns, seconds, status.Converted / seconds,
               status.ErrorCount, usage.ru_maxrss);
    // The row count is compared too, since a run that ended early could show no errors.
    return status.ErrorCount == 0 && status.Converted == reader.GetTotalRows();
}

// A destination of one format: makes the options' writer and lets the caller set them.
template <class TOptions>
class TFormatDest : public TConvertItemDest {
public:
    TFormatDest(std::string file, std::string encoding, std::function<void(TOptions&)> setup)
        : File(std::move(file)), Encoding(std::move(encoding)) {
        // Runs before PrepareConvert creates the writer: the caller's settings must be in Options
        // by the time ConfigWriter is called.
        if (setup) setup(Options);
    }
    void PrepareConvert() override {
        auto* writer = Options.CreateWriter();
        writer->SetFileName(File);
        // Compiled only for writers that have SetEncoding; for others the encoding is ignored.
        if constexpr (requires { writer->SetEncoding(Encoding); }) writer->SetEncoding(Encoding);
        Options.ConfigWriter();
    }
    TDataWriter* DataWriter() override { return Options.Writer(); }
    bool ShareDest() override { return false; }
    bool FirstItem() override { return true; }
    bool LastItem() override { return true; }
    std::string Describe() override { return File; }

private:
    std::string File;
    std::string Encoding;
    TOptions Options;
};

// The generated rows through the grid converter into `file` in the format of TOptions.
template <class TOptions>
bool RunFormat(TGeneratedReader& reader, const std::string& title, const std::string& file,
               const std::string& encoding, std::function<void(TOptions&)> setup = {}) {
    TFormatDest<TOptions> dest(file, encoding, std::move(setup));
    return RunConversion(reader, dest, title);
}

}  // namespace Bench

#pragma once
// The Excel writer over the program's workbook component: XLS and XLSX files, rows streamed
// sheet by sheet and the package assembled when the workbook is saved.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/UTimeZone.h"
#include "workbook/UWorkbook.h"
#include "writers/UExcelWriter.h"

// The looks of an XLSX workbook meant to be read at once; all off gives the plain form. XLS
// files keep the plain form whatever is set.
struct TWorkbookReportOptions {
    // Dates, times and time stamps as date cells, Booleans as Boolean cells.
    bool TypedCells = false;
    // The zone time stamps with a time zone are shown in; empty: the server's.
    std::string TimeZone;
    // A bold, frozen header row with a filter over the sheet.
    bool HeaderStyle = false;
    // Each column as wide as its header and widest value among the first rows.
    bool ColumnWidths = false;
    // A last sheet "Run info" saying what made the workbook.
    bool RunInfo = false;
    bool operator==(const TWorkbookReportOptions&) const = default;
};

// What refuses a named TimeZone the system's zone database does not know: the run and the
// Excel page say the same.
std::string UnknownTimeZoneMessage(const std::string& zone);

class TDirectExcelWriter : public TExcelWriter {
public:
    // The widths measure the header and this many rows below it, plus the room of the
    // filter's button, at most kMaxColumnWidth characters.
    static constexpr int kWidthSampleRows = 1000;
    static constexpr double kColumnWidthPadding = 2;
    static constexpr double kMaxColumnWidth = 60;

    TDirectExcelWriter();
    ~TDirectExcelWriter() override;

    static constexpr const char* kRunInfoSheet = "Run info";

    void SetReportOptions(const TWorkbookReportOptions& options) { Report = options; }
    void SetSourceOrigin(const TSourceOrigin& origin) override;
    void BeforeWork() override;
    void NewRecord() override;
    void Write() override;
    void AfterWork() override;

    // An XLSX sheet's row XML takes longer than reading the row.
    bool ReadAheadPays() const override;
    void InitBySourceTableStruct(const TTableStruct& tableStruct) override;

    int32_t GetSheetIndex() const { return SheetIndex; }

protected:
    void AppendToSheet() override;
    void DeleteSheet() override;
    void AddSheet() override;
    void ClearWorkbook() override;
    void SelectSheet() override;
    void SetCell(int32_t column, std::string_view value) override;
    void NextRow() override {}
    void OpenWorkbook() override;
    void SaveWorkbook() override;
    void DropWorkbook() override;
    void DiscardRow() override;

private:
    // How the cells of a source column are written.
    enum class TNumberKind : uint8_t {
        Text,
        // Numbers whose text a double may not hold (integers, decimals): a number cell only
        // when it keeps the digits, else the text.
        Decimal,
        // Floating-point columns: the text is a double's, whatever digits the server gave.
        Double,
        // With typed cells: date cells from the server's texts, Boolean cells from "True"
        // and "False"; a value no such cell holds stays text.
        Date,
        Timestamp,
        TimestampTz,
        Time,
        Boolean,
    };
    TNumberKind NumberKindOf(size_t column);
    bool Typed() const;
    // A typed value's cell; false when the value stays text.
    bool SetTypedCell(int32_t column, TNumberKind kind, std::string_view value);
    // The header of a column, with the zone its time stamps are shown in.
    std::string HeaderText(size_t column);
    void ResolveTimeZone();

    // Owned between OpenWorkbook and SaveWorkbook.
    std::unique_ptr<TWorkbook> Workbook;
    int32_t SheetIndex = -1;
    TWorksheet* Sheet = nullptr;  // the sheet at SheetIndex
    // Per source column; rebuilt when the source columns change.
    std::vector<TNumberKind> NumberColumns;
    bool NumberColumnsValid = false;
    TWorkbookReportOptions Report;
    // The zone time stamps are converted to (none: as the server wrote them) and the label of
    // the zone they are shown in.
    std::optional<TTimeZone> Zone;
    std::string ZoneLabel;
    // Per source column, the values typed cells could not hold.
    std::vector<int64_t> KeptAsText;

    // What the run info sheet tells: where the items' rows came from, when the run began, and per
    // sheet the records written and refused, in the order the sheets were first written.
    void CountRecordEnd(bool written);
    void AddRunInfoSheet();
    std::vector<TSourceOrigin> Origins;
    std::string Exported;
    struct TSheetCount {
        std::string Sheet;
        int64_t Written = 0, Failed = 0;
    };
    std::vector<TSheetCount> SheetCounts;
    bool RecordOpen = false;  // NewRecord was called and Write not yet
};

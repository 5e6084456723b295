#pragma once
// The workbook component: an ordered list of sheets holding text and number cells, read from
// and saved as XLS (BIFF8 in a compound file) or XLSX (SpreadsheetML in a zip package).
//
// Rows stream: once a cell of a later row is written, the earlier rows of that sheet go to a
// temporary part of the sheet and leave memory, so a sheet of any length costs one row of
// memory. Rows that went out can no longer be read or changed. Rows loaded from a file stay
// in memory until then. Only cell values survive a read and save (text, numbers, Booleans,
// error values, the cached results of formulas); formats, formulas, charts and chart sheets
// do not, but for the report looks this component writes itself (TCellStyle, TSheetLayout) in
// XLSX files, which an XLSX workbook it wrote keeps when it is read and saved again.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/UExceptions.h"

enum class TWorkbookFormat { Xls, Xlsx };

// Any failure to read, change or save a workbook but for failing writes (EOutputError). what()
// is the whole message; Reason() is the part after the file name, for callers that name the
// file themselves.
class EWorkbookError : public EVellmarError {
public:
    explicit EWorkbookError(const std::string& message)
        : EVellmarError(message), reason_(message) {}
    EWorkbookError(const std::string& fileName, const std::string& reason);
    const std::string& Reason() const { return reason_; }

private:
    std::string reason_;
};

struct TWorkbookLimits {
    int MaxRows;
    int MaxColumns;
};
TWorkbookLimits WorkbookLimits(TWorkbookFormat format);
// Longest sheet name (UTF-16 code units) and longest cell text, in both formats.
constexpr size_t kMaxSheetNameLength = 31;
constexpr size_t kMaxCellTextLength = 32767;

// The characters a sheet name may not hold.
constexpr std::string_view kSheetNameRefused = "[]:*?/\\";
// A name a sheet can take, made of any text: cut to maxLength UTF-16 code units, each
// character of kSheetNameRefused, each control character and an apostrophe at either end
// replaced by "_", and "Sheet" for an empty text.
std::string SafeSheetName(std::string_view name, size_t maxLength = kMaxSheetNameLength);

enum class TCellType : uint8_t { Empty, Number, Text, Boolean, Error };

// How an XLSX cell is shown: the number formats of dates and times (a number cell holding the
// serial day count) and the bold header. XLS files show every cell plainly. A workbook that
// has a styled cell saves one small style table of these shared by all its sheets.
enum class TCellStyle : uint8_t {
    None,
    Date,              // yyyy-mm-dd
    DateTime,          // yyyy-mm-dd hh:mm:ss
    DateTimeFraction,  // yyyy-mm-dd hh:mm:ss.000
    Time,              // hh:mm:ss
    TimeFraction,      // hh:mm:ss.000
    Header,            // bold
};

struct TCellValue {
    TCellValue() = default;
    TCellValue(TCellType type, double number, std::string text, TCellStyle style = TCellStyle::None)
        : Type(type), Style(style), Number(number), Text(std::move(text)) {}

    // The style beside the type, where it costs a cell no room.
    TCellType Type = TCellType::Empty;
    TCellStyle Style = TCellStyle::None;
    double Number = 0;  // Number; Boolean as 0 or 1
    std::string Text;   // Text; Error as its code, e.g. "#DIV/0!"
    // The value as text: numbers in their shortest exact form ("3", "0.1", "1e+20"),
    // Booleans as "TRUE"/"FALSE", empty cells as "".
    std::string AsText() const;
    bool operator==(const TCellValue&) const = default;
};

using TRowCells = std::vector<TCellValue>;  // indexed by column

// The looks of an XLSX sheet beyond its cells (XLS sheets have none of them).
struct TSheetLayout {
    bool FreezeTopRow = false;  // the first row stays in view while the rows scroll
    bool AutoFilter = false;    // a filter over the first row and every row below it
    // Column widths in characters from the first column on; none: the reader's default.
    std::vector<double> ColumnWidths;
    bool operator==(const TSheetLayout&) const = default;
};

class TWorkbook;
class TSheetStream;

// One sheet of a workbook. Columns and rows are 0-based.
class TWorksheet {
public:
    ~TWorksheet();
    const std::string& Name() const { return name_; }
    // Last used row and column (a cell holding anything, an empty text included); -1 when
    // the sheet is empty.
    int LastRow() const;
    int LastColumn() const;

    // Reading a row that already went to the temporary part raises EWorkbookError.
    TCellValue Cell(int column, int row) const;
    std::string CellText(int column, int row) const { return Cell(column, row).AsText(); }

    // Writing refuses cells beyond the format's limits, rows that already went out, texts
    // longer than kMaxCellTextLength and numbers that are NaN or infinite (readers refuse a
    // file holding those). Invalid UTF-8 is stored with U+FFFD in place of the bad bytes.
    void SetText(int column, int row, std::string_view text, TCellStyle style = TCellStyle::None);
    void SetNumber(int column, int row, double value, TCellStyle style = TCellStyle::None);
    void SetBoolean(int column, int row, bool value);
    // Empties a cell of a row still in memory; a cell never written stays as it is.
    void ClearCell(int column, int row);
    // Forgets a row still in memory, as if none of its cells had been written; a row that
    // already went out raises EWorkbookError.
    void DiscardRow(int row);

    const TSheetLayout& Layout() const { return layout_; }
    // Before the sheet's first row goes out (the head holds it); raises EWorkbookError after.
    void SetFreezeTopRow(bool freeze);
    void SetAutoFilter(bool filter) { layout_.AutoFilter = filter; }
    // The widths come from the rows up to `lastSampleRow`: each column as wide as its widest
    // shown value (UTF-16 code units; dates and times as their format shows them) plus
    // `padding`, at most `maxWidth`. Those rows stay in memory until a later row is written or
    // the workbook is saved, so the widths reach the sheet's head before its rows. Only for a
    // sheet no row of which went out yet; raises EWorkbookError otherwise.
    void FitColumnWidths(int lastSampleRow, double padding, double maxWidth);
    // For a sheet that takes no more rows: the rows still in memory go out (their widths
    // measured first), and the sheet lets its buffers go until rows are written again. Those
    // rows can no longer be read or changed.
    void FinishRows();

private:
    friend class TWorkbook;
    friend class TWorkbookLoader;
    friend struct TSheetParts;
    TWorksheet(TWorkbook& owner, std::string name);
    void Store(int column, int row, TCellValue value) {
        Slot(column, row, value.Style) = std::move(value);
    }
    // The cell at (column, row) to be written with a value of `style`, after the checks of a
    // write; the rows before `row` leave memory first where they may.
    TCellValue& Slot(int column, int row, TCellStyle style);
    TRowCells& RowCells(int row);
    void StreamRowsBefore(int row);
    void RefuseHeadChange(const char* what) const;
    // Measures the rows held for FitColumnWidths into the layout, once.
    void SettleWidths();

    TWorkbook& owner_;
    std::string name_;
    uint8_t visibility_ = 0;         // 0 visible, 1 hidden, 2 very hidden
    std::map<int, TRowCells> rows_;  // rows still in memory, all after streamedLastRow_
    std::unique_ptr<TSheetStream> stream_;
    int streamedLastRow_ = -1;
    int streamedLastColumn_ = -1;
    TSheetLayout layout_;
    struct TWidthFit {
        int LastSampleRow;
        double Padding, MaxWidth;
    };
    std::optional<TWidthFit> widthFit_;  // widths still to be measured
};

class TWorkbook {
public:
    // The format decides the limits and how rows stream; Write saves in it whatever the
    // format of the file that was read.
    explicit TWorkbook(TWorkbookFormat format);
    ~TWorkbook();
    TWorkbook(const TWorkbook&) = delete;
    TWorkbook& operator=(const TWorkbook&) = delete;

    TWorkbookFormat Format() const { return format_; }
    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& fileName) { fileName_ = fileName; }

    // How the rows of a file that is read are kept.
    enum class TReadRows {
        KeepInMemory,  // every cell can be read afterwards
        // The rows of an XLSX file leave memory as they are read, as written rows do, so a
        // workbook of any size opens for appending in the memory of a few rows. Their cells
        // can no longer be read (LastRow and LastColumn still answer). XLS files, at most
        // 65536 rows a sheet, are kept in memory.
        Stream,
        // Only the sheet list, in workbook order: no cell is read, so listing the sheets of a
        // workbook of any size costs the workbook part (XLSX) or the sheet records (XLS).
        SheetsOnly,
    };
    // Replaces the sheets with those of FileName, an XLS or XLSX file (told apart by content).
    void Read(TReadRows rows = TReadRows::KeepInMemory);
    // Saves to FileName through a temporary file, synced, and a rename: a failed save keeps
    // the previous file. `beforeReplace` is called just before the rename and may raise to
    // keep the previous file. A workbook needs at least one sheet. A name ending in ".xlsm"
    // (any case) gets the macro-enabled content type that such names require. A failure to
    // write the file or a temporary part of it raises EOutputError.
    void Write(const std::function<void()>& beforeReplace = {});
    // With Write, the previous file becomes FileName + ".bak" once the new one is saved.
    void SetKeepBackup(bool keep) { keepBackup_ = keep; }
    // How hard the sheets of an XLSX workbook are deflated: 1 (the default, the fastest) to
    // 9; 0 for the default. For the rows written afterwards. Raises EWorkbookError otherwise.
    void SetCompressionLevel(int level);

    int SheetCount() const { return static_cast<int>(sheets_.size()); }
    TWorksheet& Sheet(int index);
    const TWorksheet& Sheet(int index) const;
    std::vector<std::string> SheetNames() const;
    // Position of the sheet with that name, letter case ignored; -1 when none has it.
    int FindSheet(std::string_view name) const;

    // Inserts a new empty sheet before the sheet at index (at the end when index equals
    // SheetCount) and returns it. Names are cut to kMaxSheetNameLength UTF-16 code units and
    // refused when empty, when they hold one of []:*?/\, begin or end with an apostrophe, or
    // when another sheet has the name (letter case ignored).
    TWorksheet& InsertSheet(int index, std::string_view name);
    void DeleteSheets(int index, int count = 1);
    void RenameSheet(int index, std::string_view name);

    // Whether an XLSX save writes the style table of TCellStyle: a cell was given a style, or
    // the file read was saved with that table.
    bool HasReportStyles() const { return reportStyles_; }

private:
    friend class TWorksheet;
    friend class TWorkbookLoader;
    friend struct TSheetParts;
    std::string CheckedSheetName(std::string_view name, const TWorksheet* renamed) const;
    [[noreturn]] void Fail(const std::string& reason) const;
    // Runs the action; its errors that name no file get the workbook's file name.
    void NameFileInErrors(const std::function<void()>& action) const;
    std::unique_ptr<TSheetStream> NewSheetStream(const TWorksheet& sheet);

    TWorkbookFormat format_;
    std::string fileName_;
    bool keepBackup_ = false;
    bool reportStyles_ = false;
    // A row that went out, emptied, and the buffers of its longer texts: the next rows of any
    // sheet take them, so that streaming rows costs no allocation per row or text, and a
    // finished sheet keeps none of them.
    std::map<int, TRowCells>::node_type spareRow_;
    std::vector<std::string> spareTexts_;
    // XLSX only; before the sheets, whose streams write into it until they go.
    std::unique_ptr<class TXlsxSheetBodies> sheetBodies_;
    std::vector<std::unique_ptr<TWorksheet>> sheets_;
    std::unique_ptr<class TXlsSharedStrings> sharedStrings_;  // XLS only
};

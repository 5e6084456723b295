#pragma once
// Inner pieces of the workbook component shared by its XLS and XLSX halves: temporary
// parts, the sheet row streams, the loader the readers fill a workbook through, and the
// entry points of each format. Not for use outside src/workbook.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "workbook/UCompoundFile.h"
#include "workbook/UWorkbook.h"

// An anonymous temporary file, removed when closed; failures raise EWorkbookError.
class TTempFile {
public:
    TTempFile();
    ~TTempFile();
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;
    void Write(const void* data, size_t size);
    void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
    uint64_t Size() const { return size_; }
    // Hands the content from `offset` on, at most `length` bytes (all of it by default), in
    // pieces to the sink; writing may go on afterwards.
    void CopyTo(const TByteSink& sink, uint64_t offset = 0, uint64_t length = UINT64_MAX);

private:
    FILE* file_;
    uint64_t size_ = 0;
};

// Where the rows of one sheet go once they leave memory; the format decides the bytes.
class TSheetStream {
public:
    virtual ~TSheetStream() = default;
    virtual void WriteRow(int row, const TRowCells& cells) = 0;
    // The sheet takes no rows for now: what is buffered may go out and its room be let go.
    virtual void Finish() {}
};

// Fills a workbook from a file. Errors name the file and say the file is not a workbook
// of the format or is damaged.
class TWorkbookLoader {
public:
    TWorkbookLoader(TWorkbook& workbook, std::string formatName,
                    TWorkbook::TReadRows rows = TWorkbook::TReadRows::KeepInMemory)
        : workbook_(workbook),
          formatName_(std::move(formatName)),
          streamRows_(rows == TWorkbook::TReadRows::Stream),
          readCells_(rows != TWorkbook::TReadRows::SheetsOnly) {}
    // False when only the sheet list is read.
    bool ReadsCells() const { return readCells_; }
    TWorksheet& AddSheet(std::string_view name, uint8_t visibility);
    // Cells beyond the limits of the workbook's format are refused.
    void SetCell(TWorksheet& sheet, int column, int row, TCellValue value);
    // Whether rows read in the bytes the sheet streams of `format` write can be handed on as
    // they are: rows stream, into a workbook of that format.
    bool StreamsRowsAs(TWorkbookFormat format) const;
    // The stream of the sheet, begun when it has none, and what the rows handed to it as
    // they are reach: the last row and the last column, from 0.
    TSheetStream& StreamOf(TWorksheet& sheet);
    void RowsStreamed(TWorksheet& sheet, int lastRow, int lastColumn);
    // The looks read with a sheet; before its first rows are handed on.
    void SetLayout(TWorksheet& sheet, TSheetLayout layout);
    // The file's cells use the style table of TCellStyle: a save writes it again.
    void KeepReportStyles();
    // Drops every row of the sheet read so far, to read them again from the start.
    void ForgetRows(TWorksheet& sheet);
    [[noreturn]] void Fail(const std::string& detail) const;
    const std::string& FileName() const { return workbook_.FileName(); }

private:
    TWorkbook& workbook_;
    std::string formatName_;
    bool streamRows_;
    bool readCells_;
};

// The strings of the XLS shared string table, each stored once, numbered in order of
// first use.
class TXlsSharedStrings {
public:
    uint32_t Index(const std::string& text);
    // The SST record with its CONTINUE records and the EXTSST record that indexes it, for a
    // SST record starting at `streamPos` of the workbook stream.
    void AppendRecords(std::string& out, size_t streamPos) const;

private:
    std::unordered_map<std::string, uint32_t> indexes_;
    std::vector<const std::string*> order_;
    uint64_t references_ = 0;
};

void ReadXlsWorkbook(TWorkbookLoader& loader, const std::string& bytes);
void ReadXlsxWorkbook(TWorkbookLoader& loader);
std::unique_ptr<TXlsSharedStrings> NewXlsSharedStrings();
std::unique_ptr<TSheetStream> NewXlsSheetStream(TXlsSharedStrings& strings);
// The compressed sheet parts of an XLSX workbook, in one temporary file. The sheet that took
// rows last keeps its deflate stream going; a sheet left for another one has its blocks ended
// and its buffers let go, so a workbook of many full sheets holds no more of each than where
// its compressed bytes lie in the file.
class TXlsxSheetStream;
class TXlsxRowWriter;
class TXlsxSheetBodies {
public:
    TXlsxSheetBodies();
    ~TXlsxSheetBodies();
    int Level() const { return level_; }
    void SetLevel(int level) { level_ = level ? level : kDefaultLevel; }
    // Makes `stream` the one taking rows, ending the blocks of the one before.
    void Activate(TXlsxSheetStream& stream);
    void Leave(const TXlsxSheetStream& stream) {
        if (active_ == &stream) active_ = nullptr;
    }
    // Where the bytes went in the file.
    uint64_t Append(std::string_view bytes) {
        uint64_t at = file_.Size();
        file_.Write(bytes);
        return at;
    }
    void CopyTo(const TByteSink& sink, uint64_t offset, uint64_t length) {
        file_.CopyTo(sink, offset, length);
    }
    // Builds the rows' XML for every sheet: one sheet takes rows at a time.
    TXlsxRowWriter& Rows() { return *rows_; }

private:
    static constexpr int kDefaultLevel = 1;  // sheets are large and repetitive
    int level_ = kDefaultLevel;
    TXlsxSheetStream* active_ = nullptr;
    TTempFile file_;
    std::unique_ptr<TXlsxRowWriter> rows_;
};
// The stream's part begins with `head`, the sheet's XML up to its rows (XlsxSheetHead).
std::unique_ptr<TSheetStream> NewXlsxSheetStream(TXlsxSheetBodies& bodies, std::string head);
std::string XlsxSheetHead(const TSheetLayout& layout);

// Saves the workbook into the (temporary) file at path.
class TXlsWriter {
public:
    static void Save(TWorkbook& workbook, const std::string& path);
};
class TXlsxWriter {
public:
    static void Save(TWorkbook& workbook, const std::string& path);
};

// Writers reach the sheet's inner state through these.
struct TSheetParts {
    static const std::map<int, TRowCells>& Rows(const TWorksheet& s) { return s.rows_; }
    static TSheetStream* Stream(const TWorksheet& s) { return s.stream_.get(); }
    static uint8_t Visibility(const TWorksheet& s) { return s.visibility_; }
    static int LastRow(const TWorksheet& s) { return s.LastRow(); }
    static TXlsSharedStrings& SharedStrings(TWorkbook& w) { return *w.sharedStrings_; }
    static TXlsxSheetBodies& SheetBodies(TWorkbook& w) { return *w.sheetBodies_; }
    static std::vector<TWorksheet*> Sheets(TWorkbook& w);
};

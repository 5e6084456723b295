#include "writers/UExcelWriter.h"

#include <fmt/format.h>

#include "platform/UExceptions.h"
#include "platform/UFileUtil.h"
#include "platform/UOutputFile.h"
#include "platform/UStrUtil.h"

TWorkbookFormat ExcelFormatOf(const std::string& fileName) {
    std::string ext = FileUtil::ExtractFileExt(fileName);
    return ext == ".xlsx" || ext == ".xlsb" || ext == ".xlsm" ? TWorkbookFormat::Xlsx
                                                              : TWorkbookFormat::Xls;
}

void TExcelWriter::SetSheetName(const std::string& name) {
    SheetName = StrUtil::Utf16Left(name, kBaseSheetNameLength);
    BaseSheetName = SheetName;
    SheetCounter = 1;
}

void TExcelWriter::BeforeWork() {
    if (OutputCompression().Kind != TCompressionKind::None)
        throw EVellmarError("A workbook is compressed already: \"" + ExpandedFileName +
                            "\" takes no gzip or zstd compression (Compression=none).");
    // A link another user may have planted in a shared folder is never followed.
    FileUtil::MayFollowLink(ExpandedFileName, ExpandedFileName);
    // A workbook is a zip or compound file assembled at the end: it needs a file of its own.
    if (ExpandedFileName == OutputFile::kStandardOutputPath ||
        OutputFile::IsWrittenThrough(ExpandedFileName))
        throw EVellmarError("A workbook can not be written to \"" + FileName +
                            "\": it needs a regular file.");
    EnsureFolder();
    NeedNewSheet = true;
    const TWorkbookFormat format = ExcelFormatOf(ExpandedFileName);
    const TWorkbookLimits limits = WorkbookLimits(format);
    if (format == TWorkbookFormat::Xls &&
        FieldNames.size() > static_cast<size_t>(limits.MaxColumns))
        throw EVellmarError(fmt::format(
            "An XLS sheet holds at most {} columns, and the export has {}: \"{}\" cannot be "
            "written. Export into an XLSX file (Excel 2007) instead.",
            limits.MaxColumns, FieldNames.size(), ExpandedFileName));
    // A limit beyond the format's rows would make every later row fail: the sheet is full
    // at the format's last row instead.
    int64_t maxRows = limits.MaxRows;
    if (RecordLimit <= 0 || RecordLimit > maxRows) RecordLimit = maxRows;
    HasFieldTypes = !FieldTypes.empty();
    OutputLock = TOutputLock(ExpandedFileName);
    IsNewFile = ReplaceFile || !FileUtil::FileExists(ExpandedFileName);
    Appending = false;
    OpenWorkbook();
    if (IsNewFile) {
        ClearWorkbook();
        AddSheet();
    } else if (StrUtil::SameText(SaveType, "replace")) {
        DeleteSheet();
        AddSheet();
    } else {
        Appending = true;
        AppendToSheet();
    }
    // A sheet opened for appending may already be full.
    NeedNewSheet = RowIndex >= RecordLimit;
    RowStarted = false;
    SelectSheet();
}

void TExcelWriter::NewRecord() {
    DiscardUnfinishedRow();
}

void TExcelWriter::DiscardUnfinishedRow() {
    if (!RowStarted) return;
    RowStarted = false;
    DiscardRow();
}

void TExcelWriter::SetValue(int32_t index, std::string_view value) {
    if (NeedNewSheet) BeginNextSheet();
    RowStarted = true;
    SetCell(index, value);
}

void TExcelWriter::BeginNextSheet() {
    // A new or replaced workbook drops a follow-up sheet an earlier run left. Appending
    // carries on in the follow-up sheets the earlier runs filled (their rows are kept) and
    // past the last full one.
    do {
        ++SheetCounter;
        SheetName = BaseSheetName + "_" + std::to_string(SheetCounter);
        if (Appending) {
            AppendToSheet();
        } else {
            DeleteSheet();
            AddSheet();
        }
    } while (RowIndex >= RecordLimit);
    SelectSheet();
    NeedNewSheet = false;
}

void TExcelWriter::Write() {
    NextRow();
    RowStarted = false;
    ++RowIndex;
    if (RowIndex >= RecordLimit) NeedNewSheet = true;
}

void TExcelWriter::AfterWork() {
    try {
        DiscardUnfinishedRow();
        SaveWorkbook();
    } catch (...) {
        OutputLock.Release();
        throw;
    }
    OutputLock.Release();
}

bool TExcelWriter::AbortWork() {
    // The workbook is only ever written whole, by AfterWork: nothing reached the disk.
    DropWorkbook();
    OutputLock.Release();
    return false;
}

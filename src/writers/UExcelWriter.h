#pragma once
// Rows into Excel workbooks: which sheet receives them, whether an existing workbook is
// replaced, extended by a new sheet or appended to, and when the next sheet begins. The
// workbook operations themselves are left to a derived writer.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/UOutputFile.h"
#include "workbook/UWorkbook.h"
#include "writers/UFileWriter.h"

// ".xlsx", ".xlsb" and ".xlsm" (letter case included) are XLSX; every other name is XLS.
TWorkbookFormat ExcelFormatOf(const std::string& fileName);

class TExcelWriter : public TFileWriter {
public:
    // Room for "_" and two digits within a 31-character sheet name.
    static constexpr size_t kBaseSheetNameLength = 28;

    void BeforeWork() override;
    // Forgets what a refused record left of its row: the next record takes that row.
    void NewRecord() override;
    void SetValue(int32_t index, std::string_view value) override;
    void Write() override;
    void AfterWork() override;
    bool AbortWork() override;

    // The name is cut to kBaseSheetNameLength UTF-16 code units and begins the count anew.
    void SetSheetName(const std::string& name);
    // Rows per sheet, the header row included; 0 or less gives the default of the format.
    void SetRecordLimit(int64_t count) { RecordLimit = count; }
    // "Replace" (any letter case) replaces the sheet; anything else appends to it.
    void SetSaveType(const std::string& text) { SaveType = text; }
    // Whether the workbook is rebuilt from nothing (true) or the existing file extended.
    // Either way the previous file becomes the ".bak" once the new workbook is saved.
    void SetReplaceFile(bool replace) { ReplaceFile = replace; }

    const std::string& GetSheetName() const { return SheetName; }
    const std::string& GetBaseSheetName() const { return BaseSheetName; }
    int32_t GetSheetCounter() const { return SheetCounter; }
    int64_t GetRecordLimit() const { return RecordLimit; }
    const std::string& GetSaveType() const { return SaveType; }
    int32_t GetRowIndex() const { return RowIndex; }
    bool GetIsNewFile() const { return IsNewFile; }

protected:
    // The workbook operations, in this order of slots.
    virtual void AppendToSheet() = 0;
    virtual void DeleteSheet() = 0;
    virtual void AddSheet() = 0;
    virtual void ClearWorkbook() {}
    virtual void SelectSheet() = 0;
    virtual void SetCell(int32_t column, std::string_view value) = 0;
    virtual void NextRow() = 0;
    virtual void OpenWorkbook() = 0;
    virtual void SaveWorkbook() = 0;
    // Lets go of the workbook without saving it.
    virtual void DropWorkbook() = 0;
    // Removes the cells of row RowIndex of the selected sheet: a record whose row was
    // refused part-way leaves nothing of it in the workbook.
    virtual void DiscardRow() {}

    std::string BaseSheetName;
    int32_t SheetCounter = 1;
    std::string SheetName;
    int64_t RecordLimit = 0;
    std::string SaveType;
    bool IsNewFile = false;
    bool ReplaceFile = false;
    TOutputLock OutputLock;  // from BeforeWork until the workbook is saved or dropped
    bool NeedNewSheet = false;
    bool Appending = false;  // an existing workbook gets rows after those it has
    bool HasFieldTypes = false;
    int32_t RowIndex = 0;

private:
    void BeginNextSheet();
    void DiscardUnfinishedRow();

    // Cells of row RowIndex were set since the last Write.
    bool RowStarted = false;
};

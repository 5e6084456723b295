#pragma once
// The Excel writer over the program's workbook component: XLS and XLSX files, rows streamed
// sheet by sheet and the package assembled when the workbook is saved.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "workbook/UWorkbook.h"
#include "writers/UExcelWriter.h"

class TDirectExcelWriter : public TExcelWriter {
public:
    TDirectExcelWriter();
    ~TDirectExcelWriter() override;

    void InitBySourceTableStruct(const TTableStruct& tableStruct) override;

    const std::vector<std::string>& GetSheetNames() const { return SheetNames; }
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
    void RefreshSheetNames();
    // How the cells of a source column are written.
    enum class TNumberKind : uint8_t {
        Text,
        // Numbers whose text a double may not hold (integers, decimals): a number cell only
        // when it keeps the digits, else the text.
        Decimal,
        // Floating-point columns: the text is a double's, whatever digits the server gave.
        Double,
    };
    TNumberKind NumberKindOf(size_t column);

    // Owned between OpenWorkbook and SaveWorkbook.
    std::unique_ptr<TWorkbook> Workbook;
    std::vector<std::string> SheetNames;
    int32_t SheetIndex = -1;
    TWorksheet* Sheet = nullptr;  // the sheet at SheetIndex
    // Per source column; rebuilt when the source columns change.
    std::vector<TNumberKind> NumberColumns;
    bool NumberColumnsValid = false;
};

#pragma once
// A read-only look into an existing workbook, for the Excel format page: the sheets that
// hold rows with their row counts and first rows, and single cells.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/UObject.h"
#include "workbook/UWorkbook.h"

class TExcelObject : public TObject {
public:
    struct TSheetInfo {
        std::string Name;
        int32_t RowCount = 0;               // last used row + 1
        std::vector<std::string> FirstRow;  // texts of columns 0 to the last used column
    };

    // Forgets earlier results and reads the file; a file that cannot be read raises
    // "Can not read file "NAME" as Excel file: " and the reason.
    virtual void Load(const std::string& fileName) = 0;
    // Cells by 1-based row and column of a sheet named in SheetNames; the component keeps
    // no number formats, so a number's text is its shortest exact form.
    virtual TCellValue CellValue(const std::string& sheetName, int32_t row, int32_t column) = 0;
    std::string CellText(const std::string& sheetName, int32_t row, int32_t column) {
        return CellValue(sheetName, row, column).AsText();
    }

    // The sheets holding rows, in workbook order.
    const std::vector<std::string>& SheetNames() const { return Names; }
    // Every sheet of the workbook, empty ones included.
    const std::vector<TSheetInfo>& Sheets() const { return Infos; }
    // Rows of the sheets in SheetNames together.
    int64_t Total() const { return TotalRows; }

protected:
    void Clear();
    void AddSheet(TSheetInfo info);

private:
    std::vector<std::string> Names;
    std::vector<TSheetInfo> Infos;
    int64_t TotalRows = 0;
};

// The inspector over the program's workbook component.
class TNativeExcelObject : public TExcelObject {
public:
    TNativeExcelObject();
    ~TNativeExcelObject() override;
    void Load(const std::string& fileName) override;
    TCellValue CellValue(const std::string& sheetName, int32_t row, int32_t column) override;

private:
    std::unique_ptr<TWorkbook> Workbook;
};

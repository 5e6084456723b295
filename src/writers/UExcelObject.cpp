/*
 * Reads a workbook once, summarises its sheets and keeps it in memory for later cell lookups.
 * CellValue therefore depends on a Load that succeeded.
 */
#include "writers/UExcelObject.h"

#include <algorithm>

#include "platform/UExceptions.h"
#include "writers/UExcelWriter.h"

void TExcelObject::Clear() {
    Names.clear();
    Infos.clear();
    TotalRows = 0;
}

void TExcelObject::AddSheet(TSheetInfo info) {
    if (info.RowCount > 0) {
        Names.push_back(info.Name);
        TotalRows += info.RowCount;
    }
    // Moved last because the lines above still read info. An empty sheet is added here but not to
    // Names, so the same index can mean different sheets in the two lists.
    Infos.push_back(std::move(info));
}

TNativeExcelObject::TNativeExcelObject() = default;
TNativeExcelObject::~TNativeExcelObject() = default;

void TNativeExcelObject::Load(const std::string& fileName) {
    Clear();
    Workbook.reset();
    // Held locally until all sheets are listed, so after a failed read CellValue finds no workbook
    // and raises.
    auto workbook = std::make_unique<TWorkbook>(ExcelFormatOf(fileName));
    workbook->SetFileName(fileName);
    try {
        workbook->Read();
    } catch (const EWorkbookError& e) {
        throw EVellmarError("Can not read file \"" + fileName + "\" as Excel file: " + e.Reason());
    } catch (const std::exception& e) {
        throw EVellmarError("Can not read file \"" + fileName + "\" as Excel file: " + e.what());
    }
    for (int i = 0; i < workbook->SheetCount(); ++i) {
        const TWorksheet& sheet = workbook->Sheet(i);
        TSheetInfo info;
        info.Name = sheet.Name();
        // A last row index of 9 gives 10 rows, and -1 gives 0.
        info.RowCount = std::max(0, sheet.LastRow() + 1);
        if (info.RowCount > 0)
            for (int c = 0; c <= sheet.LastColumn(); ++c)
                info.FirstRow.push_back(sheet.CellText(c, 0));
        AddSheet(std::move(info));
    }
    Workbook = std::move(workbook);
}

TCellValue TNativeExcelObject::CellValue(const std::string& sheetName, int32_t row,
                                         int32_t column) {
    int index = Workbook ? Workbook->FindSheet(sheetName) : -1;
    if (index < 0) throw EVellmarError("No sheet named \"" + sheetName + "\" was read");
    // Cell takes the column first and counts from 0: row 3, column 2 becomes Cell(1, 2).
    return Workbook->Sheet(index).Cell(column - 1, row - 1);
}

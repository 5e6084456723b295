#include "UWorkbookFuzz.h"

#include "UFuzzSupport.h"

namespace FuzzSupport {

namespace {

using TCells = std::vector<std::pair<std::string, std::vector<TRowCells>>>;

TCells CellsOf(const TWorkbook& book) {
    TCells cells;
    for (int s = 0; s < book.SheetCount(); ++s) {
        const TWorksheet& sheet = book.Sheet(s);
        std::vector<TRowCells> rows;
        for (int r = 0; r <= sheet.LastRow(); ++r) {
            TRowCells row;
            for (int c = 0; c <= sheet.LastColumn(); ++c) {
                row.push_back(sheet.Cell(c, r));
                row.back().AsText();
            }
            rows.push_back(std::move(row));
        }
        cells.emplace_back(sheet.Name(), std::move(rows));
    }
    return cells;
}

}  // namespace

void ExerciseWorkbookFile(const std::string& path, TWorkbookFormat format) {
    TWorkbook book(format);
    book.SetFileName(path);
    if (RefusedCleanly([&] { book.Read(); })) return;
    TCells cells = CellsOf(book);
    // Sheets with no rows still count; a workbook without sheets cannot be saved.
    if (book.SheetCount() == 0) return;
    for (TWorkbookFormat saveAs : {TWorkbookFormat::Xls, TWorkbookFormat::Xlsx}) {
        // A workbook read as one format is saved as the other by a workbook of that format;
        // cells beyond its limits are refused cleanly.
        std::string savedPath =
            ScratchDir() + (saveAs == TWorkbookFormat::Xls ? "/saved.xls" : "/saved.xlsx");
        bool saved = !RefusedCleanly([&] {
            TWorkbook copy(saveAs);
            copy.SetFileName(savedPath);
            for (const auto& [name, rows] : cells) {
                TWorksheet& sheet = copy.InsertSheet(copy.SheetCount(), name);
                for (size_t r = 0; r < rows.size(); ++r)
                    for (size_t c = 0; c < rows[r].size(); ++c) {
                        const TCellValue& v = rows[r][c];
                        if (v.Type == TCellType::Number)
                            sheet.SetNumber(static_cast<int>(c), static_cast<int>(r), v.Number);
                        else if (v.Type != TCellType::Empty)
                            sheet.SetText(static_cast<int>(c), static_cast<int>(r), v.Text);
                    }
            }
            copy.Write();
        });
        if (!saved) continue;
        TWorkbook again(saveAs);
        again.SetFileName(savedPath);
        again.Read();  // what we wrote ourselves must read back
        Require(again.SheetNames() == book.SheetNames(), "saved sheets read back");
        for (size_t s = 0; s < cells.size(); ++s) {
            const auto& rows = cells[s].second;
            for (size_t r = 0; r < rows.size(); ++r)
                for (size_t c = 0; c < rows[r].size(); ++c) {
                    const TCellValue& v = rows[r][c];
                    if (v.Type != TCellType::Number && v.Type != TCellType::Text) continue;
                    Require(again.Sheet(static_cast<int>(s))
                                    .Cell(static_cast<int>(c), static_cast<int>(r)) == v,
                            "saved cells read back");
                }
        }
    }
}

}  // namespace FuzzSupport

#include "UWorkbookFuzz.h"

#include "UFuzzSupport.h"

namespace FuzzSupport {

namespace {

struct TSheetCells {
    std::string Name;
    std::vector<TRowCells> Rows;
};

// Cells are visited as a full grid; a few cells far apart would make it huge, so sheets
// beyond this many grid cells are compared by name only.
constexpr long long kMaxGridCells = 200000;

std::vector<TSheetCells> CellsOf(const TWorkbook& book) {
    std::vector<TSheetCells> cells;
    for (int s = 0; s < book.SheetCount(); ++s) {
        const TWorksheet& sheet = book.Sheet(s);
        TSheetCells sheetCells{sheet.Name(), {}};
        long long grid = (sheet.LastRow() + 1LL) * (sheet.LastColumn() + 1LL);
        for (int r = 0; grid <= kMaxGridCells && r <= sheet.LastRow(); ++r) {
            TRowCells row;
            for (int c = 0; c <= sheet.LastColumn(); ++c) row.push_back(sheet.Cell(c, r));
            sheetCells.Rows.push_back(std::move(row));
        }
        cells.push_back(std::move(sheetCells));
    }
    return cells;
}

// The cells of the types kept (all of them, or only texts and numbers), compared by type
// and text so that a NaN read from a file equals itself.
void RequireSameCells(const std::vector<TSheetCells>& expected, const TWorkbook& actual,
                      bool allTypes) {
    Require(static_cast<int>(expected.size()) == actual.SheetCount(), "saved sheets read back");
    for (size_t s = 0; s < expected.size(); ++s) {
        const TWorksheet& sheet = actual.Sheet(static_cast<int>(s));
        Require(sheet.Name() == expected[s].Name, "sheet names read back");
        const auto& rows = expected[s].Rows;
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c) {
                const TCellValue& want = rows[r][c];
                if (!allTypes && want.Type != TCellType::Number && want.Type != TCellType::Text)
                    continue;
                TCellValue got = sheet.Cell(static_cast<int>(c), static_cast<int>(r));
                Require(got.Type == want.Type && got.AsText() == want.AsText(),
                        "saved cells read back");
            }
    }
}

std::string SavedPath(TWorkbookFormat format) {
    return ScratchDir() + (format == TWorkbookFormat::Xls ? "/saved.xls" : "/saved.xlsx");
}

}  // namespace

void ExerciseWorkbookFile(const std::string& path, TWorkbookFormat format) {
    TWorkbook book(format);
    book.SetFileName(path);
    if (RefusedCleanly([&] { book.Read(); })) return;
    std::vector<TSheetCells> cells = CellsOf(book);
    // A workbook without sheets cannot be saved.
    if (book.SheetCount() == 0) return;

    // Saved as it was read, as when sheets are added to an existing workbook: what is saved
    // must read back the same.
    book.SetFileName(SavedPath(format));
    if (!RefusedCleanly([&] { book.Write(); })) {
        TWorkbook again(format);
        again.SetFileName(SavedPath(format));
        again.Read();
        RequireSameCells(cells, again, true);
    }

    // Copied cell by cell into a workbook of the other format; what its limits or rules
    // refuse is refused cleanly, the texts and numbers written read back.
    TWorkbookFormat other =
        format == TWorkbookFormat::Xls ? TWorkbookFormat::Xlsx : TWorkbookFormat::Xls;
    bool saved = !RefusedCleanly([&] {
        TWorkbook copy(other);
        copy.SetFileName(SavedPath(other));
        for (const TSheetCells& sheetCells : cells) {
            TWorksheet& sheet = copy.InsertSheet(copy.SheetCount(), sheetCells.Name);
            for (size_t r = 0; r < sheetCells.Rows.size(); ++r)
                for (size_t c = 0; c < sheetCells.Rows[r].size(); ++c) {
                    const TCellValue& v = sheetCells.Rows[r][c];
                    if (v.Type == TCellType::Number)
                        sheet.SetNumber(static_cast<int>(c), static_cast<int>(r), v.Number);
                    else if (v.Type == TCellType::Text)
                        sheet.SetText(static_cast<int>(c), static_cast<int>(r), v.Text);
                }
        }
        copy.Write();
    });
    if (!saved) return;
    TWorkbook again(other);
    again.SetFileName(SavedPath(other));
    again.Read();
    RequireSameCells(cells, again, false);
}

}  // namespace FuzzSupport

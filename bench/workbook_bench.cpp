// Writes rows of 12 columns (6 numbers, 6 texts) from in-memory values into a new workbook,
// the way the Excel writer fills sheets: a header row, then data rows, and a new sheet
// inserted before the last one whenever a sheet is full. Run it under /usr/bin/time -v for
// the peak memory.
//   workbook_bench xlsx|xls ROWS OUTPUT
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "workbook/UWorkbook.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        fmt::print(stderr, "usage: workbook_bench xlsx|xls ROWS OUTPUT\n");
        return 2;
    }
    auto format = std::string(argv[1]) == "xls" ? TWorkbookFormat::Xls : TWorkbookFormat::Xlsx;
    long rows = std::atol(argv[2]);
    int limit = WorkbookLimits(format).MaxRows;
    static const char* const kNames[] = {"id",    "code", "amount", "name", "qty",   "created",
                                         "price", "city", "ratio",  "flag", "total", "comment"};
    static const char* const kCities[] = {"Berlin", "Zürich", "Kraków", "Lisboa", "Oslo"};

    auto start = std::chrono::steady_clock::now();
    TWorkbook book(format);
    book.SetFileName(argv[3]);
    TWorksheet* sheet = nullptr;
    int sheetNumber = 0, row = limit;
    std::string text;
    for (long i = 0; i < rows; ++i) {
        if (row == limit) {
            ++sheetNumber;
            std::string name = sheetNumber == 1 ? "Data" : fmt::format("Data_{}", sheetNumber);
            sheet = &book.InsertSheet(std::max(0, book.SheetCount() - 1), name);
            for (int c = 0; c < 12; ++c) sheet->SetText(c, 0, kNames[c]);
            row = 1;
        }
        sheet->SetNumber(0, row, static_cast<double>(i + 1));
        sheet->SetText(1, row, fmt::format("C{:07}", i % 100000));
        sheet->SetNumber(2, row, (i % 100000) / 100.0);
        sheet->SetText(3, row, fmt::format("Customer name {}", i));
        sheet->SetNumber(4, row, static_cast<double>(i % 17));
        sheet->SetText(5, row,
                       fmt::format("2024-{:02}-{:02} 12:{:02}:00", i % 12 + 1, i % 28 + 1, i % 60));
        sheet->SetNumber(6, row, 19.99 + (i % 50));
        sheet->SetText(7, row, kCities[i % 5]);
        sheet->SetNumber(8, row, (i % 1000) / 1000.0);
        sheet->SetText(9, row, i % 2 ? "true" : "false");
        sheet->SetNumber(10, row, static_cast<double>(i) * 1.5);
        sheet->SetText(11, row, i % 3 ? std::string() : fmt::format("note {}", i % 1000));
        ++row;
    }
    book.Write();
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fmt::print("{} rows x 12 columns to {} in {} sheet(s): {:.2f} s\n", rows, argv[3], sheetNumber,
               seconds);
    return 0;
}

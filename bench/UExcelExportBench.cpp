// Row loop and Excel writer: generated rows of 12 columns (four of them number columns) go
// through the grid converter into a new workbook; XLSX streams each sheet to a temporary
// part, XLS keeps at most one sheet of 65,536 rows in memory.
//
//   vellmar_excel_bench [rows] [output file: .xlsx or .xls]
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "UBenchSupport.h"
#include "writers/UExcelExportOptions.h"

int main(int argc, char** argv) {
    int64_t rows = argc > 1 ? std::atoll(argv[1]) : 1000000;
    std::string file = argc > 2 ? argv[2] : "/tmp/vellmar_bench.xlsx";
    Bench::TGeneratedReader reader(rows);
    bool ok = Bench::RunFormat<TExcelExportOptions>(reader, file, file, "", [](auto& o) {
        o.SheetName = "Data";
        o.RecordLimit = 0;  // the format's own rows per sheet
        o.ReplaceExistFile = true;
        o.SaveType = "Replace";
    });
    std::error_code error;
    fmt::print("file size {} bytes\n", std::filesystem::file_size(file, error));
    std::remove((file + ".bak").c_str());
    return ok ? 0 : 1;
}

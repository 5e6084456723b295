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

namespace {

class TBenchDest : public TConvertItemDest {
public:
    explicit TBenchDest(std::string file) : File(std::move(file)) {
        Options.SheetName = "Data";
        Options.RecordLimit = 0;  // the format's own rows per sheet
        Options.ReplaceExistFile = true;
        Options.SaveType = "Replace";
    }
    void PrepareConvert() override {
        TDirectExcelWriter* writer = Options.CreateWriter();
        writer->SetFileName(File);
        Options.ConfigWriter();
    }
    TDataWriter* DataWriter() override { return Options.Writer(); }
    bool ShareDest() override { return false; }
    bool FirstItem() override { return true; }
    bool LastItem() override { return true; }
    std::string Describe() override { return "excel file"; }

private:
    std::string File;
    TExcelExportOptions Options;
};

}  // namespace

int main(int argc, char** argv) {
    int32_t rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    std::string file = argc > 2 ? argv[2] : "/tmp/vellmar_bench.xlsx";
    TBenchDest dest(file);
    Bench::TGeneratedReader reader(rows);
    int result = Bench::RunConversion(reader, dest, file) ? 0 : 1;
    std::error_code error;
    fmt::print("file size {} bytes\n", std::filesystem::file_size(file, error));
    std::remove((file + ".bak").c_str());
    return result;
}

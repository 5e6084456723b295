// Row loop and text writer throughput: an in-memory reader serves rows of 12 columns from a
// small pool rendered once (so the figure is the conversion's, not the generator's), and the
// grid converter moves them into a CSV file. Memory does not depend on the row count.
//
//   vellmar_txt_bench [rows] [output file] [encoding]
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "UGeneratedRows.h"
#include "writers/UTxtExportOptions.h"

namespace {

class TBenchDest : public TConvertItemDest {
public:
    TBenchDest(std::string file, std::string encoding)
        : File(std::move(file)), Encoding(std::move(encoding)) {
        Options.DestDelimiter = ",";
        Options.DestQuotedBy = "\"";
        Options.DestHeader = true;
    }
    void PrepareConvert() override {
        TTxtWriter* writer = Options.CreateWriter();
        writer->SetFileName(File);
        writer->SetEncoding(Encoding);
        Options.ConfigWriter();
    }
    TDataWriter* DataWriter() override { return Options.Writer(); }
    bool ShareDest() override { return false; }
    bool FirstItem() override { return true; }
    bool LastItem() override { return true; }
    std::string Describe() override { return "csv file"; }

private:
    std::string File;
    std::string Encoding;
    TTxtExportOptions Options;
};

}  // namespace

int main(int argc, char** argv) {
    int32_t rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    std::string file = argc > 2 ? argv[2] : "/tmp/vellmar_bench.csv";
    std::string encoding = argc > 3 ? argv[3] : "UTF-8";

    TBenchDest dest(file, encoding);
    int result = BenchRows::RunConversion(dest, rows, fmt::format("encoding \"{}\"", encoding));
    std::remove((file + ".bak").c_str());
    return result;
}

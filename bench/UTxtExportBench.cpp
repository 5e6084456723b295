// Row loop and text writer throughput: the generated rows of UBenchSupport.h go through the
// grid converter into a quoted CSV file with a header. Memory does not depend on the row count.
//
//   vellmar_txt_bench [rows] [output file] [encoding]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "UBenchSupport.h"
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

    Bench::TGeneratedReader reader(rows);
    TBenchDest dest(file, encoding);
    bool ok = Bench::RunConversion(reader, dest, "csv, encoding \"" + encoding + "\"");
    std::remove((file + ".bak").c_str());
    return ok ? 0 : 1;
}

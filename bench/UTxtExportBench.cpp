// Row loop and text writer throughput: the generated rows of UBenchSupport.h go through the
// grid converter into a quoted CSV file with a header. Memory does not depend on the row count.
//
//   vellmar_txt_bench [rows] [output file] [encoding]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "UBenchSupport.h"
#include "writers/UTxtExportOptions.h"

int main(int argc, char** argv) {
    int64_t rows = argc > 1 ? std::atoll(argv[1]) : 1000000;
    std::string file = argc > 2 ? argv[2] : "/tmp/vellmar_bench.csv";
    std::string encoding = argc > 3 ? argv[3] : "UTF-8";

    Bench::TGeneratedReader reader(rows);
    bool ok = Bench::RunFormat<TTxtExportOptions>(reader, "csv, encoding \"" + encoding + "\"",
                                                  file, encoding, [](TTxtExportOptions& o) {
                                                      o.DestDelimiter = ",";
                                                      o.DestQuotedBy = "\"";
                                                      o.DestHeader = true;
                                                  });
    std::remove((file + ".bak").c_str());
    return ok ? 0 : 1;
}

// Reading throughput of the database reader against the server's COPY of the same rows.
// Each round reads the whole statement once through TUniDBReader (every value asked for as
// text, as the row loop does, then dropped) and once as COPY (SELECT ...) TO STDOUT through
// libpq (the data dropped), alternately, after one unmeasured warm-up pair. It prints each
// time, the median of the per-pair ratios and the peak resident memory after the reader's
// first round and at the end.
//
//   vellmar_read_bench [rounds] [statement]
// The connection comes from PGHOST, PGPORT, PGUSER, PGPASSWORD and PGDATABASE.
#include <fmt/format.h>
#include <libpq-fe.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/UVellmar.h"
#include "db/UDBConvertObjectFactory.h"
#include "db/UDBReader.h"
#include "db/UUniConnection.h"

namespace {

std::string Env(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

long PeakRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct TPass {
    double seconds = 0;
    long long rows = 0;
    long long bytes = 0;
};

TPass ReadThroughReader(TUniConnection& connection, const std::string& sql) {
    auto start = std::chrono::steady_clock::now();
    std::unique_ptr<TDBReader> reader = TDBConvertObjectFactory(&connection).NewReader();
    reader->SourceKind = "Query";
    reader->Sql = sql;
    reader->Open();
    TPass pass;
    int32_t columns = reader->GetColumnCount();
    for (; reader->HasNext(); reader->Next(), ++pass.rows)
        for (int32_t i = 0; i < columns; ++i) pass.bytes += reader->FilteredValue(i).size();
    reader->Close();
    pass.seconds = Seconds(start);
    return pass;
}

TPass ReadThroughCopy(TUniConnection& connection, const std::string& sql) {
    auto start = std::chrono::steady_clock::now();
    pg_conn* conn = connection.Handle();
    std::string copy = "COPY (" + sql + ") TO STDOUT";
    PGresult* result = PQexec(conn, copy.c_str());
    if (PQresultStatus(result) != PGRES_COPY_OUT)
        throw EDatabaseError(PQresultErrorMessage(result));
    PQclear(result);
    TPass pass;
    char* buffer = nullptr;
    int length = 0;
    while ((length = PQgetCopyData(conn, &buffer, 0)) > 0) {
        pass.bytes += length;
        ++pass.rows;
        PQfreemem(buffer);
    }
    while ((result = PQgetResult(conn))) PQclear(result);
    pass.seconds = Seconds(start);
    return pass;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    std::string sql = argc > 2 ? argv[2] : "SELECT * FROM bench.orders";
    try {
        InitializeCoreUnits();
        TUniConnection connection;
        connection.ProviderName = "PostgreSQL";
        connection.Server = Env("PGHOST", "127.0.0.1");
        connection.Port = std::atoi(Env("PGPORT", "5432").c_str());
        connection.Username = Env("PGUSER", "postgres");
        connection.Password = Env("PGPASSWORD", "");
        connection.Database = Env("PGDATABASE", "postgres");
        connection.SpecificOptions["UseUnicode"] = "True";
        connection.Connect();

        ReadThroughReader(connection, sql);  // warm-up pair, not measured
        long rssAfterReader = PeakRssKiB();
        ReadThroughCopy(connection, sql);
        std::vector<double> ratios;
        for (int round = 1; round <= rounds; ++round) {
            TPass reader = ReadThroughReader(connection, sql);
            TPass copy = ReadThroughCopy(connection, sql);
            ratios.push_back(reader.seconds / copy.seconds);
            fmt::print(
                "round {}: reader {:.3f} s ({} rows, {:.0f} rows/s, {} value bytes), "
                "COPY {:.3f} s ({} rows, {} bytes), ratio {:.2f}\n",
                round, reader.seconds, reader.rows, reader.rows / reader.seconds, reader.bytes,
                copy.seconds, copy.rows, copy.bytes, ratios.back());
        }
        std::sort(ratios.begin(), ratios.end());
        if (!ratios.empty())
            fmt::print("median ratio reader/COPY: {:.2f}\n", ratios[ratios.size() / 2]);
        fmt::print("peak RSS: {} KiB after the first reader pass, {} KiB at the end\n",
                   rssAfterReader, PeakRssKiB());
    } catch (const std::exception& e) {
        fmt::print(stderr, "{}\n", e.what());
        return 1;
    }
    return 0;
}

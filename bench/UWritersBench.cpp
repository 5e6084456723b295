// XML, JSON, HTML and SQL writer throughput: the generated rows of UBenchSupport.h go through
// the grid converter into the chosen format. When a PostgreSQL server is given by the usual
// PG* environment variables, the same run also times COPY ... TO STDOUT of as many rows of 12
// similar columns (the server's own export, received and dropped) and prints the ratio.
//
//   vellmar_writers_bench <xml|xml-attr|json|json-lines|html|sql> [rows] [file] [encoding]
#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "UBenchSupport.h"
#include "db/UDBHelpers.h"
#include "engine/UDateFormatParser.h"
#include "writers/UHtmlExportOptions.h"
#include "writers/UJsonExportOptions.h"
#include "writers/USqlExportOptions.h"
#include "writers/UXmlExportOptions.h"

namespace {

// Seconds for COPY of `rows` generated rows to the client, or none without a server.
std::optional<double> TimeCopy(int64_t rows) {
    // Either variable is enough to count as a server being given; with neither, no connection is
    // tried, not even to libpq's default address.
    if (!std::getenv("PGHOST") && !std::getenv("PGPORT")) return std::nullopt;
    // An empty string leaves all settings to the PG* variables and libpq's defaults.
    PGconn* conn = PQconnectdb("");
    if (PQstatus(conn) != CONNECTION_OK) {
        // libpq ends the message with a line break itself. The text belongs to conn, so it is
        // printed before PQfinish, which a failed connection needs too.
        fmt::print("COPY baseline skipped: {}", PQerrorMessage(conn));
        PQfinish(conn);
        return std::nullopt;
    }
    std::string sql = fmt::format(
        "COPY (SELECT i, 'customer ' || i % 9973, (i % 100000) + (i % 100) / 100.0, "
        "date '2024-01-01' + i % 365, timestamp '2024-01-01' + i * interval '1 second', "
        "i % 2 = 1, 'plain text value', i * 31::bigint, 'note', -(i % 1000) - 0.5, "
        "'code-' || lpad((i % 500000)::text, 6, '0'), 'Stra\u00dfe' "
        "FROM generate_series(1, {}) i) TO STDOUT",
        rows);
    double start = TConvertStatus::NowMs();
    // PQexec returns as soon as the copy starts; the rows come from PQgetCopyData. The time to
    // connect is left out.
    PGresult* result = PQexec(conn, sql.c_str());
    bool ok = PQresultStatus(result) == PGRES_COPY_OUT;
    PQclear(result);
    size_t bytes = 0;
    char* buffer = nullptr;
    int n = 0;
    // Waits for a whole row and gives its length in bytes, in a buffer libpq allocates anew each
    // time. A result below zero ends the loop; a failed start skips it.
    while (ok && (n = PQgetCopyData(conn, &buffer, 0)) > 0) {
        bytes += size_t(n);
        PQfreemem(buffer);
    }
    while ((result = PQgetResult(conn)) != nullptr) PQclear(result);
    double seconds = (TConvertStatus::NowMs() - start) / 1000.0;
    PQfinish(conn);
    // Checked only now, so that the connection is closed on this path as well.
    if (!ok) return std::nullopt;
    fmt::print("COPY TO STDOUT: rows {}: {:.2f} s, {:.0f} rows/s, {} bytes\n", rows, seconds,
               rows / seconds, bytes);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    std::string format = argc > 1 ? argv[1] : "xml";
    int64_t rows = argc > 2 ? std::atoll(argv[2]) : 1000000;
    std::string file = argc > 3 ? argv[3] : "/tmp/vellmar_bench." + format;
    std::string encoding = argc > 4 ? argv[4] : "UTF-8";

    Bench::TGeneratedReader reader(rows);
    std::string title = format + ", encoding \"" + encoding + "\"";
    // A wider span than RunConversion prints: it also covers building the options and, for sql,
    // the registrations. The pool is already rendered.
    double start = TConvertStatus::NowMs();
    bool ok = false;
    if (format == "xml") {
        ok = Bench::RunFormat<TXmlExportOptions>(reader, title, file, encoding);
    } else if (format == "xml-attr") {
        ok = Bench::RunFormat<TXmlExportOptions>(
            reader, title, file, encoding,
            [](TXmlExportOptions& o) { o.FieldNodeType = "Attribute"; });
    } else if (format == "json") {
        ok = Bench::RunFormat<TJsonExportOptions>(reader, title, file, encoding);
    } else if (format == "json-lines") {
        ok = Bench::RunFormat<TJsonExportOptions>(
            reader, title, file, encoding,
            [](TJsonExportOptions& o) { o.JsonFormat = "JSON Lines"; });
    } else if (format == "html") {
        ok = Bench::RunFormat<THtmlExportOptions>(reader, title, file, encoding);
    } else if (format == "sql") {
        // Done before RunFormat, whose destination calls SetDestDBType as soon as it is built.
        RegisterDBHelpers();
        RegisterDateFormatParsers();
        ok = Bench::RunFormat<TSqlExportOptions>(reader, title, file, encoding,
                                                 [](TSqlExportOptions& o) {
                                                     o.SetDestDBType("PostgreSQL");
                                                     o.DestSchema = "public";
                                                     o.DestTable = "generated";
                                                     o.DestMode = "Insert";
                                                 });
    } else {
        fmt::print(stderr, "unknown format {}\n", format);
        // Leaves before the COPY baseline; code 2 keeps a wrong argument apart from 1, a
        // conversion that failed.
        return 2;
    }
    double seconds = (TConvertStatus::NowMs() - start) / 1000.0;
    if (std::optional<double> copy = TimeCopy(rows))
        fmt::print("{} takes {:.2f} times as long as COPY TO STDOUT\n", format, seconds / *copy);
    // A missing backup is no error, as the result is ignored; the output file itself stays.
    std::remove((file + ".bak").c_str());
    return ok ? 0 : 1;
}

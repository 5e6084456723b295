#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/UExceptions.h"
#include "platform/UThriftCompact.h"
#include "writers/UParquetFile.h"

namespace {

std::string Hybrid(const std::vector<uint32_t>& values, int bitWidth) {
    std::string out;
    Parquet::AppendHybrid(out, values.data(), values.size(), bitWidth);
    return out;
}

}  // namespace

TEST(ParquetHybrid, RunsAndBitPackedGroupsHaveTheirByteForms) {
    // A run: its count shifted left by one, then the value in whole bytes.
    EXPECT_EQ(Hybrid(std::vector<uint32_t>(10, 1), 1), std::string("\x14\x01", 2));
    // One group of eight packed from the lowest bit up.
    EXPECT_EQ(Hybrid({0, 1, 2, 3, 4, 5, 6, 7}, 3), std::string("\x03\x88\xC6\xFA", 4));
    // Literals are completed to a whole group from a following run before the run starts.
    EXPECT_EQ(Hybrid({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1),
              std::string("\x03\x01\x12\x00", 4));
}

TEST(ParquetFooter, ReadsBackAsCompactThriftWithItsRowsAndKeyValues) {
    std::string file;
    Parquet::TColumnSpec id{"id", Parquet::TPhysical::Int32, Parquet::TLogical::Int32};
    Parquet::TFileEncoder encoder(
        {id}, {}, [&](std::string_view bytes) { file += bytes; }, "t");
    encoder.Begin();
    for (int32_t row = 0; row < 3; ++row) {
        encoder.BeginRow();
        if (row == 1)
            encoder.Null(0);
        else
            encoder.Value(0, std::string_view(reinterpret_cast<const char*>(&row), 4));
        encoder.CommitRow();
    }
    encoder.BeginRow();  // a row begun and never committed is left out
    encoder.Value(0, std::string_view("\x09\0\0\0", 4));
    encoder.Finish({{"k", "v"}}, "test");
    ASSERT_EQ(file.substr(0, 4), "PAR1");
    ASSERT_EQ(file.substr(file.size() - 4), "PAR1");
    uint32_t length = 0;
    std::memcpy(&length, file.data() + file.size() - 8, 4);
    Thrift::TCompactReader reader(std::string_view(file).substr(file.size() - 8 - length, length));
    reader.EnterStruct();
    int64_t rows = -1;
    std::string keyValue;
    for (auto field = reader.NextField(); field.Type != Thrift::TType::Stop;
         field = reader.NextField()) {
        if (field.Id == 3) {
            rows = reader.ReadInt();
        } else if (field.Id == 5) {
            auto list = reader.ListHeader();
            ASSERT_EQ(list.Size, 1u);
            reader.EnterStruct();
            for (auto kv = reader.NextField(); kv.Type != Thrift::TType::Stop;
                 kv = reader.NextField())
                keyValue += std::string(reader.ReadBinary()) + ";";
        } else {
            reader.Skip(field.Type);
        }
    }
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(keyValue, "k;v;");
    EXPECT_EQ(reader.Position(), length);
}

// The worker writes each row group: bytes the sink refuses there, or a failure it reports in
// its own terms, end the file at the next row as an output error naming the file. The rows
// a run may give before are bounded by the few jobs in flight, not by the rows to come.
TEST(ParquetWorker, AFailureOfTheSinkEndsTheFileAtTheNextRow) {
    Parquet::TColumnSpec id{"id", Parquet::TPhysical::Int32, Parquet::TLogical::Int32};
    Parquet::TFileOptions options;
    options.RowGroupRows = 1;
    for (bool ownError : {true, false}) {
        SCOPED_TRACE(ownError ? "output error" : "other error");
        size_t written = 0;
        Parquet::TFileEncoder encoder(
            {id}, options,
            [&](std::string_view bytes) {
                written += bytes.size();
                if (written <= 4) return;  // the leading magic
                if (ownError) throw EOutputError(ENOSPC, "out.parquet");
                throw std::runtime_error("refused");
            },
            "out.parquet");
        encoder.Begin();
        std::string message;
        int32_t row = 0;
        try {
            for (; row < 1000; ++row) {
                encoder.BeginRow();
                encoder.Value(0, std::string_view(reinterpret_cast<const char*>(&row), 4));
                encoder.CommitRow();
            }
        } catch (const EOutputError& e) {
            message = e.what();
        }
        EXPECT_LT(row, 20);
        EXPECT_EQ(message, ownError ? "I/O error 28: No space left on device: \"out.parquet\""
                                    : "I/O error 5: Input/output error: \"out.parquet\" (refused)");
        EXPECT_THROW(encoder.Finish({}, "test"), EOutputError);
    }
}

#pragma once
// Helpers of the writer tests: feed rows through a writer and check its file with real
// readers (xmllint, Python's parsers).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/UDataWriter.h"
#include "engine/UTableStruct.h"
#include "support/UTestSupport.h"

namespace WriterTest {

// One cell: a text, or NULL when empty.
using TCell = std::optional<std::string>;
using TCellRows = std::vector<std::vector<TCell>>;

// BeforeWork, one NewRecord/SetValue.../Write per row (SetNullValue for a NULL), AfterWork.
inline void Feed(TDataWriter& writer, const TCellRows& rows) {
    writer.BeforeWork();
    for (const auto& row : rows) {
        writer.NewRecord();
        for (size_t i = 0; i < row.size(); ++i) {
            if (row[i])
                writer.SetValue(int32_t(i), *row[i]);
            else
                writer.SetNullValue(int32_t(i));
        }
        writer.Write();
    }
    writer.AfterWork();
}

// A source structure with the names and, where given, their field types.
inline TTableStruct SourceStruct(const std::vector<std::string>& names,
                                 const std::vector<TFieldType>& types = {},
                                 const std::string& table = "") {
    TTableStruct source;
    source.FieldNames = names;
    source.TableName = table;
    for (size_t i = 0; i < types.size(); ++i) source.FieldTypes[names[i]] = types[i];
    return source;
}

// Runs python3 with the script and the arguments; answers its standard output, failing the
// test when it does not end with status 0.
inline std::string Python(const std::string& script, const std::vector<std::string>& args) {
    std::vector<std::string> all{"-c", script};
    all.insert(all.end(), args.begin(), args.end());
    TestSupport::TRunResult run =
        TestSupport::RunProgram("python3", all, {"PYTHONIOENCODING=utf-8"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run.out;
}

// xmllint --noout on the file: empty when it is well-formed, else xmllint's complaint.
inline std::string XmlLint(const std::string& path) {
    TestSupport::TRunResult run = TestSupport::RunProgram("xmllint", {"--noout", path});
    return run.exitCode == 0 ? std::string()
                             : "xmllint " + std::to_string(run.exitCode) + ": " + run.err;
}

}  // namespace WriterTest

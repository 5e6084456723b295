// Values arrive unchanged in the files the real program writes, read back by readers that
// are not ours: file encodings, workbook cells, JSON types and XML element names.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "e2e/USessionExportFixture.h"
#include "support/UTestSupport.h"
#include "support/UWorkbookDump.h"

using TestSupport::ReadFile;

namespace {

class SessionValuesPg : public SessionExportPg {
protected:
    // A query session to `file` with the destination keys given; the run's result.
    TestSupport::TRunResult ExportQuery(const std::string& sql, const std::string& destType,
                                        const std::string& file,
                                        const std::vector<std::string>& destKeys) {
        std::vector<std::string> keys = {"ConvertType=QueryToSelectFile", "SourceType=Query",
                                         "DestType=" + destType, "Sql=" + sql,
                                         "DataFile=" + file};
        keys.insert(keys.end(), destKeys.begin(), destKeys.end());
        WriteSession(dir_ + "q.ulq", keys);
        return Run({"session=" + dir_ + "q.ulq"});
    }
};

}  // namespace

TEST_F(SessionValuesPg, EncodingNamesInTheirCommonSpellingsAndNoOthers) {
    struct Case {
        const char* name;
        const char* codec;  // python's; empty: the session is refused
    };
    const Case cases[] = {
        {"utf-8", "utf-8"},      {"UTF8", "utf-8"},         {"utf-8 + bom", "utf-8-sig"},
        {"cp1252", "cp1252"},    {"utf-16le", "utf-16"},    {"Unicode Big Endian", "utf-16"},
        {"latin1", ""},          {"UTF-32", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = dir_ + "enc.csv";
        std::remove(out.c_str());
        auto result = ExportQuery("select 'Z\xC3\xBCrich \xE2\x82\xAC' as w", "Csv", out,
                                  {"Encoding=" + std::string(c.name), "DestHeader=0"});
        if (*c.codec == '\0') {
            EXPECT_EQ(result.exitCode, 4) << result.err;
            EXPECT_NE(result.err.find("Unknown encoding \"" + std::string(c.name) +
                                      "\". Use one of: ANSI, UTF-8, UTF-8 + BOM, Unicode, "
                                      "Unicode Big Endian."),
                      std::string::npos)
                << result.err;
            EXPECT_FALSE(std::filesystem::exists(out));
            continue;
        }
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(TestSupport::RunPython("import sys\n"
                                         "print(open(sys.argv[1], 'rb').read().decode(sys.argv[2]"
                                         ").strip())",
                                         {out, c.codec}),
                  "Z\xC3\xBCrich \xE2\x82\xAC\n");
    }
}

// Workbooks keep every value: numbers a double cannot hold stay exact texts, a record refused
// part-way leaves nothing of its row, and a folder of workbooks names its sheets so that any
// table name makes a valid sheet. Every file is read back by openpyxl or xlrd.
#include <gtest/gtest.h>

#include "e2e/USessionExportFixture.h"
#include "support/UTestSupport.h"
#include "support/UWorkbookDump.h"

using TestSupport::ReadFile;

TEST_F(SessionExportPg, WorkbookNumbersADoubleCannotHoldAreExactTexts) {
    // b: bigint (2^53 - 1, 2^53, 2^53 + 1, 19 digits, -2^63); d: a numeric written as
    // numbers; n: a numeric of many digits, a text column whatever its value; f: float8.
    Psql("CREATE TABLE " + schema_ +
         ".nums (id int, b bigint, d numeric(14,4), n numeric(40,10), f float8);"
         "INSERT INTO " +
         schema_ +
         ".nums VALUES (1, 9007199254740991, 1.5, 0.1, 0.1),"
         "(2, 9007199254740992, -1234567890.1234, 12345678901234567890.123456789, 1e300),"
         "(3, 9007199254740993, 0, 2, -2.5),"
         "(4, 1234567890123456789, 9999999999.9999, NULL, 123456789.123),"
         "(5, -9223372036854775808, NULL, NULL, NULL)");
    // Numbers as Python floats (repr names the double exactly: -9.223372036854776e+18 is
    // -2^63), texts as literals; a null is an empty text in a text column.
    const std::string expected =
        "sheet Data 6x5\n"
        "0,0 s 'id'\n0,1 s 'b'\n0,2 s 'd'\n0,3 s 'n'\n0,4 s 'f'\n"
        "1,0 n 1.0\n1,1 n 9007199254740991.0\n1,2 n 1.5\n1,3 s '0.1000000000'\n1,4 n 0.1\n"
        "2,0 n 2.0\n2,1 n 9007199254740992.0\n2,2 n -1234567890.1234\n"
        "2,3 s '12345678901234567890.1234567890'\n2,4 n 1e+300\n"
        "3,0 n 3.0\n3,1 s '9007199254740993'\n3,2 n 0.0\n3,3 s '2.0000000000'\n3,4 n -2.5\n"
        "4,0 n 4.0\n4,1 s '1234567890123456789'\n4,2 n 9999999999.9999\n4,3 s ''\n"
        "4,4 n 123456789.123\n"
        "5,0 n 5.0\n5,1 n -9.223372036854776e+18\n5,3 s ''\n";
    for (const char* file : {"nums.xlsx", "nums.xls"}) {
        SCOPED_TRACE(file);
        WriteSession(dir_ + "nums.uld",
                     {"ConvertType=TableToSelectFile", "SourceType=Table", "DestType=Excel",
                      "SourceSchema=" + schema_, "SourceTable=nums", "DataFile=" + dir_ + file,
                      "SheetName=Data"});
        auto result = Run({"session=" + dir_ + "nums.uld"});
        ASSERT_EQ(result.exitCode, 0) << result.err << ReadFile(dir_ + "run.log");
        EXPECT_EQ(TestSupport::Dump(dir_ + file), expected);
    }
}

#include <gtest/gtest.h>

#include "engine/UTableStruct.h"
#include "platform/UExceptions.h"

namespace {

// Detects from the first sample row's text, "ISO" giving a format and "EXCEL" a serial.
class TFakeDetector : public TSampleFormatDetector {
public:
    explicit TFakeDetector(std::string kind) : Kind(std::move(kind)) {}
    std::string DetectSampleFormat(const TSampleRows& rows, int column) override {
        const std::string& value = rows.front().at(size_t(column));
        if (value.rfind("2024-", 0) == 0)
            return value.size() > 10 ? "yyyy-mm-dd hh:nn:ss.ff" : "yyyy-mm-dd";
        if (value == "45000") return "Excel Serial";
        if (value == "202403") return "yyyymm";
        return "Cannot Detect";
    }
    std::string ToDBFormat(const std::string& format) override { return Kind + ":" + format; }
    std::string Kind;
};

class TableStruct : public ::testing::Test {
protected:
    void SetUp() override {
        SetSampleFormatDetectorCreator([this](const std::string& kind) {
            Kinds.push_back(kind);
            return std::make_unique<TFakeDetector>(kind);
        });
    }
    void TearDown() override { SetSampleFormatDetectorCreator(nullptr); }
    std::vector<std::string> Kinds;
};

TEST_F(TableStruct, SamplesGiveDateFormatsAndNumericColumns) {
    TTableStruct table;
    table.SetDBType("Postgres");
    table.FieldNames = {"d", "serial", "month", "num", "text", "empty"};
    table.NumericFields = {"stale"};
    TSampleRows rows = {{"2024-03-05", "45000", "202403", "1.5", "12", ""},
                        {"2024-03-06", "45001", "202404", "N/A", "x", "n/a"},
                        {"2024-03-07", "45002", "202405", "-2e3", "7", ""}};
    table.ReadSourceSampleForToFile(rows);
    EXPECT_EQ(table.DateFormats.Items(),
              (std::vector<std::pair<std::string, std::string>>{{"d", "Postgres:yyyy-mm-dd"}}));
    EXPECT_EQ(table.NumericFields, (std::vector<std::string>{"serial", "month", "num"}));

    table.ReadSourceSampleForFieldTypes(rows);
    EXPECT_EQ(table.FieldTypeLines(),
              (std::vector<std::string>{"d=ftDateTime", "serial=ftInteger", "month=ftInteger",
                                        "num=ftFloat", "text=ftString", "empty=ftString"}));
    table.ReadSourceSampleForFieldTypes(
        {{"2024-03-05 10:00:00.5", std::string(256, 'x'), "1", "+.5", "inf", "1 "}});
    EXPECT_EQ(table.FieldTypeLines(),
              (std::vector<std::string>{"d=ftTimeStamp", "serial=ftMemo", "month=ftInteger",
                                        "num=ftFloat", "text=ftString", "empty=ftString"}));

    table.ReadSourceSampleForToFile({});  // no rows: nothing changes
    EXPECT_EQ(table.DateFormats.Count(), 1u);
}

TEST_F(TableStruct, MoreColumnsThanSamplesFail) {
    TTableStruct table;
    table.FieldNames = {"a", "b", "c"};
    try {
        table.ReadSourceSampleForToFile({{"1", "2"}});
        FAIL() << "no error";
    } catch (const EVellmarError& e) {
        EXPECT_STREQ(e.what(),
                     "TTableStruct.ReadSourceSampleForToFile, FieldName: c FieldIndex: 2 >  Source "
                     "Column Count: 2 - 1");
    }
    try {
        table.ReadSourceSampleForFieldTypes({{"1", "2"}});
        FAIL() << "no error";
    } catch (const EVellmarError& e) {
        EXPECT_EQ(std::string(e.what()).rfind(
                      "TTableStruct.ReadSourceSampleForFieldTypes, FieldName: c FieldIndex: 2", 0),
                  0u);
    }
}

TEST_F(TableStruct, KindChoosesTheParserAndClearResets) {
    TTableStruct table;
    table.SetDBType("Postgres");
    table.SetDBType("Postgres");
    table.SetDBType("MySQL");
    EXPECT_EQ(Kinds, (std::vector<std::string>{"Postgres", "MySQL"}));
    EXPECT_EQ(table.DateFormatParser().ToDBFormat("f"), "MySQL:f");
    table.TableName = "t";
    table.Mode = "Upsert";
    table.DateFormats.SetValue("d", "yyyy");
    table.DateFormats.SetValue("D", "mm");
    EXPECT_EQ(table.DateFormats.Value("d"), "mm");
    table.FieldTypes["d"] = TFieldType::Date;
    table.Clear();
    EXPECT_EQ(table.DBType(), "");
    EXPECT_EQ(table.Mode, "Replace");
    EXPECT_EQ(table.TableName, "");
    EXPECT_EQ(table.DateFormats.Count(), 0u);
    EXPECT_TRUE(table.FieldTypes.empty());
    EXPECT_EQ(table.DateFormatParser().ToDBFormat("f"), ":f");

    SetSampleFormatDetectorCreator(nullptr);  // the default detects nothing
    TTableStruct plain;
    plain.FieldNames = {"d"};
    plain.ReadSourceSampleForToFile({{"2024-03-05"}});
    EXPECT_EQ(plain.DateFormats.Count(), 0u);
}

}  // namespace

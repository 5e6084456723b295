// A table of the server exported through the conversion core into a CSV file.
#include <gtest/gtest.h>

#include "app/UVellmar.h"
#include "db/UDBConvertObjectFactory.h"
#include "db/UDBDictionary.h"
#include "db/UDBObjectFactory.h"
#include "db/UDBReader.h"
#include "db/UDBTableStruct.h"
#include "db/UUniConnection.h"
#include "engine/UGridDataConverter.h"
#include "support/UConvertFixtures.h"
#include "support/UPgTestSupport.h"
#include "support/UTestSupport.h"
#include "writers/UBadFileCreator.h"
#include "writers/UTxtWriter.h"

namespace {

// The source side of a table export: the table's structure from the catalogue and a
// database reader over its select statement.
class TDBTableSource : public TConvertItemSource {
public:
    // Keeps a reference to the factory and gives its address to Struct, so the factory has to
    // outlive this object. Nothing is read from the server yet.
    TDBTableSource(TDBObjectFactory& factory, std::string schema, std::string table)
        : Factory(factory) {
        Struct.SetFactory(&factory);
        Struct.Schema = std::move(schema);
        Struct.TableName = std::move(table);
    }
    // FillStruct has to run before the rest, since it turns the bare schema and table name into
    // the field lists that SelectedColumnCount and SourceTableStruct report. The reader is created
    // here too, so DataReader returns null until this method has run.
    void PrepareConvert() override {
        Struct.FillStruct();
        Reader = TDBConvertObjectFactory(&Factory.GetConnection()).NewReader();
        Reader->SourceKind = "Table";
        Reader->Schema = Struct.Schema;
        Reader->TableName = Struct.TableName;
        // The select statement comes from the dictionary, which is given the bare names; "Order
        // Lines" holds a space and capitals and would not work unquoted.
        Reader->Sql = Factory.GetDictionary().GetSelectSql(Struct.Schema, Struct.TableName);
    }
    TDataReader* DataReader() override { return Reader.get(); }
    const TTableStruct& SourceTableStruct() override { return Struct; }
    TSampleRows SelectedSampleRows() override { return Samples; }
    int32_t SelectedColumnCount() override { return int32_t(Struct.FieldNames.size()); }
    int32_t OriginColumnCount() override { return int32_t(Struct.OriginFieldNames.size()); }
    std::string Describe() override { return "Source: " + Struct.TableName; }

    TDBObjectFactory& Factory;
    TDBTableStruct Struct;
    TSampleRows Samples;
    std::unique_ptr<TDBReader> Reader;
};

}  // namespace

class DBExportPg : public TPgTest {};

TEST_F(DBExportPg, ATableBecomesACsvFileByteForByte) {
    TestSupport::UseScratchHome();
    InitializeCoreUnits();
    std::string database = PgTest::CreateDatabase();
    // The rows cover the awkward cases: a comma, quotes, a line break and non-ASCII text inside
    // values, a padded char, negative numbers, an empty bytea, and a third row that is null except
    // for its key and an empty note.
    PgTest::Exec(
        {"CREATE SCHEMA \"Shop\"",
         "CREATE TABLE \"Shop\".\"Order Lines\"(id bigint PRIMARY KEY, qty smallint, "
         "price numeric(12,2), paid bool, label varchar(40), code char(4), note text, "
         "day date, at timestamp, raw bytea)",
         "INSERT INTO \"Shop\".\"Order Lines\" VALUES "
         "(1, 3, 19.90, true, 'Smith, John', 'ab', 'said \"hi\"', '2024-01-31', "
         "'2024-01-31 08:00:00.5', '\\x00ff'), "
         "(2, -1, -0.05, false, E'two\\r\\nlines', NULL, 'Müller – 東京', NULL, NULL, '\\x'), "
         "(3, NULL, NULL, NULL, NULL, NULL, '', NULL, NULL, NULL)"},
        database);
    TDBObjectFactory factory("Postgres");
    PgTest::Configure(factory.GetConnection(), database);
    factory.GetConnection().Connect();

    std::string file = TestSupport::ScratchDir() + "order_lines.csv";
    TTxtWriter writer;
    writer.SetFileName(file);
    writer.SetEncoding("UTF-8");
    writer.SetDelimiter(",");
    writer.SetQuote("\"");
    writer.SetHeader(true);
    writer.SetQuotedNumber(false);
    TDBTableSource source(factory, "Shop", "Order Lines");
    TFixtureDest dest(&writer);
    TFixtureRowsSelect rows;
    TFixtureMisc misc;
    // The item receives plain pointers to the locals below. They are declared before it, so they
    // are still alive when it is destroyed.
    TConvertItem item{std::make_unique<TBadFileCreator>()};
    item.SourceOptions = &source;
    item.DestOptions = &dest;
    item.RowsSelectOptions = &rows;
    item.MiscOptions = &misc;
    TGridDataConverter converter;
    converter.SetItem(&item);
    // Struct.FieldNames is still empty at this point, because PrepareConvert fills it during
    // Execute. The callback therefore fetches the names for the header line later instead of
    // copying them now.
    dest.OnPrepare = [&] { writer.SetFieldNames(source.Struct.FieldNames); };

    ASSERT_TRUE(converter.Execute());
    EXPECT_EQ(converter.Status().Converted, 3);
    EXPECT_EQ(source.Reader->GetDesc(), "From Table: Shop.Order Lines");
    // Numbers stand bare and a null number leaves nothing between the commas, while other nulls
    // become "" just like the empty note and the empty bytea. The char(4) value 'ab' keeps its
    // padding as "ab  ", the line break in the label turns into one space, and the bytes 00 ff are
    // written as 00FF.
    EXPECT_EQ(TestSupport::ReadFile(file),
              "\"id\",\"qty\",\"price\",\"paid\",\"label\",\"code\",\"note\",\"day\",\"at\","
              "\"raw\"\r\n"
              "1,3,19.90,\"True\",\"Smith, John\",\"ab  \",\"said \"\"hi\"\"\",\"2024-01-31\","
              "\"2024-01-31 08:00:00.5\",\"00FF\"\r\n"
              "2,-1,-0.05,\"False\",\"two lines\",\"\",\"Müller – 東京\",\"\",\"\",\"\"\r\n"
              "3,,,\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
}

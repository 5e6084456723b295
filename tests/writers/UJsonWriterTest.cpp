/*
 * Runs the JSON writer on small in-memory tables and checks the file it leaves on disk, either
 * byte for byte or by letting Python parse it. WriteJson sets up a writer, feeds it the rows and
 * returns the file's bytes; ParseBack then rereads that same scratch file, and JsonValue cuts a
 * single value out of a one-row JSON Lines result. Since the path is shared, a ParseBack speaks
 * for the latest WriteJson, so the two have to stay in that order. The later tests cover dates,
 * encodings, the default array name, and the options object that stores its settings in an ini
 * file and sets up a writer.
 */
#include <gtest/gtest.h>

#include "platform/UIniFile.h"
#include "platform/URttiUtil.h"
#include "platform/UStrUtil.h"
#include "support/URegionalSettingsGuard.h"
#include "writers/UJsonExportOptions.h"
#include "writers/UWriterTestSupport.h"

namespace {

using WriterTest::TCellRows;

// One fixed name serves the writer and both readers, so a second WriteJson replaces the output of
// the first.
std::string OutPath() {
    return TestSupport::ScratchDir() + "out.json";
}

// The file is read while the writer is still alive, so it has to be complete when Feed returns. A
// null dest skips the destination setup altogether, which is not the same as passing an empty
// struct.
std::string WriteJson(const std::string& format, const TTableStruct& source, const TCellRows& rows,
                      const std::string& encoding = "UTF-8", TTableStruct* dest = nullptr) {
    TJsonWriter writer;
    writer.SetFileName(OutPath());
    writer.SetEncoding(encoding);
    writer.SetJsonFormat(format);
    // Set for all formats, though of the expected texts just those of "Array With Name" show it.
    writer.SetArrayName("users");
    if (dest) writer.InitByDestTableStruct(dest);
    writer.InitBySourceTableStruct(source);
    WriterTest::Feed(writer, rows);
    return TestSupport::ReadFile(OutPath());
}

// The file as Python reads it, printed back as compact JSON: documents whole, "One By One" as
// the items of an array, the compact layouts line by line.
std::string ParseBack(const std::string& format, const std::string& encoding = "utf-8") {
    // newline='' stops Python from turning \r\n into \n, so the line check sees the real record
    // ends. In line mode a text that is not empty must end in \r\n, and [:-1] drops the empty
    // piece behind the last one; an empty file thus gives []. print adds the \n that the expected
    // strings end in.
    const char* script = R"(
import json, sys
text = open(sys.argv[1], encoding=sys.argv[3], newline='').read()
mode = sys.argv[2]
if mode == 'doc':
    data = json.loads(text)
elif mode == 'items':
    data = json.loads('[' + text + ']')
else:
    assert text == '' or text.endswith('\r\n')
    data = [json.loads(line) for line in text.split('\r\n')[:-1]]
print(json.dumps(data, ensure_ascii=False, separators=(',', ':')))
)";
    // A format that matches none of the three constants is read line by line, which covers both
    // "JSON Lines" and "MongoDB Export Format".
    std::string mode =
        format == TJsonWriter::kArrayWithName || format == TJsonWriter::kArrayWithoutName ? "doc"
        : format == TJsonWriter::kOneByOne                                                ? "items"
                                                                                          : "lines";
    // The encoding here is a Python codec name such as utf-16, not the name the writer takes.
    return WriterTest::Python(script, {OutPath(), mode, encoding});
}

// One bare and one quoted column: the id 1 is written as 1, the name Ann as "Ann".
TTableStruct UsersStruct() {
    return WriterTest::SourceStruct({"id", "name"}, {TFieldType::Integer, TFieldType::WideString});
}

TEST(JsonWriter, LayoutsByteForByte) {
    TCellRows rows = {{"1", "Ann"}, {"2", ""}};
    // The comma stands directly behind a record's brace, before the line break, and the last
    // record has none. Both array layouts end at their closing bracket or brace without a line
    // break, whereas the other three end in \r\n.
    EXPECT_EQ(WriteJson("Array With Name", UsersStruct(), rows),
              "{\r\n\t\"users\":\r\n\t[\r\n"
              "\t\t{\r\n\t\t\t\"id\":1,\r\n\t\t\t\"name\":\"Ann\"\r\n\t\t},\r\n"
              "\t\t{\r\n\t\t\t\"id\":2,\r\n\t\t\t\"name\":\"\"\r\n\t\t}\r\n\t]\r\n}");
    EXPECT_EQ(WriteJson("Array Without Name", UsersStruct(), rows),
              "[\r\n\t{\r\n\t\t\"id\":1,\r\n\t\t\"name\":\"Ann\"\r\n\t},\r\n"
              "\t{\r\n\t\t\"id\":2,\r\n\t\t\"name\":\"\"\r\n\t}\r\n]");
    EXPECT_EQ(WriteJson("One By One", UsersStruct(), rows),
              "{\r\n\t\"id\":1,\r\n\t\"name\":\"Ann\"\r\n},\r\n"
              "{\r\n\t\"id\":2,\r\n\t\"name\":\"\"\r\n}\r\n");
    EXPECT_EQ(WriteJson("JSON Lines", UsersStruct(), rows),
              "{\"id\":1,\"name\":\"Ann\"}\r\n{\"id\":2,\"name\":\"\"}\r\n");
    EXPECT_EQ(WriteJson("MongoDB Export Format", UsersStruct(), rows),
              "{\"id\":1,\"name\":\"Ann\"}\r\n{\"id\":2,\"name\":\"\"}\r\n");

    // Without rows the two array layouts still close their array.
    EXPECT_EQ(WriteJson("Array Without Name", UsersStruct(), {}), "[\r\n\r\n]");
    EXPECT_EQ(ParseBack("Array Without Name"), "[]\n");
    EXPECT_EQ(WriteJson("Array With Name", UsersStruct(), {}),
              "{\r\n\t\"users\":\r\n\t[\r\n\r\n\t]\r\n}");
    EXPECT_EQ(ParseBack("Array With Name"), "{\"users\":[]}\n");
    // With no rows "One By One" still writes its final line break, while "JSON Lines" leaves an
    // empty file.
    EXPECT_EQ(WriteJson("One By One", UsersStruct(), {}), "\r\n");
    EXPECT_EQ(WriteJson("JSON Lines", UsersStruct(), {}), "");
}

TEST(JsonWriter, EveryLayoutParsesBackWithTheSameValues) {
    TTableStruct source =
        WriterTest::SourceStruct({"id", "name", "ok", "doc", "price", "say \"x\""},
                                 {TFieldType::Largeint, TFieldType::WideMemo, TFieldType::Boolean,
                                  TFieldType::WideMemo, TFieldType::BCD, TFieldType::String});
    // Both name and doc are WideMemo; being listed here is what lets doc's text go out unquoted.
    // The name "{" in the last row therefore comes back as a string.
    source.JsonFields = {"doc"};
    // A text column holding what looks like JSON stays a string, row after row.
    TCellRows rows = {
        {"1", "He said \"hi\"\\\r\nbye\x01", "True", "{\"a\": [1, \"x\"]}", "12.50", "[1,2]"},
        {"2", "", "False", "\"plain\"", "NaN", "[not json]"},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "{\"k\":\n 1}"},
        {"4", "{", "", "{\"multi\":\n[1,\r\n2]}", "", "{}"},
    };
    // These are the records as Python prints them, so the spaces and line breaks inside doc are
    // gone. NaN is quoted because JSON has no such number. An empty text stays "" in name, but
    // gives null in the Boolean and BCD columns.
    const std::string values =
        "{\"id\":1,\"name\":\"He said \\\"hi\\\"\\\\\\r\\nbye\\u0001\",\"ok\":true,"
        "\"doc\":{\"a\":[1,\"x\"]},\"price\":12.50,\"say \\\"x\\\"\":\"[1,2]\"},"
        "{\"id\":2,\"name\":\"\",\"ok\":false,\"doc\":\"plain\",\"price\":\"NaN\","
        "\"say \\\"x\\\"\":\"[not json]\"},"
        "{\"id\":null,\"name\":null,\"ok\":null,\"doc\":null,\"price\":null,"
        "\"say \\\"x\\\"\":\"{\\\"k\\\":\\n 1}\"},"
        "{\"id\":4,\"name\":\"{\",\"ok\":null,\"doc\":{\"multi\":[1,2]},\"price\":null,"
        "\"say \\\"x\\\"\":\"{}\"}";
    for (const char* format : {"Array With Name", "Array Without Name", "One By One", "JSON Lines",
                               "MongoDB Export Format"}) {
        SCOPED_TRACE(format);
        WriteJson(format, source, rows);
        std::string parsed = ParseBack(format);
        // Python prints 12.50 as 12.5.
        std::string expected = StrUtil::ReplaceAll(values, "12.50", "12.5");
        // ParseBack returns an array for the other four layouts too, since it wraps or collects
        // their records itself.
        EXPECT_EQ(parsed, std::string(format) == "Array With Name"
                              ? "{\"users\":[" + expected + "]}\n"
                              : "[" + expected + "]\n");
    }
    // A json column keeps its text as the server printed it; the compact layout keeps a
    // row on one line.
    std::string lines = WriteJson("JSON Lines", source, rows);
    EXPECT_NE(lines.find("\"doc\":{\"a\": [1, \"x\"]}"), std::string::npos);
    // Each \r and each \n becomes one space: the \n before the bracket leaves one, the \r\n before
    // the 2 leaves two. This keeps the document's meaning, because JSON allows raw line breaks
    // between tokens but not inside strings.
    EXPECT_NE(lines.find("\"doc\":{\"multi\": [1,  2]}"), std::string::npos);
}

// One compact line of a single column's value.
std::string JsonValue(const TTableStruct& source, const WriterTest::TCell& value,
                      TTableStruct* dest = nullptr) {
    std::string line = WriteJson("JSON Lines", source, {{value}}, "UTF-8", dest);
    // The name goes in unescaped, so the helper suits column names without quotes or control
    // characters.
    std::string prefix = "{\"" + source.FieldNames[0] + "\":";
    EXPECT_EQ(line.substr(0, prefix.size()), prefix);
    // The 3 stands for the closing brace and \r\n. For {"c":5} with its line end that is 9
    // characters, less 5 for the prefix and 3 for the tail, which leaves the 5.
    return line.substr(prefix.size(), line.size() - prefix.size() - 3);
}

TEST(JsonWriter, ValueRules) {
    auto typed = [](TFieldType type) { return WriterTest::SourceStruct({"c"}, {type}); };
    TTableStruct untyped = WriterTest::SourceStruct({"c"});
    EXPECT_EQ(JsonValue(typed(TFieldType::Integer), "5"), "5");
    // An empty text is no number and becomes null, while the same empty text in a String column
    // below stays "".
    EXPECT_EQ(JsonValue(typed(TFieldType::Integer), ""), "null");
    EXPECT_EQ(JsonValue(typed(TFieldType::Float), "-1.5e+300"), "-1.5e+300");
    EXPECT_EQ(JsonValue(typed(TFieldType::Float), "Infinity"), "\"Infinity\"");
    EXPECT_EQ(JsonValue(typed(TFieldType::String), ""), "\"\"");
    EXPECT_EQ(JsonValue(typed(TFieldType::String), std::nullopt), "null");
    // The column's type decides, not the look of the text: digits in a String column keep their
    // quotes and leading zeros.
    EXPECT_EQ(JsonValue(typed(TFieldType::String), "007"), "\"007\"");
    EXPECT_EQ(JsonValue(typed(TFieldType::Boolean), "True"), "true");
    EXPECT_EQ(JsonValue(typed(TFieldType::Boolean), "maybe"), "\"maybe\"");
    EXPECT_EQ(JsonValue(typed(TFieldType::FMTBcd), "12"), "\"12\"");  // not a bare type
    // Only a JSON column passes its documents through; arrays, ranges and composites of the
    // server look like JSON but are strings.
    EXPECT_EQ(JsonValue(typed(TFieldType::String), "[1,2]"), "\"[1,2]\"");
    EXPECT_EQ(JsonValue(typed(TFieldType::WideMemo), "{}"), "\"{}\"");
    TTableStruct json = typed(TFieldType::WideMemo);
    json.JsonFields = {"c"};
    EXPECT_EQ(JsonValue(json, "{\"a\":\"b\"}"), "{\"a\":\"b\"}");
    EXPECT_EQ(JsonValue(typed(TFieldType::String), "{a}"), "\"{a}\"");
    EXPECT_EQ(JsonValue(untyped, "tab\tff\f\x1F"), "\"tab\\tff\\f\\u001f\"");

    // Without recorded types the destination's numeric columns are bare.
    TTableStruct dest;
    dest.NumericFields = {"c"};
    EXPECT_EQ(JsonValue(untyped, "3.25", &dest), "3.25");
    EXPECT_EQ(JsonValue(untyped, "", &dest), "null");
    // The same struct and value as above but without a destination, so nothing marks the column as
    // numeric and it is quoted.
    EXPECT_EQ(JsonValue(untyped, "3.25"), "\"3.25\"");

    // A column missing from recorded types fails its value.
    TTableStruct other = WriterTest::SourceStruct({"c"}, {});
    // Recording a type for d alone makes the struct count as typed, so c is an error here. With no
    // types at all, as in untyped above, the value would just be written as a string.
    other.FieldTypes["d"] = TFieldType::String;
    EXPECT_THROW(WriteJson("JSON Lines", other, {{"x"}}), EVellmarError);
}

TEST(JsonWriter, RegionalDecimalSeparatorInFloats) {
    TRegionalSettings comma;
    comma.DecimalSeparator = ",";
    // The comma reaches the writer through this guard and not through an argument, so it has to
    // stay in scope for all the checks below.
    TRegionalSettingsGuard guard(comma);
    TTableStruct floats = WriterTest::SourceStruct({"c"}, {TFieldType::Float});
    EXPECT_EQ(JsonValue(floats, "3,5"), "3.5");
    // A point is still accepted while the comma is the separator in force.
    EXPECT_EQ(JsonValue(floats, "3.5"), "3.5");
    // Only the first separator changes; what is then no number stays a text.
    EXPECT_EQ(JsonValue(floats, "1.234,5"), "\"1.234.5\"");
    // The separator is not replaced in an Integer column, so 3,5 is no number there and keeps its
    // comma inside quotes.
    EXPECT_EQ(JsonValue(WriterTest::SourceStruct({"c"}, {TFieldType::Integer}), "3,5"), "\"3,5\"");
}

TEST(JsonWriter, DateFormsFollowTheServerType) {
    // The server's texts (DateStyle ISO) of each date kind, whatever the session's zone.
    using enum TFieldType;
    TTableStruct source =
        WriterTest::SourceStruct({"d", "ts", "tstz", "t", "tz", "s"},
                                 {Date, DateTime, TimeStampOffset, Time, String, String});
    // Timestamps get a T and no zone, and those with an offset are moved to UTC: 17:45:12+02
    // becomes 15:45:12Z, and 17:45:12.123456-05:30 becomes 23:15:12.123456Z with its fraction
    // kept. The columns tz and s are Strings, so their date-like texts stay as they are, as do
    // infinity and the BC date.
    std::string expected =
        "{\"d\":\"2024-02-10\",\"ts\":\"2024-02-10T17:45:12\",\"tstz\":\"2024-02-10T15:45:12Z\","
        "\"t\":\"17:45:12\",\"tz\":\"17:45:12+02\",\"s\":\"2024-02-10 17:45:12\"}\r\n"
        "{\"d\":\"0044-03-15 BC\",\"ts\":\"2024-02-10T17:45:12.5\","
        "\"tstz\":\"2024-02-10T23:15:12.123456Z\",\"t\":\"24:00:00\",\"tz\":null,\"s\":\"\"}\r\n"
        "{\"d\":\"infinity\",\"ts\":\"-infinity\",\"tstz\":\"0001-01-01 00:30:00+01\","
        "\"t\":null,\"tz\":null,\"s\":null}\r\n";
    TCellRows rows = {{"2024-02-10", "2024-02-10 17:45:12", "2024-02-10 17:45:12+02", "17:45:12",
                       "17:45:12+02", "2024-02-10 17:45:12"},
                      {"0044-03-15 BC", "2024-02-10 17:45:12.5", "2024-02-10 17:45:12.123456-05:30",
                       "24:00:00", std::nullopt, ""},
                      // An instant that is BC in UTC keeps its text.
                      {"infinity", "-infinity", "0001-01-01 00:30:00+01", std::nullopt,
                       std::nullopt, std::nullopt}};
    // An empty destination is passed on purpose of the check: the forms come from the source
    // types, with no column format to help.
    TTableStruct none;
    EXPECT_EQ(WriteJson("JSON Lines", source, rows, "UTF-8", &none), expected);

    // A multi-item run reads sample rows only when the types are unknown, and then only
    // numbers come of them: a date-looking text stays a text.
    TJsonWriter typed;
    typed.InitBySourceTableStruct(source);
    // Recorded source types make a sample unnecessary.
    EXPECT_FALSE(typed.NeedReadSourceSample());
    TJsonWriter writer;
    TTableStruct sampled;
    sampled.FieldNames = {"at", "n"};
    writer.SetFileName(OutPath());
    writer.SetEncoding("UTF-8");
    writer.SetJsonFormat("JSON Lines");
    writer.InitByDestTableStruct(&sampled);
    writer.InitBySourceTableStruct(WriterTest::SourceStruct({"at", "n"}));
    // Asked after both Init calls, and the sample has to be read before Feed. WriteJson has no
    // room for that step, so the writer is set up by hand here.
    ASSERT_TRUE(writer.NeedReadSourceSample());
    // Both samples of n are numbers, so its 1.5 is written bare; at keeps its quotes and the space
    // between date and time.
    writer.ReadSourceSample({{"2024-01-02 03:04:05", "1.5"}, {"2023-12-31 23:59:58", "2"}});
    WriterTest::Feed(writer, {{"2024-01-02 03:04:05", "1.5"}});
    EXPECT_EQ(TestSupport::ReadFile(OutPath()), "{\"at\":\"2024-01-02 03:04:05\",\"n\":1.5}\r\n");
}

TEST(JsonWriter, AColumnMapFormatReadsTheValueAndTheTypeGivesTheForm) {
    using enum TFieldType;
    TTableStruct dest;
    // This format is what turns the String column into a date with a T. Without one, the column s
    // in the previous test kept its space.
    dest.DateFormats.SetValue("at", "yyyy-mm-dd hh24:mi:ss");
    dest.DateFormats.SetValue("d", "Not A Date");
    dest.DateFormats.SetValue("day", "yyyy-mm-dd");
    dest.DateFormats.SetValue("z", "Auto Detect");
    // The z values cross midnight and use a half-hour offset: 01:00+05 is 20:00Z on the day
    // before, and 00:30-03:30 is 04:00Z on the same day. Texts that are no dates, such as x and y,
    // pass through unchanged, and an empty text stays apart from null.
    EXPECT_EQ(
        WriteJson("JSON Lines",
                  WriterTest::SourceStruct({"at", "d", "day", "z"},
                                           {String, Date, Date, TimeStampOffset}),
                  {{"2024-03-05 14:07:09", "2024-03-05", "2024-03-05", "2024-01-01 01:00:00+05"},
                   {"", "x", std::nullopt, "2024-03-05 00:30:00-03:30"},
                   {std::nullopt, "y", "2024-03-06", "2024-03-05 14:07:09+00"}},
                  "UTF-8", &dest),
        // A text column's date states no zone; a date column's form is its day.
        "{\"at\":\"2024-03-05T14:07:09\",\"d\":\"2024-03-05\",\"day\":\"2024-03-05\","
        "\"z\":\"2023-12-31T20:00:00Z\"}\r\n"
        "{\"at\":\"\",\"d\":\"x\",\"day\":null,\"z\":\"2024-03-05T04:00:00Z\"}\r\n"
        "{\"at\":null,\"d\":\"y\",\"day\":\"2024-03-06\",\"z\":\"2024-03-05T14:07:09Z\"}\r\n");
}

TEST(JsonWriter, UnicodeFilesParseBack) {
    for (const char* encoding : {"Unicode", "Unicode Big Endian", "UTF-8 + BOM"}) {
        SCOPED_TRACE(encoding);
        // The literal is split before the e because a hex escape takes in all hex digits that
        // follow, so \x9Fe would be read as one escape.
        std::string bytes = WriteJson("Array Without Name", UsersStruct(),
                                      {{"1",
                                        "Stra\xC3\x9F"
                                        "e"},
                                       {"2", "\xE2\x82\xAC"}},
                                      encoding);
        // utf-8-sig removes the byte order mark, which json.loads would refuse. utf-16 takes the
        // byte order from the mark, so one codec reads both Unicode files.
        std::string python = std::string(encoding) == "UTF-8 + BOM" ? "utf-8-sig" : "utf-16";
        EXPECT_EQ(ParseBack("Array Without Name", python),
                  "[{\"id\":1,\"name\":\"Stra\xC3\x9F"
                  "e\"},{\"id\":2,\"name\":\"\xE2\x82\xAC\"}]\n");
    }
    // The end of the last record is the same text in every encoding.
    std::string utf16 = WriteJson("Array Without Name", UsersStruct(), {{"1", "a"}}, "Unicode");
    // Ten bytes are five UTF-16 units, low byte first: tab, brace, \r, \n and bracket. The length
    // is given because the literal holds zero bytes, at which a plain C string would end.
    EXPECT_EQ(utf16.substr(utf16.size() - 10), std::string("\t\0}\0\r\0\n\0]\0", 10));
}

TEST(JsonWriter, ArrayNameDefaults) {
    // Returns the whole file despite its name. SetArrayName is left out so that the writer has to
    // find a name itself.
    auto firstLine = [](const std::string& table, const std::string& file) {
        TJsonWriter writer;
        writer.SetFileName(TestSupport::ScratchDir() + file);
        writer.SetEncoding("UTF-8");
        writer.SetJsonFormat("Array With Name");
        writer.InitBySourceTableStruct(WriterTest::SourceStruct({"a"}, {}, table));
        WriterTest::Feed(writer, {});
        return TestSupport::ReadFile(TestSupport::ScratchDir() + file);
    };
    EXPECT_EQ(firstLine("orders", "x.json"), "{\r\n\t\"orders\":\r\n\t[\r\n\r\n\t]\r\n}");
    // Without a table name the file name is used, less its last extension: my.data.json gives
    // my.data.
    EXPECT_EQ(firstLine("", "my.data.json"), "{\r\n\t\"my.data\":\r\n\t[\r\n\r\n\t]\r\n}");
}

TEST(JsonExportOptions, KeysAndWriter) {
    std::string path = TestSupport::ScratchDir() + "s.uld";
    // The section has no keys, so the load that follows shows the defaults.
    TestSupport::WriteFile(path, "[Unload]\r\n");
    TJsonExportOptions options;
    options.LoadFromFile(TIniFile(path), "Unload");
    EXPECT_EQ(options.JsonFormat, "Array With Name");
    EXPECT_EQ(options.ArrayName, "");
    options.JsonFormat = "JSON Lines";
    options.SetItemName("orders");
    {
        // The inner block destroys the ini object before the file is read back below.
        TIniFile file(path);
        options.SaveToFile(file, "Unload");
    }
    EXPECT_EQ(TestSupport::ReadFile(path),
              "[Unload]\r\nJsonFormat=JSON Lines\r\nArrayName=orders\r\n");
    TJsonExportOptions loaded;
    loaded.LoadFromFile(TIniFile(path), "Unload");
    EXPECT_EQ(loaded.ArrayName, "orders");
    EXPECT_TRUE(loaded.Equals(options));
    loaded.ArrayName = "other";  // not compared
    EXPECT_TRUE(loaded.Equals(options));
    loaded.JsonFormat = "One By One";
    EXPECT_FALSE(loaded.Equals(options));
    // Assign copies ArrayName as well, although Equals ignores it; the next check would otherwise
    // still see "other".
    loaded.Assign(options);
    EXPECT_EQ(loaded.ArrayName, "orders");
    EXPECT_EQ(loaded.Extension(), "json");

    loaded.TableStruct().FieldNames = {"a"};
    // CreateWriter comes first, as ConfigWriter takes no argument and sets up the writer that
    // loaded has just made.
    TJsonWriter* writer = loaded.CreateWriter();
    loaded.ConfigWriter();
    EXPECT_EQ(writer->GetJsonFormat(), "JSON Lines");
    EXPECT_EQ(writer->GetArrayName(), "orders");
    // Compares addresses: the writer points at the struct inside loaded, so loaded must live as
    // long as the writer uses it.
    EXPECT_EQ(writer->GetDestTableStruct(), &loaded.TableStruct());
    // Registration comes before the lookup by class name below.
    RegisterJsonExportOptions();
    EXPECT_NE(TRttiUtil::CreateAs<TJsonExportOptions>("UJsonExportOptions.TJsonExportOptions"),
              nullptr);
}

}  // namespace

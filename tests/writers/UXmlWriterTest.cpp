/*
 * Exports small tables through TXmlWriter and compares the result with exact bytes and with what
 * independent XML parsers read. A test builds a source structure, has WriteXml configure a writer,
 * feed it the rows and lint the file, then searches the returned bytes or reads the file again
 * through ParseBack. These steps share one scratch file, out.xml, so a read-back sees only the
 * latest export and must follow it directly. The last test covers the export options instead:
 * names derived from an item, the round trip through an ini file and the set-up of a writer.
 */
#include <gtest/gtest.h>

#include "platform/UIniFile.h"
#include "platform/URttiUtil.h"
#include "writers/UWriterTestSupport.h"
#include "writers/UXmlExportOptions.h"

namespace {

using WriterTest::TCellRows;

// The defaults describe a plain child-element export, so a test names only what it changes, as in
// {.nodeType = "Attribute"}. Designated initializers must follow the order of declaration, which
// makes the order of these fields matter.
struct XmlSetup {
    std::string nodeType = "Child Element";
    std::string encoding = "UTF-8";
    std::string root = "DataSet";
    std::string record = "users";
};

// Writes the rows and answers the file's bytes; the file must pass xmllint.
std::string WriteXml(const XmlSetup& setup, const TTableStruct& source, const TCellRows& rows) {
    // The name is fixed, so each call replaces the file of the call before.
    std::string file = TestSupport::ScratchDir() + "out.xml";
    TXmlWriter writer;
    writer.SetFileName(file);
    writer.SetEncoding(setup.encoding);
    writer.SetFieldNodeType(setup.nodeType);
    writer.SetRootName(setup.root);
    writer.SetRecordName(setup.record);
    writer.InitBySourceTableStruct(source);
    WriterTest::Feed(writer, rows);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
    // returns a value. After a lint failure the bytes are therefore still returned and compared.
    EXPECT_EQ(WriterTest::XmlLint(file), "");
    return TestSupport::ReadFile(file);
}

// The records as Python's XML parser reads them: one line per record, each column as
// name=value (child text or attribute), values in JSON notation.
std::string ParseBack(const std::string& path) {
    // An element without text has None as its text, and "or ''" turns that into an empty string,
    // so an empty cell prints as "" in both forms. JSON notation makes tabs and line breaks
    // visible and keeps a record on one line; ensure_ascii=False leaves non-ASCII letters as
    // UTF-8.
    const char* script = R"(
import json, sys, xml.etree.ElementTree as E
root = E.parse(sys.argv[1]).getroot()
print(root.tag)
for rec in root:
    pairs = list(rec.attrib.items()) + [(c.tag, c.text or '') for c in rec]
    print(rec.tag, ' '.join(k + '=' + json.dumps(v, ensure_ascii=False) for k, v in pairs))
)";
    return WriterTest::Python(script, {path});
}

TEST(XmlWriter, ChildElementsAndAttributesByteForByte) {
    TTableStruct source = WriterTest::SourceStruct({"id", "name"});
    EXPECT_EQ(WriteXml({}, source, {{"1", "A&B"}}),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DataSet>\r\n  <users>\r\n"
              "    <id>1</id>\r\n    <name>A&amp;B</name>\r\n  </users>\r\n</DataSet>");
    EXPECT_EQ(WriteXml({.nodeType = "Attribute"}, source, {{"1", "A&B"}}),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DataSet>\r\n"
              "  <users id=\"1\" name=\"A&amp;B\" />\r\n</DataSet>");
    // Without rows the root still gets its opening and closing tags on separate lines. As in the
    // cases above, no line break follows the last tag.
    EXPECT_EQ(WriteXml({}, source, {}),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DataSet>\r\n</DataSet>");
}

TEST(XmlWriter, EscapingInTextAndAttributesReadsBack) {
    TTableStruct source = WriterTest::SourceStruct({"a", "b"});
    TCellRows rows = {{"<b>x</b>", "&lt; 'q' \"d\""}, {"", "tab\there"}};
    std::string child = WriteXml({}, source, rows);
    EXPECT_NE(child.find("<a>&lt;b&gt;x&lt;/b&gt;</a>"), std::string::npos);
    // The cell already holds the characters "&lt;", and its ampersand is escaped once more. The
    // parser undoes one level, so the read-back below gives "&lt;" again and not "<".
    EXPECT_NE(child.find("<b>&amp;lt; &apos;q&apos; &quot;d&quot;</b>"), std::string::npos);
    std::string path = TestSupport::ScratchDir() + "out.xml";
    EXPECT_EQ(ParseBack(path),
              "DataSet\nusers a=\"<b>x</b>\" b=\"&lt; 'q' \\\"d\\\"\"\n"
              "users a=\"\" b=\"tab\\there\"\n");
    // In attributes tab, CR and LF are character references, or parsers would read blanks.
    std::string attributes = WriteXml({.nodeType = "Attribute"}, source, rows);
    EXPECT_NE(attributes.find("b=\"tab&#9;here\""), std::string::npos);
    // XML parsers turn a literal tab, CR or LF in an attribute into a blank but keep one given as
    // a reference, so this read-back fails if any of them is written raw.
    WriteXml({.nodeType = "Attribute"}, source, {{"a\r\nb", "c\nd"}});
    EXPECT_EQ(ParseBack(path), "DataSet\nusers a=\"a\\r\\nb\" b=\"c\\nd\"\n");
    // Exports the first rows again, since out.xml now holds the line-break rows.
    WriteXml({.nodeType = "Attribute"}, source, rows);
    EXPECT_EQ(ParseBack(path),
              "DataSet\nusers a=\"<b>x</b>\" b=\"&lt; 'q' \\\"d\\\"\"\n"
              "users a=\"\" b=\"tab\\there\"\n");
}

TEST(XmlWriter, LargeObjectsInCData) {
    // Only memo has a large-object type, so id stays plain text in the same record.
    TTableStruct source =
        WriterTest::SourceStruct({"id", "memo"}, {TFieldType::Integer, TFieldType::WideMemo});
    std::string bytes = WriteXml({}, source, {{"1", "x"}, {"2", ""}, {"3", "a]]>b<&"}});
    EXPECT_NE(bytes.find("<memo>\r\n<![CDATA[\r\nx\r\n]]>\r\n    </memo>"), std::string::npos);
    // An empty large object gets no CDATA section and no line breaks, so it reads back as "" and
    // not as white space.
    EXPECT_NE(bytes.find("<memo></memo>"), std::string::npos);
    // "]]>" cannot stand inside one section: it ends after "]]" and the next holds ">".
    EXPECT_NE(bytes.find("<![CDATA[\r\na]]]]><![CDATA[>b<&\r\n]]>"), std::string::npos);
    // The layout around a section is part of the element's text. For "x" the parser sees a line
    // break after the tag, one inside the section, x, again one inside and one after it, then the
    // four blanks before the closing tag. Each CR LF pair is read as a single LF.
    EXPECT_EQ(ParseBack(TestSupport::ScratchDir() + "out.xml"),
              "DataSet\nusers id=\"1\" memo=\"\\n\\nx\\n\\n    \"\n"
              "users id=\"2\" memo=\"\"\nusers id=\"3\" memo=\"\\n\\na]]>b<&\\n\\n    \"\n");

    // Attributes escape a large-object value like any other.
    EXPECT_NE(WriteXml({.nodeType = "Attribute"}, source, {{"1", "x<"}}).find("memo=\"x&lt;\""),
              std::string::npos);
}

TEST(XmlWriter, ForbiddenCharactersAreReplaced) {
    TTableStruct source =
        WriterTest::SourceStruct({"t", "m"}, {TFieldType::String, TFieldType::Memo});
    // Two control characters and U+FFFF, which is well-formed UTF-8 but no legal XML 1.0
    // character, followed by a CR LF pair that must survive.
    std::string value = std::string("a\x01z\x1F") + "\xEF\xBF\xBF" + "\r\nok";
    std::string bytes = WriteXml({}, source, {{value, value}});
    // Each forbidden character becomes one U+FFFD, whatever its length in bytes: \x01, \x1F and
    // the three bytes of U+FFFF give three replacements.
    std::string fixed = "a\xEF\xBF\xBDz\xEF\xBF\xBD\xEF\xBF\xBD";
    // A CR is a reference, outside a CDATA section too: a parser would read it as LF.
    EXPECT_NE(bytes.find("<t>" + fixed + "&#13;\nok</t>"), std::string::npos);
    // References are not recognised inside CDATA, so the section closes before &#13; and a new one
    // opens for the rest.
    EXPECT_NE(bytes.find("<![CDATA[\r\n" + fixed + "]]>&#13;<![CDATA[\nok\r\n]]>"),
              std::string::npos);
    // minidom can hold text and CDATA sections as separate child nodes, so their data is joined
    // first. strip() then removes the line breaks and blanks that frame the memo, leaving both
    // columns with the same value.
    EXPECT_EQ(WriterTest::Python("import sys, xml.dom.minidom as m\n"
                                 "d = m.parse(sys.argv[1])\n"
                                 "for n in ('t', 'm'):\n"
                                 "    e = d.getElementsByTagName(n)[0]\n"
                                 "    print(repr(''.join(c.data for c in e.childNodes).strip()))",
                                 {TestSupport::ScratchDir() + "out.xml"}),
              "'" + fixed + "\\r\\nok'\n'" + fixed + "\\r\\nok'\n");
    // The bytes are not compared here; the check is the xmllint run inside WriteXml.
    WriteXml({.nodeType = "Attribute"}, source, {{value, value}});
}

TEST(XmlWriter, EncodingsAreDeclaredAndReadBack) {
    struct Case {
        std::string encoding;
        std::string declared;
        std::string start;
    };
    // The UTF-16 starts pass a length of 4 because they contain a zero byte, at which a plain
    // literal would end: FF FE 3C 00 is the byte order mark and "<" in little endian.
    const Case cases[] = {
        {"UTF-8", "UTF-8", "<?xml"},
        {"UTF-8 + BOM", "UTF-8", "\xEF\xBB\xBF<?xml"},
        {"Unicode", "UTF-16", std::string("\xFF\xFE<\0", 4)},
        {"Unicode Big Endian", "UTF-16", std::string("\xFE\xFF\0<", 4)},
        // Bytes of the Windows code page are declared as such, so "€" reads back as "€".
        {"ANSI", "windows-1252", "<?xml"},
        // A writer given no encoding writes UTF-8.
        {"", "UTF-8", "<?xml"},
    };
    TTableStruct source = WriterTest::SourceStruct({"city"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        // The literal is split before the "e" because a hex escape takes in all hex digits that
        // follow, and \x9Fe would be read as one escape.
        std::string bytes = WriteXml({.encoding = c.encoding}, source,
                                     {{"Stra\xC3\x9F"
                                       "e \xE2\x82\xAC"}});
        EXPECT_EQ(bytes.substr(0, c.start.size()), c.start);
        std::string path = TestSupport::ScratchDir() + "out.xml";
        // Searches the raw bytes, so the declared name is checked apart from any parser. The
        // optional zero bytes let one pattern match UTF-8 and both UTF-16 orders, and they are
        // removed from the captured name before it is printed.
        EXPECT_EQ(WriterTest::Python("import sys,re\nprint(re.search(rb'e\\0?n\\0?c\\0?o\\0?d"
                                     "\\0?i\\0?n\\0?g\\0?=\\0?\"\\0?((?:[^\"\\0]\\0?)+)', "
                                     "open(sys.argv[1],'rb').read()).group(1)"
                                     ".replace(b'\\0',b'').decode())",
                                     {path}),
                  c.declared + "\n");
        EXPECT_EQ(ParseBack(path),
                  "DataSet\nusers city=\"Stra\xC3\x9F"
                  "e \xE2\x82\xAC\"\n");
    }
}

TEST(XmlWriter, InvalidNamesBecomeValidTheSameInEveryRow) {
    EXPECT_EQ(XmlName("name"), "name");
    EXPECT_EQ(XmlName("first name"), "first_name");
    EXPECT_EQ(XmlName("1st"), "_1st");
    // A hyphen is legal inside a name but not at its start, so it is kept behind an underscore,
    // like the digit of "1st".
    EXPECT_EQ(XmlName("-x"), "_-x");
    // Every invalid character gives its own underscore: the blank and the quote after "say" make
    // two.
    EXPECT_EQ(XmlName("say \"hi\""), "say__hi_");
    EXPECT_EQ(XmlName("a:b"), "a_b");
    EXPECT_EQ(XmlName("\xC3\xA9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9");  // "été" is a valid name
    EXPECT_EQ(XmlName(""), "_");

    TTableStruct source = WriterTest::SourceStruct({"first name", "1st", "first_name", "o'k"});
    XmlSetup child{.root = "My Data", .record = "2024 rows"};
    // Two rows show that the numbering does not go on counting: the third column is first_name_2
    // in both.
    std::string bytes = WriteXml(child, source, {{"a", "b", "c", "d"}, {"e", "f", "g", "h"}});
    EXPECT_NE(bytes.find("<My_Data>"), std::string::npos);
    // Two columns whose names clean to the same one stay apart: the second is numbered, in
    // child elements as in attributes.
    EXPECT_EQ(ParseBack(TestSupport::ScratchDir() + "out.xml"),
              "My_Data\n_2024_rows first_name=\"a\" _1st=\"b\" first_name_2=\"c\" o_k=\"d\"\n"
              "_2024_rows first_name=\"e\" _1st=\"f\" first_name_2=\"g\" o_k=\"h\"\n");
    child.nodeType = "Attribute";
    WriteXml(child, source, {{"a", "b", "c", "d"}});
    EXPECT_EQ(ParseBack(TestSupport::ScratchDir() + "out.xml"),
              "My_Data\n_2024_rows first_name=\"a\" _1st=\"b\" first_name_2=\"c\" o_k=\"d\"\n");
}

TEST(XmlWriter, DefaultNamesAndMissingTypes) {
    std::string file = TestSupport::ScratchDir() + "out.xml";
    TXmlWriter writer;
    writer.SetFileName(file);
    writer.SetEncoding("UTF-8");
    // No root or record name is set, so the root falls back to DataSet and the record takes the
    // table name, orders.
    writer.InitBySourceTableStruct(WriterTest::SourceStruct({"id"}, {}, "orders"));
    WriterTest::Feed(writer, {{"1"}});
    EXPECT_EQ(TestSupport::ReadFile(file),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DataSet>\r\n  <orders>\r\n"
              "    <id>1</id>\r\n  </orders>\r\n</DataSet>");
    EXPECT_EQ(writer.GetRecordName(), "");  // derived again by the next run
    writer.InitBySourceTableStruct(WriterTest::SourceStruct({"id"}));
    WriterTest::Feed(writer, {});
    EXPECT_EQ(writer.GetFieldNodeType(), "Child Element");

    // With recorded types, a source column without one fails its value in child form only.
    TTableStruct typed = WriterTest::SourceStruct({"id", "x"}, {TFieldType::Integer});
    typed.FieldTypes.erase("x");
    // The map now holds two types for two columns, but none under the name x.
    typed.FieldTypes["other"] = TFieldType::String;
    TXmlWriter typedWriter;
    typedWriter.SetFileName(file);
    typedWriter.SetEncoding("UTF-8");
    typedWriter.InitBySourceTableStruct(typed);
    typedWriter.BeforeWork();
    typedWriter.NewRecord();
    typedWriter.SetValue(0, "1");
    // EXPECT_THROW checks only the type, so the inner handler compares the message and throws the
    // exception on.
    EXPECT_THROW(
        {
            try {
                typedWriter.SetValue(1, "v");
            } catch (const EVellmarError& e) {
                EXPECT_STREQ(e.what(), "Item not found");
                throw;
            }
        },
        EVellmarError);
    EXPECT_THROW(typedWriter.SetValue(2, "v"), EVellmarError);
    typedWriter.AfterWork();
    // Attributes make no lookup.
    typedWriter.SetFieldNodeType("Attribute");
    // The same writer starts a new run after the failed one without another
    // InitBySourceTableStruct.
    WriterTest::Feed(typedWriter, {{"1", "v"}});
    EXPECT_EQ(WriterTest::XmlLint(file), "");
}

TEST(XmlExportOptions, ItemNamesKeysAndWriter) {
    struct Case {
        const char* item;
        const char* root;
        const char* record;
    };
    // A name ending in s serves as the root and is shortened for the record. Any other name is the
    // record, and the root gets the plural: y becomes ies, and the ending follows the capitals, as
    // in CITY and CITIES.
    const Case cases[] = {
        {"Cities", "Cities", "city"},           {"Users", "Users", "User"},
        {"Status", "Status", "Statu"},          {"Company", "Companies", "Company"},
        {"ORDER", "ORDERS", "ORDER"},           {"CITY", "CITIES", "CITY"},
        {"Category", "Categories", "Category"}, {"order_2", "order_2s", "order_2"},
    };
    TXmlExportOptions options;
    for (const Case& c : cases) {
        options.SetItemName(c.item);
        EXPECT_EQ(options.RootName, c.root) << c.item;
        EXPECT_EQ(options.RecordName, c.record) << c.item;
    }

    std::string path = TestSupport::ScratchDir() + "s.uld";
    options.SetItemName("Category");
    options.FieldNodeType = "Attribute";
    {
        // The block ends the TIniFile's life before the file is read.
        TIniFile file(path);
        options.SaveToFile(file, "Unload");
    }
    EXPECT_EQ(TestSupport::ReadFile(path),
              "[Unload]\r\nRootName=Categories\r\nRecordName=Category\r\n"
              "FieldNodeType=Attribute\r\n");
    TXmlExportOptions loaded;
    loaded.LoadFromFile(TIniFile(path), "Unload");
    EXPECT_TRUE(loaded.Equals(options));
    loaded.RecordName = "x";
    EXPECT_FALSE(loaded.Equals(options));
    loaded.Assign(options);
    EXPECT_TRUE(loaded.Equals(options));
    EXPECT_EQ(loaded.Extension(), "xml");

    loaded.TableStruct().FieldNames = {"a", "b"};
    // ConfigWriter takes no argument and sets up the writer that CreateWriter returned, so the
    // order of the two calls matters. The field names come from the options' own table structure,
    // filled just before.
    TXmlWriter* writer = loaded.CreateWriter();
    loaded.ConfigWriter();
    EXPECT_EQ(writer->GetRootName(), "Categories");
    EXPECT_EQ(writer->GetFieldNodeType(), "Attribute");
    EXPECT_EQ(writer->GetFieldNames(), (std::vector<std::string>{"a", "b"}));

    // Registering twice must be harmless; the class is then created by its registered name.
    RegisterXmlExportOptions();
    RegisterXmlExportOptions();
    EXPECT_NE(TRttiUtil::CreateAs<TXmlExportOptions>("UXmlExportOptions.TXmlExportOptions"),
              nullptr);
}

}  // namespace

/*
 * Checks the HTML writer from two sides: the exact bytes it leaves on disk, and what Python's HTML
 * parser makes of them. WriteHtml runs one export into the scratch file and returns its bytes;
 * ParseBack then reads that same file, so a parse check has to follow the write it is about. The
 * byte checks pin the fixed page text and the line ends, while the parse checks show that cell
 * texts and the character set survive the trip. The last test covers the options class that
 * creates and configures the writer.
 */
#include <gtest/gtest.h>

#include "platform/UFileUtil.h"
#include "platform/UIniFile.h"
#include "platform/URttiUtil.h"
#include "writers/UHtmlExportOptions.h"
#include "writers/UWriterTestSupport.h"

namespace {

std::string OutPath() {
    return TestSupport::ScratchDir() + "out.html";
}

std::string WriteHtml(const std::vector<std::string>& names, const WriterTest::TCellRows& rows,
                      const std::string& encoding = "UTF-8") {
    THtmlWriter writer;
    writer.SetFileName(OutPath());
    writer.SetEncoding(encoding);
    writer.InitBySourceTableStruct(WriterTest::SourceStruct(names));
    WriterTest::Feed(writer, rows);
    // The writer is still alive here, so Feed must have closed the document and put its last bytes
    // on disk before it returns.
    return TestSupport::ReadFile(OutPath());
}

// The page as a browser's parser sees it: the declared character set, the start tags met,
// and the table's rows as lists of cell texts.
std::string ParseBack(const std::string& encoding = "utf-8") {
    // Header names are written as td cells too, so they form the first list in rows. A null value
    // cannot be told from an empty one here, since cell starts as '' at the start tag.
    const char* script = R"(
import json, sys
from html.parser import HTMLParser
class P(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tags, self.rows, self.cell, self.charset = [], [], None, None
    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        if tag == 'meta': self.charset = dict(attrs).get('charset')
        if tag == 'tr': self.rows.append([])
        if tag == 'td': self.cell = ''
    def handle_endtag(self, tag):
        if tag == 'td': self.rows[-1].append(self.cell); self.cell = None
    def handle_data(self, data):
        if self.cell is not None: self.cell += data
p = P()
p.feed(open(sys.argv[1], encoding=sys.argv[2], newline='').read())
print(p.charset, ' '.join(p.tags))
print(json.dumps(p.rows, ensure_ascii=False))
)";
    return WriterTest::Python(script, {OutPath(), encoding});
}

// Fits UTF-8 output alone, because the meta line names the character set. It stops where the
// header row begins; a test appends the rows and the closing tags.
const char* const kHead =
    "<html>\r\n"
    "<meta charset=\"UTF-8\">\r\n"
    "<style type=\"text/css\">\r\n"
    "body { padding:0px; margin: 0px auto; text-align: center; background-color: #DEE3E7;}\r\n"
    "body,td { font-size: 12px; line-height:22px; color: #000000;}\r\n"
    "table { width: 90%; border-collapse: collapse; }\r\n"
    "td { border: 1px outset #D1D7DC;}\r\n"
    "</style>\r\n"
    "<body>\r\n"
    "<br />\r\n"
    "<table>\r\n";

TEST(HtmlWriter, DocumentByteForByte) {
    EXPECT_EQ(
        WriteHtml({"id", "name"}, {}),
        std::string(kHead) +
            "<tr>\r\n<td>id</td>\r\n<td>name</td>\r\n</tr>\r\n</table>\r\n</body>\r\n</html>");
    // An empty value still gets its td pair, so the columns after it would not shift.
    EXPECT_EQ(WriteHtml({"id", "name"}, {{"1", ""}}),
              std::string(kHead) +
                  "<tr>\r\n<td>id</td>\r\n<td>name</td>\r\n</tr>\r\n"
                  "<tr>\r\n<td>1</td>\r\n<td></td>\r\n</tr>\r\n</table>\r\n</body>\r\n</html>");
}

TEST(HtmlWriter, MarkupInDataStaysText) {
    // Field names go through the same escaping as values, so one of them carries markup as well.
    std::vector<std::string> names = {"<i>name</i>", "note"};
    WriterTest::TCellRows rows = {
        {"<b>x</b>", "<script>alert('x')</script>"},
        {"a & b \"q\"",
         "Stra\xC3\x9F"
         "e \xE2\x82\xAC"},
        {std::nullopt, "</td></tr></table><img src=x onerror=alert(1)>"},
    };
    std::string bytes = WriteHtml(names, rows);
    EXPECT_NE(bytes.find("<td>&lt;b&gt;x&lt;/b&gt;</td>"), std::string::npos);
    // The header and three rows give four "tr td td" groups. An unescaped script or img would add
    // its own tag to this list.
    EXPECT_EQ(ParseBack(),
              "UTF-8 html meta style body br table tr td td tr td td tr td td tr td td\n"
              "[[\"<i>name</i>\", \"note\"], [\"<b>x</b>\", \"<script>alert('x')</script>\"], "
              "[\"a & b \\\"q\\\"\", \"Stra\xC3\x9F"
              "e \xE2\x82\xAC\"], "
              "[\"\", \"</td></tr></table><img src=x onerror=alert(1)>\"]]\n");
}

TEST(HtmlWriter, EncodingsDeclareTheirCharacterSet) {
    struct Case {
        const char* encoding;
        const char* python;
        const char* charset;
        std::string start;
    };
    // The third start needs its explicit length of 6, two mark bytes plus "<" and "h" at two bytes
    // each; without it the string would end at the first zero byte.
    const Case cases[] = {
        {"UTF-8 + BOM", "utf-8-sig", "UTF-8", "\xEF\xBB\xBF<html>"},
        {"ANSI", "cp1252", "windows-1252", "<html>"},
        {"Unicode", "utf-16", "UTF-16", std::string("\xFF\xFE<\0h\0", 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        // The euro sign takes three bytes in UTF-8, one in windows-1252 and two in UTF-16, so it
        // reads back correctly only if the bytes match the encoding.
        std::string bytes = WriteHtml({"c"}, {{"\xE2\x82\xAC 5"}}, c.encoding);
        EXPECT_EQ(bytes.substr(0, c.start.size()), c.start);
        EXPECT_EQ(ParseBack(c.python), std::string(c.charset) +
                                           " html meta style body br table tr td tr td\n"
                                           "[[\"c\"], [\"\xE2\x82\xAC 5\"]]\n");
    }
}

TEST(HtmlExportOptions, NoSettingsOneWriter) {
    std::string path = TestSupport::ScratchDir() + "s.uld";
    THtmlExportOptions options;
    {
        // The block ends the TIniFile's life before the path is examined. A file that was not
        // created passes, and so does one without a key.
        TIniFile file(path);
        options.SaveToFile(file, "Unload");
    }
    EXPECT_FALSE(FileUtil::FileExists(path) &&
                 TestSupport::ReadFile(path).find('=') != std::string::npos);
    THtmlExportOptions other;
    EXPECT_TRUE(other.Equals(options));
    EXPECT_EQ(options.Extension(), "html");
    options.TableStruct().FieldNames = {"a", "b"};
    // ConfigWriter takes no argument and works on the writer CreateWriter has just made, so the
    // calls keep this order, with the field names filled in beforehand.
    THtmlWriter* writer = options.CreateWriter();
    options.ConfigWriter();
    EXPECT_EQ(writer->GetFieldNames(), (std::vector<std::string>{"a", "b"}));
    RegisterHtmlExportOptions();
    EXPECT_NE(TRttiUtil::CreateAs<THtmlExportOptions>("UHtmlExportOptions.THtmlExportOptions"),
              nullptr);
}

}  // namespace

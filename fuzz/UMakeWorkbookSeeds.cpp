// Writes small workbooks with our own writer into the folder given, as seeds of the XLS and
// XLSX fuzz targets: a few cell types, several sheets, non-ASCII text, a text long enough to
// be split across XLS records.
#include <cstdio>
#include <string>

#include "workbook/UWorkbook.h"

namespace {

void Write(const std::string& folder, const std::string& name, TWorkbookFormat format,
           void (*fill)(TWorkbook&)) {
    TWorkbook book(format);
    book.SetFileName(folder + "/" + name + (format == TWorkbookFormat::Xls ? ".xls" : ".xlsx"));
    fill(book);
    book.Write();
}

void Small(TWorkbook& book) {
    TWorksheet& sheet = book.InsertSheet(0, "Sheet1");
    sheet.SetText(0, 0, "name");
    sheet.SetText(1, 0, "amount");
    sheet.SetText(0, 1, "Zo\xC3\xAB \xE2\x82\xAC");
    sheet.SetNumber(1, 1, 2.5);
    sheet.SetNumber(1, 2, -1e20);
    sheet.SetText(3, 4, "");
}

void Sheets(TWorkbook& book) {
    book.InsertSheet(0, "A").SetNumber(0, 0, 1);
    book.InsertSheet(1, "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1").SetText(2, 3, "x");
    book.InsertSheet(2, "Empty");
}

void LongText(TWorkbook& book) {
    TWorksheet& sheet = book.InsertSheet(0, "Long");
    sheet.SetText(0, 0, std::string(9000, 'a') + "\xC3\xA9");
    sheet.SetText(0, 1, "short");
    sheet.SetText(1, 1, "short");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    for (TWorkbookFormat format : {TWorkbookFormat::Xls, TWorkbookFormat::Xlsx}) {
        Write(argv[1], "small", format, Small);
        Write(argv[1], "sheets", format, Sheets);
        Write(argv[1], "long", format, LongText);
    }
    return 0;
}

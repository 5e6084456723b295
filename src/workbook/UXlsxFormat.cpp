// XLSX workbooks: SpreadsheetML parts in a zip package.
#include <expat.h>
#include <fmt/compile.h>
#include <fmt/format.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <exception>
#include <functional>
#include <optional>
#include <unordered_map>

#include "platform/UByteSet.h"
#include "platform/UCodePage.h"
#include "platform/UFileUtil.h"
#include "platform/UParallelDeflate.h"
#include "platform/UStrUtil.h"
#include "workbook/UWorkbookParts.h"

namespace {
constexpr char kMainNs[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr char kRelNs[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kWorksheetOpen =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
constexpr std::string_view kSheetDataOpen = "<sheetData>";
constexpr std::string_view kSheetDataClose = "</sheetData>";
constexpr std::string_view kWorksheetClose = "</worksheet>";
// The first row frozen: the rows below it scroll.
constexpr std::string_view kFrozenTopRow =
    "<sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" "
    "activePane=\"bottomLeft\" state=\"frozen\"/><selection pane=\"bottomLeft\" "
    "activeCell=\"A2\" sqref=\"A2\"/></sheetView></sheetViews>";
constexpr std::string_view kAutoFilterOpen = "<autoFilter ref=\"";
constexpr std::string_view kAutoFilterClose = "\"/>";

// The style table of a workbook without styled cells.
constexpr std::string_view kPlainStyles =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><fonts "
    "count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts><fills "
    "count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
    "patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border><left/><right/><top/>"
    "<bottom/><diagonal/></border></borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" "
    "fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs><cellXfs count=\"1\"><xf "
    "numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs><cellStyles "
    "count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";
// The style table of TCellStyle: cell format i is the style of value i, so a cell's "s" is
// its style's number.
constexpr std::string_view kReportStyles =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><numFmts "
    "count=\"5\"><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/><numFmt numFmtId=\"165\" "
    "formatCode=\"yyyy-mm-dd hh:mm:ss\"/><numFmt numFmtId=\"166\" formatCode=\"yyyy-mm-dd "
    "hh:mm:ss.000\"/><numFmt numFmtId=\"167\" formatCode=\"hh:mm:ss\"/><numFmt "
    "numFmtId=\"168\" formatCode=\"hh:mm:ss.000\"/></numFmts><fonts count=\"2\"><font><sz "
    "val=\"11\"/><name val=\"Calibri\"/></font><font><b/><sz val=\"11\"/><name "
    "val=\"Calibri\"/></font></fonts><fills count=\"2\"><fill><patternFill "
    "patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
    "</cellStyleXfs><cellXfs count=\"7\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
    "borderId=\"0\" xfId=\"0\"/><xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" "
    "xfId=\"0\" applyNumberFormat=\"1\"/><xf numFmtId=\"165\" fontId=\"0\" fillId=\"0\" "
    "borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/><xf numFmtId=\"166\" fontId=\"0\" "
    "fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/><xf numFmtId=\"167\" "
    "fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/><xf "
    "numFmtId=\"168\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
    "applyNumberFormat=\"1\"/><xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" "
    "xfId=\"0\" applyFont=\"1\"/></cellXfs><cellStyles count=\"1\"><cellStyle "
    "name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>";
constexpr int kLastStyle = static_cast<int>(TCellStyle::Header);

// ---- writing cells ----

void AppendColumnName(std::string& out, int column) {
    char letters[4];
    int n = 0;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters[n++] = static_cast<char>('A' + (c - 1) % 26);
    while (n > 0) out += letters[--n];
}

// What AppendEscaped looks at: the XML specials, controls, the first byte of U+FFFE and
// U+FFFF, and "_", which may start an _xHHHH_ form. A double quote ends an attribute value.
const TByteSet kEscapeCandidates([] {
    std::array<bool, 256> members{};
    for (int c = 0; c < 0x20; ++c) members[c] = true;
    for (char c : {'<', '>', '&', '_', '"'}) members[static_cast<unsigned char>(c)] = true;
    members[0xEF] = true;
    return members;
}());

// Writes the _xHHHH_ form of a UTF-16 code unit.
char* WriteCodeForm(char* p, unsigned code) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    *p++ = '_';
    *p++ = 'x';
    for (int shift = 12; shift >= 0; shift -= 4) *p++ = kHex[(code >> shift) & 0xF];
    *p++ = '_';
    return p;
}

char* WriteBytes(char* p, std::string_view bytes) {
    std::memcpy(p, bytes.data(), bytes.size());
    return p + bytes.size();
}

// The most bytes WriteEscaped makes of a text: a byte becomes at most "_x001F_".
constexpr size_t kEscapedBytesPerByte = 7;

// Text content (an attribute value when `attribute`) with the XML escapes, in one pass over
// the runs that need none; characters XML cannot carry (control characters, U+FFFE, U+FFFF)
// and a literal "_xHHHH_" use the _xHHHH_ form spreadsheet readers decode. `p` has room for
// kEscapedBytesPerByte bytes per byte of the text.
char* WriteEscaped(char* p, std::string_view text, bool attribute) {
    size_t start = 0;
    auto flush = [&](size_t i) { p = WriteBytes(p, text.substr(start, i - start)); };
    for (size_t i = kEscapeCandidates.FindFirst(text); i < text.size();
         i = kEscapeCandidates.FindFirst(text, i + 1)) {
        auto c = static_cast<unsigned char>(text[i]);
        std::string_view replacement;
        if (c == '<') {
            replacement = "&lt;";
        } else if (c == '>') {
            replacement = "&gt;";
        } else if (c == '&') {
            replacement = "&amp;";
        } else if (c == '"') {
            if (!attribute) continue;
            replacement = "&quot;";
        } else if (c == '\r') {
            replacement = "&#13;";
        } else if ((c == '\n' || c == '\t') && !attribute) {
            continue;
        } else if (c < 0x20) {
            flush(i);
            p = WriteCodeForm(p, c);
            start = i + 1;
            continue;
        } else if (c == 0xEF) {
            if (i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
                (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
                flush(i);
                p = WriteCodeForm(p, 0xFFFE + (text[i + 2] & 1));
                i += 2;
                start = i + 1;
            }
            continue;
        } else {  // '_': escaped only where it would start an _xHHHH_ form
            bool form = i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_' &&
                        std::all_of(text.begin() + i + 2, text.begin() + i + 6, [](char h) {
                            return std::isxdigit(static_cast<unsigned char>(h));
                        });
            if (!form) continue;
            replacement = "_x005F_";
        }
        flush(i);
        p = WriteBytes(p, replacement);
        start = i + 1;
    }
    flush(text.size());
    return p;
}

void AppendEscaped(std::string& out, std::string_view text, bool attribute = false) {
    size_t used = out.size();
    out.resize(used + text.size() * kEscapedBytesPerByte);
    out.resize(WriteEscaped(out.data() + used, text, attribute) - out.data());
}

// The most bytes of a double's shortest spelling ("-2.2250738585072014e-308").
constexpr size_t kNumberBytes = 32;

// A finite double in its shortest spelling that reads back as it. A whole number below 1e15
// is spelled as its integer (the same digits the general form gives it, without the
// formatter's set-up): most numbers of a sheet are counts and keys.
char* WriteNumber(char* p, double value) {
    if (value > -1e15 && value < 1e15 &&
        value == static_cast<double>(static_cast<int64_t>(value)) &&
        !(value == 0 && std::signbit(value)))
        return std::to_chars(p, p + kNumberBytes, static_cast<int64_t>(value)).ptr;
    return fmt::format_to(p, FMT_COMPILE("{}"), value);
}

// The pieces of a row as TXlsxRowWriter writes them, and as the reader of this program's own rows
// expects them.
constexpr std::string_view kRowOpen = "<row r=\"";  // the row's number and "\">" follow
constexpr std::string_view kRowClose = "</row>";
constexpr std::string_view kCellOpen = "<c r=\"";  // the reference and a quote follow
constexpr std::string_view kStyleOpen = " s=\"";   // a style's digit and a quote follow
constexpr std::string_view kNumberOpen = "><v>";
constexpr std::string_view kBooleanOpen = " t=\"b\"><v>";
constexpr std::string_view kErrorOpen = " t=\"e\"><v>";
constexpr std::string_view kValueClose = "</v></c>";
constexpr std::string_view kTextOpen = " t=\"inlineStr\"><is><t";  // attributes and ">" follow
constexpr std::string_view kPreserveSpace = " xml:space=\"preserve\"";
constexpr std::string_view kTextClose = "</t></is></c>";

// The autofilter's range: the first row and every row below it, as wide as the widest row.
void AppendFilterRange(std::string& out, int lastRow, int lastColumn) {
    out += "A1:";
    AppendColumnName(out, std::max(lastColumn, 0));
    out += std::to_string(std::max(lastRow, 0) + 1);
}

// The width as the head writes it: two decimals at most, no trailing zeros.
std::string WidthText(double width) {
    std::string text = fmt::format("{:.2f}", width);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

std::string SheetTail(const TSheetLayout& layout, int lastRow, int lastColumn) {
    std::string tail(kSheetDataClose);
    if (layout.AutoFilter) {
        tail += kAutoFilterOpen;
        AppendFilterRange(tail, lastRow, lastColumn);
        tail += kAutoFilterClose;
    }
    tail += kWorksheetClose;
    return tail;
}
}  // namespace

// The XML of rows, each built in one pass through a pointer into a buffer kept from row to
// row (room for the row's longest form reserved first), then appended whole. The column
// letters are spelled once per column.
class TXlsxRowWriter {
public:
    void Append(std::string& out, int row, const TRowCells& cells) {
        // A row's own pieces, and per cell its reference, style, type and value pieces.
        constexpr size_t kRowBytes = 32, kCellBytes = 96;
        size_t room = kRowBytes + cells.size() * kCellBytes;
        for (const TCellValue& cell : cells) room += cell.Text.size() * kEscapedBytesPerByte;
        if (buffer_.size() < room) buffer_.resize(std::max(room, buffer_.size() * 2));
        while (names_.size() < cells.size()) {
            std::string name;
            AppendColumnName(name, static_cast<int>(names_.size()));
            TName& spelled = names_.emplace_back();
            spelled.Size = static_cast<uint8_t>(name.size());
            std::memcpy(spelled.Letters, name.data(), name.size());
        }
        char number[16];
        std::string_view rowNumber(
            number, std::to_chars(number, number + sizeof number, row + 1).ptr - number);
        char* p = buffer_.data();
        p = WriteBytes(p, kRowOpen);
        p = WriteBytes(p, rowNumber);
        *p++ = '"';
        *p++ = '>';
        for (size_t col = 0; col < cells.size(); ++col) {
            const TCellValue& cell = cells[col];
            if (cell.Type == TCellType::Empty) continue;
            p = WriteBytes(p, kCellOpen);
            p = WriteBytes(p, std::string_view(names_[col].Letters, names_[col].Size));
            p = WriteBytes(p, rowNumber);
            *p++ = '"';
            if (cell.Style != TCellStyle::None) {
                p = WriteBytes(p, kStyleOpen);
                *p++ = static_cast<char>('0' + static_cast<int>(cell.Style));
                *p++ = '"';
            }
            switch (cell.Type) {
                case TCellType::Number:
                    p = WriteBytes(p, kNumberOpen);
                    // Dates and times are spelled as the standard library spells them.
                    p = cell.Style == TCellStyle::None
                            ? WriteNumber(p, cell.Number)
                            : std::to_chars(p, p + kNumberBytes, cell.Number).ptr;
                    p = WriteBytes(p, kValueClose);
                    break;
                case TCellType::Boolean:
                    p = WriteBytes(p, kBooleanOpen);
                    *p++ = cell.Number != 0 ? '1' : '0';
                    p = WriteBytes(p, kValueClose);
                    break;
                case TCellType::Error:
                    p = WriteBytes(p, kErrorOpen);
                    p = WriteEscaped(p, cell.Text, false);
                    p = WriteBytes(p, kValueClose);
                    break;
                case TCellType::Text: {
                    std::string_view t = cell.Text;
                    bool edges =
                        !t.empty() && (std::isspace(static_cast<unsigned char>(t.front())) ||
                                       std::isspace(static_cast<unsigned char>(t.back())));
                    p = WriteBytes(p, kTextOpen);
                    if (edges) p = WriteBytes(p, kPreserveSpace);
                    *p++ = '>';
                    p = WriteEscaped(p, t, false);
                    p = WriteBytes(p, kTextClose);
                    break;
                }
                case TCellType::Empty:
                    break;
            }
        }
        p = WriteBytes(p, kRowClose);
        out.append(buffer_.data(), p - buffer_.data());
        // A row of huge texts leaves no huge buffer behind.
        if (buffer_.size() > kKeptBytes) buffer_ = std::string();
    }

private:
    static constexpr size_t kKeptBytes = 1 << 20;
    struct TName {
        char Letters[3];  // "XFD" at most
        uint8_t Size;
    };
    std::string buffer_;  // only its room is used: its contents are written over
    std::vector<TName> names_;
};

TXlsxSheetBodies::TXlsxSheetBodies() : rows_(std::make_unique<TXlsxRowWriter>()) {}
TXlsxSheetBodies::~TXlsxSheetBodies() = default;

// Rows are gathered into blocks that are deflated on the other cores while the next ones are
// built (TParallelDeflater); the compressed blocks go into the workbook's temporary file.
class TXlsxSheetStream : public TSheetStream {
public:
    struct TExtent {
        uint64_t Offset, Length;
    };

    // The part begins with `head`, the sheet's XML up to its rows (XlsxSheetHead).
    TXlsxSheetStream(TXlsxSheetBodies& bodies, std::string head) : bodies_(bodies) {
        Deflater().Pending() = std::move(head);
    }
    ~TXlsxSheetStream() override { bodies_.Leave(*this); }
    void WriteRow(int row, const TRowCells& cells) override {
        bodies_.Activate(*this);
        TParallelDeflater& deflater = Deflater();
        bodies_.Rows().Append(deflater.Pending(), row, cells);
        deflater.Gathered(sink_);
    }
    void Finish() override {
        Flush();
        bodies_.Leave(*this);
    }
    // Rows already in the bytes WriteRow gives them, from a part this program wrote.
    void WriteRows(std::string_view rows) {
        bodies_.Activate(*this);
        Deflater().Write(rows, sink_);
    }
    // Brings everything written so far into the temporary file, byte-aligned, so that another
    // deflate stream can follow it, and lets go of the deflater: a finished sheet keeps only
    // where its bytes lie and their checksum.
    void Flush() {
        if (!deflater_) return;
        deflater_->Flush(sink_, true);
        crc_ = crc32_combine(crc_, deflater_->Crc(), static_cast<z_off_t>(deflater_->Size()));
        size_ += deflater_->Size();
        deflater_.reset();
    }
    // After Flush.
    const std::vector<TExtent>& Extents() const { return extents_; }
    uint32_t Crc() const { return crc_; }
    uint64_t Size() const { return size_; }

private:
    // Rows written after a Flush start another deflater, whose blocks follow the flushed ones.
    TParallelDeflater& Deflater() {
        if (!deflater_) deflater_ = std::make_unique<TParallelDeflater>(bodies_.Level());
        return *deflater_;
    }

    TXlsxSheetBodies& bodies_;
    std::unique_ptr<TParallelDeflater> deflater_;
    uint32_t crc_ = 0;  // of the bytes flushed
    uint64_t size_ = 0;
    std::vector<TExtent> extents_;  // of the temporary file, in order
    const TDeflateSink sink_ = [this](std::string_view piece) {
        uint64_t at = bodies_.Append(piece);
        if (!extents_.empty() && extents_.back().Offset + extents_.back().Length == at)
            extents_.back().Length += piece.size();
        else
            extents_.push_back({at, piece.size()});
    };
};

void TXlsxSheetBodies::Activate(TXlsxSheetStream& stream) {
    if (active_ == &stream) return;
    if (active_) active_->Flush();
    active_ = &stream;
}

std::unique_ptr<TSheetStream> NewXlsxSheetStream(TXlsxSheetBodies& bodies, std::string head) {
    return std::make_unique<TXlsxSheetStream>(bodies, std::move(head));
}

std::string XlsxSheetHead(const TSheetLayout& layout) {
    std::string head(kWorksheetOpen);
    if (layout.FreezeTopRow) head += kFrozenTopRow;
    if (!layout.ColumnWidths.empty()) {
        head += "<cols>";
        for (size_t i = 0; i < layout.ColumnWidths.size(); ++i)
            head += fmt::format("<col min=\"{0}\" max=\"{0}\" width=\"{1}\" customWidth=\"1\"/>",
                                i + 1, WidthText(layout.ColumnWidths[i]));
        head += "</cols>";
    }
    head += kSheetDataOpen;
    return head;
}

// ---- writing the package ----

namespace {
class TZipWriter {
public:
    TZipWriter(const std::string& path, const std::string& fileName) : fileName_(fileName) {
        zip_ = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
        if (!zip_) Fail();
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        info_.tmz_date = {
            static_cast<uInt>(local.tm_sec),  static_cast<uInt>(local.tm_min),
            static_cast<uInt>(local.tm_hour), static_cast<uInt>(local.tm_mday),
            static_cast<uInt>(local.tm_mon),  static_cast<uInt>(local.tm_year + 1900)};
    }
    ~TZipWriter() {
        if (zip_) zipClose(zip_, nullptr);
    }
    void Part(const std::string& name, std::string_view content) {
        Check(zipOpenNewFileInZip64(zip_, name.c_str(), &info_, nullptr, 0, nullptr, 0, nullptr,
                                    Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0));
        Check(zipWriteInFileInZip(zip_, content.data(), static_cast<unsigned>(content.size())));
        Check(zipCloseFileInZip(zip_));
    }
    // A part whose deflated bytes the caller hands over; the sizes are known only at the end,
    // so entries that may pass 4 GiB use the 64-bit zip form.
    void RawPart(const std::string& name, int level,
                 const std::function<void(const TByteSink&)>& produce,
                 const std::function<std::pair<uLong, uint64_t>()>& finish, bool large) {
        Check(zipOpenNewFileInZip2_64(zip_, name.c_str(), &info_, nullptr, 0, nullptr, 0, nullptr,
                                      Z_DEFLATED, level, 1, large ? 1 : 0));
        produce([this](const char* d, size_t n) {
            while (n > 0) {
                unsigned chunk = static_cast<unsigned>(std::min<size_t>(n, 1u << 30));
                Check(zipWriteInFileInZip(zip_, d, chunk));
                d += chunk;
                n -= chunk;
            }
        });
        auto [crc, size] = finish();
        if (!large && size >= 0xFFFFFFFFu)
            throw EWorkbookError(fileName_, "a sheet grew past 4 GiB while being saved");
        Check(zipCloseFileInZipRaw64(zip_, size, crc));
    }
    void Close() {
        zipFile z = zip_;
        zip_ = nullptr;
        if (zipClose(z, nullptr) != ZIP_OK) Fail();
    }

private:
    void Check(int result) {
        if (result != ZIP_OK) Fail();
    }
    // The zip library keeps no error of its own: errno tells what the file system refused.
    [[noreturn]] void Fail() {
        int err = errno;
        throw EOutputError(err ? err : EIO, fileName_);
    }
    zipFile zip_;
    zip_fileinfo info_{};  // entries carry the time of saving
    std::string fileName_;
};
}  // namespace

void TXlsxWriter::Save(TWorkbook& workbook, const std::string& path) {
    std::vector<TWorksheet*> sheets = TSheetParts::Sheets(workbook);
    bool macros = StrUtil::SameText(FileUtil::ExtractFileExt(workbook.FileName()), ".xlsm");
    std::string types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
    types += fmt::format(
        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"{}\"/>"
        "<Override PartName=\"/xl/styles.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>",
        macros ? "application/vnd.ms-excel.sheet.macroEnabled.main+xml"
               : "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
    std::string book = fmt::format(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<workbook xmlns=\"{}\" xmlns:r=\"{}\"><bookViews><workbookView/></bookViews><sheets>",
        kMainNs, kRelNs);
    std::string bookRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (size_t i = 1; i <= sheets.size(); ++i) {
        types += fmt::format(
            "<Override PartName=\"/xl/worksheets/sheet{}.xml\" "
            "ContentType=\"application/"
            "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>",
            i);
        book += "<sheet name=\"";
        AppendEscaped(book, sheets[i - 1]->Name(), true);
        static constexpr const char* kStates[] = {"", " state=\"hidden\"", " state=\"veryHidden\""};
        book += fmt::format("\" sheetId=\"{}\"{} r:id=\"rId{}\"/>", i,
                            kStates[TSheetParts::Visibility(*sheets[i - 1]) % 3], i);
        bookRels += fmt::format(
            "<Relationship Id=\"rId{}\" Type=\"{}/worksheet\" Target=\"worksheets/sheet{}.xml\"/>",
            i, kRelNs, i);
    }
    types += "</Types>";
    book += "</sheets>";
    // Spreadsheet programs keep a filter's range under this hidden name of its sheet.
    std::string filters;
    for (size_t i = 0; i < sheets.size(); ++i) {
        const TWorksheet& sheet = *sheets[i];
        if (!sheet.Layout().AutoFilter) continue;
        filters += fmt::format(
            "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"{}\" hidden=\"1\">'", i);
        AppendEscaped(filters, StrUtil::ReplaceAll(sheet.Name(), "'", "''"));
        filters += "'!$A$1:";
        std::string range;
        AppendFilterRange(range, sheet.LastRow(), sheet.LastColumn());
        // $A$1:$C$11 from A1:C11
        size_t digits = range.find_first_of("0123456789", 3);
        filters += "$" + range.substr(3, digits - 3) + "$" + range.substr(digits);
        filters += "</definedName>";
    }
    if (!filters.empty()) book += "<definedNames>" + filters + "</definedNames>";
    book += "</workbook>";
    bookRels += fmt::format(
        "<Relationship Id=\"rId{}\" Type=\"{}/styles\" Target=\"styles.xml\"/></Relationships>",
        sheets.size() + 1, kRelNs);

    TZipWriter zip(path, workbook.FileName());
    zip.Part("[Content_Types].xml", types);
    zip.Part("_rels/.rels",
             fmt::format("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                         "<Relationships "
                         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                         "<Relationship Id=\"rId1\" Type=\"{}/officeDocument\" "
                         "Target=\"xl/workbook.xml\"/></Relationships>",
                         kRelNs));
    zip.Part("xl/workbook.xml", book);
    zip.Part("xl/_rels/workbook.xml.rels", bookRels);
    zip.Part("xl/styles.xml", workbook.HasReportStyles() ? kReportStyles : kPlainStyles);
    const int level = TSheetParts::SheetBodies(workbook).Level();
    for (size_t i = 0; i < sheets.size(); ++i) {
        auto* stream = static_cast<TXlsxSheetStream*>(TSheetParts::Stream(*sheets[i]));
        // Rows still in memory and the closing tags end the deflate stream after the flushed
        // blocks; the checksum and size go on from those of the streamed rows.
        const TWorksheet& sheet = *sheets[i];
        std::string last = stream ? std::string() : XlsxSheetHead(sheet.Layout());
        for (const auto& [row, cells] : TSheetParts::Rows(sheet))
            TSheetParts::SheetBodies(workbook).Rows().Append(last, row, cells);
        last += SheetTail(sheet.Layout(), sheet.LastRow(), sheet.LastColumn());
        if (stream) stream->Flush();
        uint64_t streamed = stream ? stream->Size() : 0;
        TParallelDeflater closing(level);
        zip.RawPart(
            fmt::format("xl/worksheets/sheet{}.xml", i + 1), level,
            [&](const TByteSink& sink) {
                if (stream)
                    for (const auto& extent : stream->Extents())
                        TSheetParts::SheetBodies(workbook).CopyTo(sink, extent.Offset,
                                                                  extent.Length);
                TDeflateSink to = [&](std::string_view piece) { sink(piece.data(), piece.size()); };
                closing.Write(last, to);
                closing.Finish(to);
            },
            [&] {
                uLong crc = stream ? crc32_combine(stream->Crc(), closing.Crc(),
                                                   static_cast<z_off_t>(closing.Size()))
                                   : closing.Crc();
                return std::pair<uLong, uint64_t>(crc, streamed + closing.Size());
            },
            streamed + last.size() >= 0xFFFFFFFFu);
    }
    zip.Close();
}

// ---- reading ----

namespace {
// How reading a part of the package went: whether the package has it, and what went wrong
// (naming the part), if anything.
struct TPartReading {
    bool Found = false;
    std::string Failure;
};

// Hands the bytes of a part to `take` in pieces of up to 64 KiB, then an empty piece at its
// end, until `take` answers false. Closing the part checks its checksum once all of it was
// read.
TPartReading ReadPart(unzFile zip, const std::string& part,
                      const std::function<bool(std::string_view)>& take) {
    if (unzLocateFile(zip, part.c_str(), 2) != UNZ_OK) return {};
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return {true, fmt::format("part {} cannot be opened", part)};
    TPartReading reading{true, {}};
    std::vector<char> buffer(1 << 16);
    for (;;) {
        int n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (n < 0) {
            reading.Failure = fmt::format("part {} is damaged (zip error {})", part, n);
            break;
        }
        if (!take(std::string_view(buffer.data(), static_cast<size_t>(n))) || n == 0) break;
    }
    int closed = unzCloseCurrentFile(zip);
    if (reading.Failure.empty() && closed != UNZ_OK)
        reading.Failure = fmt::format("part {} is damaged (zip error {})", part, closed);
    return reading;
}

// Streams one part of the package through expat. Handlers never throw through the
// parser: a failure is kept, the parser stopped, and the failure raised afterwards.
class TPartParser {
public:
    virtual ~TPartParser() = default;
    // False when the package has no such part.
    bool Parse(TWorkbookLoader& loader, unzFile zip, const std::string& part) {
        loader_ = &loader;
        part_ = part;
        XML_Parser parser = XML_ParserCreateNS(nullptr, '|');
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &OnStart, &OnEnd);
        XML_SetCharacterDataHandler(parser, &OnText);
        XML_SetStartDoctypeDeclHandler(parser, &OnDoctype);
        parser_ = parser;
        std::string failure;
        TPartReading reading = ReadPart(zip, part, [&](std::string_view piece) {
            if (XML_Parse(parser, piece.data(), static_cast<int>(piece.size()), piece.empty()) ==
                XML_STATUS_OK)
                return true;
            if (!error_)
                failure = fmt::format("part {} is not well-formed XML (line {}: {})", part,
                                      XML_GetCurrentLineNumber(parser),
                                      XML_ErrorString(XML_GetErrorCode(parser)));
            return false;
        });
        XML_ParserFree(parser);
        if (error_) std::rethrow_exception(error_);
        if (!failure.empty()) loader.Fail(failure);
        if (!reading.Failure.empty()) loader.Fail(reading.Failure);
        return reading.Found;
    }

protected:
    virtual void Start(std::string_view name, const XML_Char** attributes) = 0;
    virtual void End(std::string_view name) = 0;
    virtual void Text(std::string_view) {}
    TWorkbookLoader& Loader() const { return *loader_; }
    static std::string_view Attribute(const XML_Char** attributes, std::string_view name) {
        for (size_t i = 0; attributes[i]; i += 2)
            if (LocalName(attributes[i]) == name) return attributes[i + 1];
        return {};
    }

private:
    static std::string_view LocalName(std::string_view name) {
        auto bar = name.rfind('|');
        return bar == std::string_view::npos ? name : name.substr(bar + 1);
    }
    template <typename F>
    static void Guard(void* self, F&& f) {
        auto* p = static_cast<TPartParser*>(self);
        if (p->error_) return;
        try {
            f(p);
        } catch (...) {
            p->error_ = std::current_exception();
            XML_StopParser(p->parser_, XML_FALSE);
        }
    }
    static void OnStart(void* self, const XML_Char* name, const XML_Char** attributes) {
        Guard(self, [&](TPartParser* p) { p->Start(LocalName(name), attributes); });
    }
    static void OnEnd(void* self, const XML_Char* name) {
        Guard(self, [&](TPartParser* p) { p->End(LocalName(name)); });
    }
    static void OnText(void* self, const XML_Char* text, int length) {
        Guard(self, [&](TPartParser* p) { p->Text(std::string_view(text, length)); });
    }
    static void OnDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        Guard(self, [](TPartParser* p) {
            p->loader_->Fail(fmt::format("part {} declares a document type", p->part_));
        });
    }

    XML_Parser parser_ = nullptr;
    TWorkbookLoader* loader_ = nullptr;
    std::string part_;
    std::exception_ptr error_;
};

// The most text one cell or shared string may bring, its escapes included: more than a
// workbook can hold, and a bound against parts crafted to exhaust memory.
constexpr size_t kMaxTextBytes = 8 * kMaxCellTextLength;

void AppendBounded(TWorkbookLoader& loader, std::string& to, std::string_view text) {
    if (to.size() + text.size() > kMaxTextBytes)
        loader.Fail("a cell holds more text than a workbook allows");
    to += text;
}

// Decodes the _xHHHH_ forms of spreadsheet text.
std::string DecodeText(std::string text) {
    if (text.find("_x") == std::string::npos) return text;
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned code = 0;
        if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_' &&
            std::from_chars(text.data() + i + 2, text.data() + i + 6, code, 16).ptr ==
                text.data() + i + 6) {
            CodePage::AppendUtf8(out, code);
            i += 6;
        } else {
            out += text[i];
        }
    }
    return out;
}

struct TRelationship {
    std::string Type, Target;
};

class TRelsParser : public TPartParser {
public:
    std::unordered_map<std::string, TRelationship> Relations;
    std::string OfficeDocument;

protected:
    void Start(std::string_view name, const XML_Char** a) override {
        if (name != "Relationship" || Attribute(a, "TargetMode") == "External") return;
        TRelationship rel{std::string(Attribute(a, "Type")), std::string(Attribute(a, "Target"))};
        if (rel.Type.ends_with("/officeDocument")) OfficeDocument = rel.Target;
        Relations[std::string(Attribute(a, "Id"))] = rel;
    }
    void End(std::string_view) override {}
};

struct TSheetRef {
    std::string Name, RelId;
    uint8_t Visibility;
};

class TBookParser : public TPartParser {
public:
    std::vector<TSheetRef> Sheets;

protected:
    void Start(std::string_view name, const XML_Char** a) override {
        if (name != "sheet") return;
        std::string_view state = Attribute(a, "state");
        // Names use the _xHHHH_ forms as texts do (control characters are written so).
        Sheets.push_back({DecodeText(std::string(Attribute(a, "name"))),
                          std::string(Attribute(a, "id")),
                          static_cast<uint8_t>(state == "hidden"       ? 1
                                               : state == "veryHidden" ? 2
                                                                       : 0)});
    }
    void End(std::string_view) override {}
};

class TSharedStringsParser : public TPartParser {
public:
    std::vector<std::string> Strings;

protected:
    void Start(std::string_view name, const XML_Char**) override {
        if (name == "si") text_.clear();
        if (name == "rPh") ++phonetic_;
        if (name == "t") inText_ = phonetic_ == 0;
    }
    void End(std::string_view name) override {
        if (name == "si") Strings.push_back(DecodeText(std::move(text_)));
        if (name == "rPh") --phonetic_;
        if (name == "t") inText_ = false;
    }
    void Text(std::string_view text) override {
        if (inText_) AppendBounded(Loader(), text_, text);
    }

private:
    std::string text_;
    int phonetic_ = 0;
    bool inText_ = false;
};

class TSheetParser : public TPartParser {
public:
    // `styles`: the style table is that of TCellStyle, whose styles the cells keep.
    TSheetParser(TWorkbookLoader& loader, TWorksheet& sheet, const std::vector<std::string>& sst,
                 bool styles)
        : loader_(loader), sheet_(sheet), sst_(sst), styles_(styles) {}

protected:
    void Start(std::string_view name, const XML_Char** a) override {
        if (name == "row") {
            std::string_view r = Attribute(a, "r");
            row_ = r.empty() ? row_ + 1 : Number(r) - 1;
            column_ = 0;
        } else if (name == "c") {
            std::string_view r = Attribute(a, "r");
            if (!r.empty()) ParseReference(r);
            type_ = Attribute(a, "t");
            std::string_view style = Attribute(a, "s");
            style_ = TCellStyle::None;
            if (styles_ && style.size() == 1 && style[0] >= '1' && style[0] <= '0' + kLastStyle)
                style_ = static_cast<TCellStyle>(style[0] - '0');
            value_.clear();
            inCell_ = true;
        } else if (inCell_ && (name == "v" || (name == "t" && phonetic_ == 0))) {
            collect_ = true;
        } else if (name == "rPh") {
            ++phonetic_;
        }
    }
    void End(std::string_view name) override {
        if (name == "v" || name == "t") collect_ = false;
        if (name == "rPh") --phonetic_;
        if (name != "c") return;
        inCell_ = false;
        TCellValue cell;
        if (type_ == "s") {
            size_t index = Number(value_);
            if (index >= sst_.size()) loader_.Fail("a cell refers to a missing shared string");
            cell = {TCellType::Text, 0, sst_[index]};
        } else if (type_ == "inlineStr" || type_ == "str" || type_ == "d") {
            cell = {TCellType::Text, 0, DecodeText(value_)};
        } else if (type_ == "b") {
            cell = {TCellType::Boolean, value_ == "1" || value_ == "true" ? 1.0 : 0.0, {}};
        } else if (type_ == "e") {
            cell = {TCellType::Error, 0, value_};
        } else if (!value_.empty()) {
            double v = 0;
            std::string trimmed = StrUtil::Trim(value_);
            auto [end, ec] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), v);
            if (ec != std::errc() || end != trimmed.data() + trimmed.size() || !std::isfinite(v))
                loader_.Fail(fmt::format("a number cell holds \"{}\"", value_));
            cell = {TCellType::Number, v, {}};
        }
        cell.Style = style_;
        if (cell.Type != TCellType::Empty) loader_.SetCell(sheet_, column_, row_, std::move(cell));
        ++column_;
    }
    void Text(std::string_view text) override {
        if (collect_) AppendBounded(loader_, value_, text);
    }

private:
    int Number(std::string_view digits) {
        int n = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        if (ec != std::errc() || end != digits.data() + digits.size() || n < 0)
            loader_.Fail(fmt::format("\"{}\" is not a valid number here", digits));
        return n;
    }
    void ParseReference(std::string_view ref) {
        size_t letters = 0;
        int column = 0;
        while (letters < ref.size() && letters < 4 &&
               std::isupper(static_cast<unsigned char>(ref[letters])))
            column = column * 26 + (ref[letters++] - 'A' + 1);
        if (letters == 0 || letters > 3 || ref.size() - letters > 8)
            loader_.Fail(fmt::format("\"{}\" is not a valid cell reference", ref));
        column_ = column - 1;
        row_ = Number(ref.substr(letters)) - 1;
    }

    TWorkbookLoader& loader_;
    TWorksheet& sheet_;
    const std::vector<std::string>& sst_;
    bool styles_;
    TCellStyle style_ = TCellStyle::None;
    int row_ = -1, column_ = 0, phonetic_ = 0;
    bool inCell_ = false, collect_ = false;
    std::string type_, value_;
};

// Rows of a sheet part in exactly the form TXlsxSheetStream writes them, as in a workbook
// this program wrote. Such rows, read cell by cell and written again, come out byte for byte
// as they went in, so they are handed on to the sheet's stream as they are. Anything else
// (another writer's forms, a text or a number spelled otherwise than this program spells
// it) makes the part another's, for the full reader.
class TOwnRowsScanner {
public:
    enum class TResult { Rows, NeedMore, Foreign };
    // `styles`: the workbook's style table is that of TCellStyle, so cells may name its styles.
    explicit TOwnRowsScanner(bool styles) : styles_(styles) {}
    // Reads the complete rows at the start of `xml`; `used` is their length. The sheet's
    // closing tags, or a row not complete yet, end them.
    TResult Scan(std::string_view xml, size_t& used) {
        used = 0;
        for (;;) {
            std::string_view rest = xml.substr(used);
            if (rest.starts_with("</sheetData>")) return TResult::Rows;
            if (rest.size() < kRowOpen.size())
                return kRowOpen.starts_with(rest) ? TResult::NeedMore : TResult::Foreign;
            if (!rest.starts_with(kRowOpen)) return TResult::Foreign;
            size_t end = rest.find(kRowClose);
            if (end == std::string_view::npos)
                return rest.size() > kMaxRowBytes ? TResult::Foreign : TResult::NeedMore;
            end += kRowClose.size();
            if (!Row(rest.substr(0, end))) return TResult::Foreign;
            used += end;
        }
    }
    int LastRow() const { return lastRow_; }
    int LastColumn() const { return lastColumn_; }

private:
    // A longer row is read by the full reader.
    static constexpr size_t kMaxRowBytes = 16 << 20;

    struct TCursor {
        std::string_view text;
        size_t pos = 0;
        bool Take(std::string_view literal) {
            if (text.substr(pos, literal.size()) != literal) return false;
            pos += literal.size();
            return true;
        }
        std::string_view Until(char c) {
            size_t end = std::min(text.find(c, pos), text.size());
            std::string_view taken = text.substr(pos, end - pos);
            pos = end;
            return taken;
        }
    };

    bool Row(std::string_view row) {
        TCursor c{row};
        c.Take(kRowOpen);
        std::string_view number = c.Until('"');
        int rowNumber = 0;
        auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), rowNumber);
        if (ec != std::errc() || end != number.data() + number.size() || number[0] == '0' ||
            rowNumber - 1 <= lastRow_ || rowNumber > WorkbookLimits(TWorkbookFormat::Xlsx).MaxRows)
            return false;
        if (!c.Take("\">")) return false;
        int column = -1;
        while (!c.Take(kRowClose)) {
            if (!c.Take(kCellOpen)) return false;
            int letters = 0, reference = 0;
            for (; letters < 3 && c.pos < row.size() && row[c.pos] >= 'A' && row[c.pos] <= 'Z';
                 ++letters)
                reference = reference * 26 + (row[c.pos++] - 'A' + 1);
            if (letters == 0 || reference - 1 <= column ||
                reference > WorkbookLimits(TWorkbookFormat::Xlsx).MaxColumns || !c.Take(number) ||
                !c.Take("\""))
                return false;
            column = reference - 1;
            if (c.Take(kStyleOpen)) {
                if (!styles_ || c.pos >= row.size() || row[c.pos] < '1' ||
                    row[c.pos] > '0' + kLastStyle)
                    return false;
                ++c.pos;
                if (!c.Take("\"")) return false;
            }
            if (c.Take(kNumberOpen)) {
                if (!IsOwnNumber(c.Until('<')) || !c.Take(kValueClose)) return false;
            } else if (c.Take(kBooleanOpen)) {
                if (!(c.Take("0") || c.Take("1")) || !c.Take(kValueClose)) return false;
            } else if (c.Take(kTextOpen)) {
                bool preserve = c.Take(kPreserveSpace);
                if (!c.Take(">") || !IsOwnText(c.Until('<'), preserve) || !c.Take(kTextClose))
                    return false;
            } else {
                return false;
            }
        }
        if (column < 0 || c.pos != row.size()) return false;
        lastRow_ = rowNumber - 1;
        lastColumn_ = std::max(lastColumn_, column);
        return true;
    }
    // The shortest spelling of a finite double, as TXlsxRowWriter writes it.
    static bool IsOwnNumber(std::string_view text) {
        double value = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
            return false;
        char spelled[kNumberBytes];
        return std::string_view(spelled, WriteNumber(spelled, value) - spelled) == text;
    }
    // Text as AppendEscaped writes it: valid UTF-8 without characters XML cannot carry, only
    // the escapes it makes, no _xHHHH_ form, and the space attribute where an edge is blank.
    static bool IsOwnText(std::string_view text, bool preserve) {
        if (text.size() > kMaxTextBytes || !StrUtil::IsValidUtf8(text)) return false;
        for (size_t i = 0; i < text.size(); ++i) {
            auto c = static_cast<unsigned char>(text[i]);
            if (c == '&') {
                std::string_view rest = text.substr(i);
                size_t length = 0;
                for (std::string_view escape : {"&lt;", "&gt;", "&amp;", "&#13;"})
                    if (rest.starts_with(escape)) length = escape.size();
                if (length == 0) return false;
                i += length - 1;
            } else if (c == '>' || (c < 0x20 && c != '\n' && c != '\t') ||
                       (c == '_' && i + 1 < text.size() && text[i + 1] == 'x') ||
                       (c == 0xEF && i + 2 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) == 0xBF &&
                        (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE)) {
                return false;
            }
        }
        bool edges = !text.empty() && (text.starts_with("&#13;") || text.ends_with("&#13;") ||
                                       std::isspace(static_cast<unsigned char>(text.front())) ||
                                       std::isspace(static_cast<unsigned char>(text.back())));
        return preserve == edges;
    }

    bool styles_;
    int lastRow_ = -1;
    int lastColumn_ = -1;
};

// The looks in a sheet head as XlsxSheetHead writes it; none when `head` is another's.
std::optional<TSheetLayout> OwnSheetLayout(std::string_view head) {
    TSheetLayout layout;
    std::string_view rest = head;
    auto take = [&rest](std::string_view literal) {
        if (!rest.starts_with(literal)) return false;
        rest.remove_prefix(literal.size());
        return true;
    };
    if (!take(kWorksheetOpen)) return std::nullopt;
    layout.FreezeTopRow = take(kFrozenTopRow);
    if (take("<cols>")) {
        while (take("<col min=\"")) {
            size_t quote = rest.find('"');
            if (quote == std::string_view::npos) return std::nullopt;
            size_t width = rest.find("width=\"");
            if (width == std::string_view::npos) return std::nullopt;
            width += 7;
            double value = 0;
            auto [end, ec] = std::from_chars(rest.data() + width, rest.data() + rest.size(), value);
            if (ec != std::errc() || !std::isfinite(value)) return std::nullopt;
            layout.ColumnWidths.push_back(value);
            size_t close = rest.find("/>");
            if (close == std::string_view::npos) return std::nullopt;
            rest.remove_prefix(close + 2);
        }
        if (!take("</cols>")) return std::nullopt;
    }
    // Anything else, or a spelling other than this program's, is another's head.
    if (rest != kSheetDataOpen || XlsxSheetHead(layout) != head) return std::nullopt;
    return layout;
}

// Hands the rows of a sheet part this program wrote on to the sheet's stream as they are.
// False when the part is another's (or missing or damaged): nothing of it is kept then, and
// the full reader reads it. The sheet's looks go with its rows.
bool CopyOwnRows(TWorkbookLoader& loader, unzFile zip, const std::string& part, TWorksheet& sheet,
                 bool reportStyles) {
    // Room for the widths of every column a sheet may have.
    constexpr size_t kMaxHeadBytes = 4 << 20;
    TOwnRowsScanner scanner(reportStyles);
    std::string data;
    bool headRead = false, own = true;
    TPartReading reading = ReadPart(zip, part, [&](std::string_view piece) {
        data.append(piece);
        if (!headRead) {
            size_t rows = data.find(kSheetDataOpen);
            if (rows == std::string::npos && data.size() <= kMaxHeadBytes && !piece.empty())
                return true;
            std::optional<TSheetLayout> layout;
            if (rows != std::string::npos)
                layout =
                    OwnSheetLayout(std::string_view(data).substr(0, rows + kSheetDataOpen.size()));
            if (!layout) {
                own = false;
                return false;
            }
            loader.SetLayout(sheet, *layout);
            data.erase(0, rows + kSheetDataOpen.size());
            headRead = true;
        }
        size_t used = 0;
        if (scanner.Scan(data, used) == TOwnRowsScanner::TResult::Foreign) {
            own = false;
            return false;
        }
        if (used > 0) {
            static_cast<TXlsxSheetStream&>(loader.StreamOf(sheet))
                .WriteRows(std::string_view(data).substr(0, used));
            loader.RowsStreamed(sheet, scanner.LastRow(), scanner.LastColumn());
            data.erase(0, used);
        }
        if (piece.empty()) {
            TSheetLayout layout = sheet.Layout();
            layout.AutoFilter = false;
            bool plain = data == SheetTail(layout, scanner.LastRow(), scanner.LastColumn());
            layout.AutoFilter = true;
            bool filtered = data == SheetTail(layout, scanner.LastRow(), scanner.LastColumn());
            own = plain || filtered;
            if (filtered) loader.SetLayout(sheet, layout);
        }
        return true;
    });
    own = own && reading.Found && reading.Failure.empty();
    if (!own) loader.ForgetRows(sheet);
    return own;
}

// A relationship target resolved against the folder of the part it belongs to.
std::string ResolvePart(const std::string& base, const std::string& target) {
    std::string joined = target.starts_with("/") ? target.substr(1) : base + target;
    std::vector<std::string> parts;
    for (auto& piece : StrUtil::Split(joined, '/')) {
        if (piece == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(piece);
        }
    }
    std::string path;
    for (auto& piece : parts) path += (path.empty() ? "" : "/") + piece;
    return path;
}

struct TUnzipCloser {
    void operator()(void* z) const { unzClose(z); }
};
}  // namespace

void ReadXlsxWorkbook(TWorkbookLoader& loader) {
    std::unique_ptr<void, TUnzipCloser> zip(unzOpen64(loader.FileName().c_str()));
    if (!zip) loader.Fail("it is not a readable zip archive");
    TRelsParser packageRels;
    packageRels.Parse(loader, zip.get(), "_rels/.rels");
    std::string bookPart = packageRels.OfficeDocument.empty()
                               ? "xl/workbook.xml"
                               : ResolvePart("", packageRels.OfficeDocument);
    std::string base = FileUtil::ExtractFilePath(bookPart);
    TBookParser book;
    if (!book.Parse(loader, zip.get(), bookPart)) loader.Fail("it has no workbook part");
    TRelsParser bookRels;
    bookRels.Parse(loader, zip.get(),
                   base + "_rels/" + FileUtil::ExtractFileName(bookPart) + ".rels");
    TSharedStringsParser strings;
    for (const auto& [id, rel] : bookRels.Relations)
        if (rel.Type.ends_with("/sharedStrings") && loader.ReadsCells())
            strings.Parse(loader, zip.get(), ResolvePart(base, rel.Target));
    // Only this program's own style table is understood: other cell formats are dropped.
    bool reportStyles = false;
    for (const auto& [id, rel] : bookRels.Relations) {
        if (!rel.Type.ends_with("/styles") || !loader.ReadsCells()) continue;
        std::string styles;
        ReadPart(zip.get(), ResolvePart(base, rel.Target), [&](std::string_view piece) {
            styles += piece;
            return styles.size() <= kReportStyles.size();
        });
        reportStyles = styles == kReportStyles;
    }
    if (reportStyles) loader.KeepReportStyles();
    if (book.Sheets.empty()) loader.Fail("it lists no sheets");
    for (const auto& ref : book.Sheets) {
        auto rel = bookRels.Relations.find(ref.RelId);
        if (rel == bookRels.Relations.end())
            loader.Fail(fmt::format("sheet \"{}\" has no part", ref.Name));
        if (!rel->second.Type.ends_with("/worksheet")) continue;  // chart and dialog sheets
        TWorksheet& sheet = loader.AddSheet(ref.Name, ref.Visibility);
        if (!loader.ReadsCells()) continue;
        std::string part = ResolvePart(base, rel->second.Target);
        if (loader.StreamsRowsAs(TWorkbookFormat::Xlsx) &&
            CopyOwnRows(loader, zip.get(), part, sheet, reportStyles))
            continue;
        TSheetParser parser(loader, sheet, strings.Strings, reportStyles);
        if (!parser.Parse(loader, zip.get(), part))
            loader.Fail(fmt::format("the part of sheet \"{}\" is missing", ref.Name));
    }
}

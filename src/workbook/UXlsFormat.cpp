// XLS workbooks: BIFF8 records in the "Workbook" stream of a compound file.
#include <fmt/format.h>

#include <bit>
#include <cstring>
#include <unordered_map>

#include "platform/UCodePage.h"
#include "workbook/UCompoundFile.h"
#include "workbook/ULittleEndian.h"
#include "workbook/UWorkbookParts.h"

using namespace LittleEndian;

static_assert(std::endian::native == std::endian::little, "BIFF numbers are little-endian");

namespace {
// Every record in the stream is a 16-bit type from this list, a 16-bit data length and then the
// data; the reader ignores types it has no case for.
enum : uint16_t {
    kBof = 0x0809,
    kEof = 0x000A,
    kBoundSheet = 0x0085,
    kSst = 0x00FC,
    kExtSst = 0x00FF,
    kContinue = 0x003C,
    kFilePass = 0x002F,
    kCodePage = 0x0042,
    kWindow1 = 0x003D,
    kDateMode = 0x0022,
    kPrecision = 0x000E,
    kFont = 0x0031,
    kXf = 0x00E0,
    kStyle = 0x0293,
    kDimensions = 0x0200,
    kWindow2 = 0x023E,
    kLabelSst = 0x00FD,
    kLabel = 0x0204,
    kRString = 0x00D6,
    kNumber = 0x0203,
    kRk = 0x027E,
    kMulRk = 0x00BD,
    kBoolErr = 0x0205,
    kFormula = 0x0006,
    kString = 0x0207,
};
constexpr uint16_t kBiff8 = 0x0600;
constexpr uint16_t kGlobalsType = 0x0005;
constexpr uint16_t kWorksheetType = 0x0010;
// Counts the data only, without the 4-byte record header. Only the shared string table can outgrow
// it here, and it goes on in CONTINUE records.
constexpr size_t kMaxRecordData = 8224;
// Tied to GlobalsPrefix, which writes formats 0 to 15: adding a style format there moves this
// index.
constexpr uint16_t kCellXf = 15;  // the first cell format after the 15 style formats

struct TErrorCode {
    uint8_t Code;
    const char* Text;
};
// Used in both directions: the writer looks up the code by text, the reader the text by code. Each
// falls back to #N/A when nothing matches.
constexpr TErrorCode kErrorCodes[] = {{0x00, "#NULL!"}, {0x07, "#DIV/0!"}, {0x0F, "#VALUE!"},
                                      {0x17, "#REF!"},  {0x1D, "#NAME?"},  {0x24, "#NUM!"},
                                      {0x2A, "#N/A"}};

// The length field has 16 bits and is not checked here, so callers must keep `data` within
// kMaxRecordData.
void Record(std::string& out, uint16_t type, std::string_view data) {
    Put16(out, type);
    Put16(out, static_cast<uint16_t>(data.size()));
    out += data;
}

// True when every UTF-16 unit fits the compressed (8-bit) string form.
bool Compressible(std::u16string_view text) {
    for (char16_t c : text)
        if (c > 0xFF) return false;
    return true;
}
// With `compressed` set, the high byte of each unit is dropped, so pass true only for text that
// Compressible accepted.
void PutChars(std::string& out, std::u16string_view text, bool compressed) {
    for (char16_t c : text) compressed ? Put8(out, static_cast<uint8_t>(c)) : Put16(out, c);
}
}  // namespace

// ---- shared strings ----

uint32_t TXlsSharedStrings::Index(const std::string& text) {
    // The candidate number is the count of strings so far and is used only if the text is new:
    // "a", "b", "a" gives 0, 1, 0 and leaves references_ at 3.
    auto [it, added] = indexes_.try_emplace(text, static_cast<uint32_t>(order_.size()));
    // Points at the map's own key instead of copying it. Rehashing an unordered_map does not move
    // its elements, so the pointer stays valid as long as no entry is erased.
    if (added) order_.push_back(&it->first);
    ++references_;
    return it->second;
}

// Records are built straight in `out`: each header goes out with length 0 and is patched once the
// record is full. The table has to be complete by now, since the counts are written first.
void TXlsSharedStrings::AppendRecords(std::string& out, size_t streamPos) const {
    size_t count = order_.size();
    // Keeps the index within one record: at most 1024 buckets of 8 bytes plus the 2-byte bucket
    // size, 8194 bytes. For 10000 strings this gives 10 per bucket and 1000 buckets; up to 8192
    // strings the minimum of 8 applies.
    uint16_t perBucket = static_cast<uint16_t>(std::max<size_t>(8, (count + 1023) / 1024));
    std::string extSst;
    Put16(extSst, perBucket);

    size_t recordStart = out.size();  // header of the record being filled
    // Leaves the length at 0 for finishRecord, so each startRecord needs its finishRecord before
    // the next one begins, or the earlier record would read as empty.
    auto startRecord = [&](uint16_t type) {
        recordStart = out.size();
        Put16(out, type);
        Put16(out, 0);
    };
    auto finishRecord = [&] {
        size_t length = out.size() - recordStart - 4;
        out[recordStart + 2] = static_cast<char>(length & 0xFF);
        out[recordStart + 3] = static_cast<char>(length >> 8);
    };
    // Data bytes still free in the current record. The subtraction is unsigned, so nothing may be
    // written past the limit before asking.
    auto room = [&] { return kMaxRecordData - (out.size() - recordStart - 4); };

    startRecord(kSst);
    // Counts every use of a string by a cell, repeats included, while the next field counts
    // distinct strings. Held at the 32-bit maximum instead of wrapping round.
    Put32(out, static_cast<uint32_t>(std::min<uint64_t>(references_, UINT32_MAX)));
    Put32(out, static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i) {
        std::u16string text = CodePage::Utf8ToUtf16(*order_[i]);
        bool compressed = Compressible(text);
        size_t charSize = compressed ? 1 : 2;
        // The string header and its first character never straddle two records.
        if (room() < 3 + charSize) {
            finishRecord();
            startRecord(kContinue);
        }
        if (i % perBucket == 0) {
            Put32(extSst, static_cast<uint32_t>(streamPos + out.size() - recordStart));
            Put16(extSst, static_cast<uint16_t>(out.size() - recordStart));
            Put16(extSst, 0);
        }
        // The length is in UTF-16 units, not bytes, and covers the whole string even when its
        // characters are split over several records.
        Put16(out, static_cast<uint16_t>(text.size()));
        Put8(out, compressed ? 0 : 1);
        std::u16string_view left(text);
        for (;;) {
            // Rounds down to whole characters, so a wide character is never split. If the first
            // string has 10000 compressed characters, 8213 fit after the 8 bytes of counts and the
            // 3-byte string header; the other 1787 follow the flag byte of a CONTINUE record.
            size_t n = std::min(left.size(), room() / charSize);
            PutChars(out, left.substr(0, n), compressed);
            left.remove_prefix(n);
            if (left.empty()) break;
            // The rest goes on in a CONTINUE record that repeats the compression flag.
            finishRecord();
            startRecord(kContinue);
            Put8(out, compressed ? 0 : 1);
        }
    }
    finishRecord();
    Record(out, kExtSst, extSst);
}

std::unique_ptr<TXlsSharedStrings> NewXlsSharedStrings() {
    return std::make_unique<TXlsSharedStrings>();
}

// ---- cell records ----

namespace {
// Besides writing the cells, this enters their texts into `sst`, so the rows of all sheets must
// pass through here before AppendRecords runs. Row and column take 16 bits each, which the XLS
// limits have to guarantee.
void AppendRowRecords(std::string& out, int row, const TRowCells& cells, TXlsSharedStrings& sst) {
    for (size_t col = 0; col < cells.size(); ++col) {
        const TCellValue& cell = cells[col];
        // Each record carries its own column, so gaps in a row need no placeholder.
        if (cell.Type == TCellType::Empty) continue;
        std::string data;
        Put16(data, static_cast<uint16_t>(row));
        Put16(data, static_cast<uint16_t>(col));
        // All cells get the same format, whatever their TCellStyle: XLS files show every cell
        // plainly.
        Put16(data, kCellXf);
        switch (cell.Type) {
            case TCellType::Number:
                PutDouble(data, cell.Number);
                Record(out, kNumber, data);
                break;
            case TCellType::Text:
                Put32(data, sst.Index(cell.Text));
                Record(out, kLabelSst, data);
                break;
            case TCellType::Boolean:
                Put8(data, cell.Number != 0 ? 1 : 0);
                // The second byte tells the two uses of this record apart: 0 for a Boolean, 1 for
                // an error code, as in the Error case below.
                Put8(data, 0);
                Record(out, kBoolErr, data);
                break;
            case TCellType::Error: {
                uint8_t code = 0x2A;  // #N/A for codes this format lacks
                for (const auto& e : kErrorCodes)
                    if (cell.Text == e.Text) code = e.Code;
                Put8(data, code);
                Put8(data, 1);
                Record(out, kBoolErr, data);
                break;
            }
            case TCellType::Empty:
                break;
        }
    }
}

// Turns rows into finished BIFF records as they leave memory and keeps them in a temporary file of
// the sheet. Texts go to the table shared by the workbook and only their numbers to the file, so
// the records can later be copied out unchanged.
class TXlsSheetStream : public TSheetStream {
public:
    explicit TXlsSheetStream(TXlsSharedStrings& sst) : sst_(sst) {}
    void WriteRow(int row, const TRowCells& cells) override {
        // One buffer serves all rows, so its room is reused from row to row.
        scratch_.clear();
        AppendRowRecords(scratch_, row, cells, sst_);
        temp_.Write(scratch_);
    }
    // Lets Save ask for the size of the streamed rows before it copies them.
    TTempFile& Temp() { return temp_; }

private:
    TXlsSharedStrings& sst_;
    TTempFile temp_;
    std::string scratch_;
};
}  // namespace

// The stream keeps a reference to `strings`, which must outlive it.
std::unique_ptr<TSheetStream> NewXlsSheetStream(TXlsSharedStrings& strings) {
    return std::make_unique<TXlsSheetStream>(strings);
}

// ---- writing ----

namespace {
// Opens a substream. `type` says which kind: the workbook globals or one worksheet. A matching EOF
// record has to close it.
std::string BofRecord(uint16_t type) {
    std::string data;
    Put16(data, kBiff8);
    Put16(data, type);
    Put16(data, 0x0DBB);  // build
    Put16(data, 0x07CC);  // year
    Put32(data, 0);       // file history
    Put32(data, 0x0006);  // lowest version that can read the file
    std::string out;
    Record(out, kBof, data);
    return out;
}

// Builds the start of the globals, which is the same for every workbook. Save appends the sheet
// list, the shared strings and the closing EOF, so this must not end the substream itself.
std::string GlobalsPrefix() {
    std::string out = BofRecord(kGlobalsType);
    std::string data;
    Put16(data, 1200);  // code page: UTF-16
    Record(out, kCodePage, data);
    data.clear();
    for (uint16_t v : {0, 0, 0x4000, 0x2000, 0x0038, 0, 0, 1, 0x0258}) Put16(data, v);
    Record(out, kWindow1, data);
    data.clear();
    Put16(data, 0);  // dates count from 1900
    Record(out, kDateMode, data);
    data.clear();
    Put16(data, 1);  // full precision
    Record(out, kPrecision, data);
    // Four fonts (index 4 does not exist in BIFF), all 10-point Arial.
    data.clear();
    // The first value is the font height in twentieths of a point: 200 is 10 points.
    for (uint16_t v : {200, 0, 0x7FFF, 400, 0}) Put16(data, v);
    // The 5 is the length of the name that follows and must change along with it; the last 0 marks
    // the name as 8-bit characters.
    for (uint8_t v : {0, 0, 0, 0, 5, 0}) Put8(data, v);  // underline, family, charset, name
    data += "Arial";
    for (int i = 0; i < 4; ++i) Record(out, kFont, data);
    // 15 style formats and the one cell format every cell uses.
    for (int i = 0; i < 16; ++i) {
        data.clear();
        Put16(data, 0);                         // font
        Put16(data, 0);                         // number format: General
        Put16(data, i < 15 ? 0xFFF5 : 0x0001);  // style or cell, locked
        Put8(data, 0x20);                       // bottom aligned
        Put8(data, 0);
        Put8(data, 0);
        Put8(data, i < 15 ? 0xF4 : 0);
        Put32(data, 0);
        Put32(data, 0);
        Put16(data, 0x20C0);  // default pattern colours
        Record(out, kXf, data);
    }
    data.clear();
    Put16(data, 0x8000);  // built-in style "Normal" on style format 0
    Put8(data, 0);
    Put8(data, 0xFF);
    Record(out, kStyle, data);
    return out;
}

// One sheet's substream in the order it is written: Head, the rows in the sheet's temporary file
// if it has any, then Tail. Only the small parts and the rows still in memory are held here.
struct TSheetPieces {
    TWorksheet* Sheet;
    std::string Head, Tail;
    // Bytes of all three parts together; the positions of the later sheets are summed from it.
    uint64_t Size;
};

// A buffered output file whose failures raise EOutputError. Errors name the workbook's file, not
// the temporary path that is really open.
class TOutFile {
public:
    TOutFile(const std::string& path, const std::string& fileName)
        : file_(std::fopen(path.c_str(), "wb")), fileName_(fileName) {
        if (!file_) Fail();
        std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
    }
    ~TOutFile() {
        if (file_) std::fclose(file_);
    }
    void Write(const char* data, size_t size) {
        if (size && std::fwrite(data, 1, size, file_) != size) Fail();
    }
    void Close() {
        FILE* f = file_;
        // Cleared before closing, so that the destructor does not close the file a second time
        // when fclose fails and Fail throws.
        file_ = nullptr;
        if (std::fclose(f) != 0) Fail();
    }

private:
    // Reads errno, so it has to be called right after the failed operation.
    [[noreturn]] void Fail() { throw EOutputError(errno, fileName_); }
    FILE* file_;
    std::string fileName_;
};
}  // namespace

// Works in two passes, because the globals come first in the stream but depend on the sheets. The
// first pass encodes the rows still in memory, which completes the shared strings, and measures
// each sheet. Then the globals are built, the sheet positions filled in and everything is written
// in order.
void TXlsWriter::Save(TWorkbook& workbook, const std::string& path) {
    TXlsSharedStrings& sst = TSheetParts::SharedStrings(workbook);
    std::vector<TSheetPieces> pieces;
    for (TWorksheet* sheet : TSheetParts::Sheets(workbook)) {
        TSheetPieces p{sheet, BofRecord(kWorksheetType), {}, 0};
        std::string data;
        Put32(data, 0);
        // Rows and columns are given as the last used one plus 1: a sheet filled up to row 9 and
        // column 2 stores 10 and 3. An empty sheet, with -1 for both, stores 0 and 0.
        Put32(data, static_cast<uint32_t>(sheet->LastRow() + 1));
        Put16(data, 0);
        Put16(data, static_cast<uint16_t>(sheet->LastColumn() + 1));
        Put16(data, 0);
        Record(p.Head, kDimensions, data);
        // These rows all come after the streamed ones, so placing them in the tail keeps the sheet
        // in row order.
        for (const auto& [row, cells] : TSheetParts::Rows(*sheet))
            AppendRowRecords(p.Tail, row, cells, sst);
        data.clear();
        Put16(data, pieces.empty() ? 0x06B6 : 0x00B6);  // the first sheet is the selected one
        for (uint16_t v : {0, 0, 0x40, 0, 0, 0, 0}) Put16(data, v);
        Record(p.Tail, kWindow2, data);
        Record(p.Tail, kEof, {});
        // The cast relies on the stream being one made by NewXlsSheetStream. It is null for a
        // sheet none of whose rows went out.
        auto* stream = static_cast<TXlsSheetStream*>(TSheetParts::Stream(*sheet));
        p.Size = p.Head.size() + p.Tail.size() + (stream ? stream->Temp().Size() : 0);
        pieces.push_back(std::move(p));
    }

    std::string globals = GlobalsPrefix();
    std::vector<size_t> offsetAt;
    for (const auto& p : pieces) {
        std::u16string name = CodePage::Utf8ToUtf16(p.Sheet->Name());
        bool compressed = Compressible(name);
        std::string data;
        // The 4 skips the record header, so this is where the position field, the first of the
        // data, will lie in `globals`.
        offsetAt.push_back(globals.size() + 4);
        Put32(data, 0);  // stream position of the sheet, filled in below
        Put8(data, TSheetParts::Visibility(*p.Sheet));
        Put8(data, 0);  // worksheet
        // One byte is enough, as names are cut to kMaxSheetNameLength units.
        Put8(data, static_cast<uint8_t>(name.size()));
        Put8(data, compressed ? 0 : 1);
        PutChars(data, name, compressed);
        Record(globals, kBoundSheet, data);
    }
    // The globals open the stream, so their size so far is also the stream position of the SST
    // record. This has to follow the first pass, which gave the strings their numbers.
    sst.AppendRecords(globals, globals.size());
    Record(globals, kEof, {});
    // The first sheet starts right after the globals, whose size is final from here on; the loop
    // below only overwrites bytes already there.
    uint64_t position = globals.size();
    for (size_t i = 0; i < pieces.size(); ++i) {
        // Sheet positions are 32-bit fields. The check comes before the output file is opened, so
        // nothing is written for a workbook refused here.
        if (position > UINT32_MAX)
            throw EWorkbookError(workbook.FileName(), "the workbook is too large for an XLS file");
        // Overwrites the placeholder, lowest byte first: position 0x1234 becomes 34 12 00 00.
        for (int k = 0; k < 4; ++k)
            globals[offsetAt[i] + k] = static_cast<char>(position >> (8 * k));
        // Size must equal what is written for the sheet below, or the later sheets would not begin
        // where listed. After the last sheet, `position` is the length of the whole stream, which
        // WriteCompoundFile is given.
        position += pieces[i].Size;
    }

    TOutFile file(path, workbook.FileName());
    TByteSink out = [&](const char* data, size_t size) { file.Write(data, size); };
    // The parts go out in exactly the order in which their positions were added up.
    WriteCompoundFile(out, u"Workbook", position, [&](const TByteSink& sink) {
        sink(globals.data(), globals.size());
        for (auto& p : pieces) {
            sink(p.Head.data(), p.Head.size());
            if (auto* stream = static_cast<TXlsSheetStream*>(TSheetParts::Stream(*p.Sheet)))
                stream->Temp().CopyTo(sink);
            sink(p.Tail.data(), p.Tail.size());
        }
    });
    // Closing flushes the last buffered bytes and can fail, for instance on a full disk. Left to
    // the destructor, that failure would go unnoticed.
    file.Close();
}

// ---- reading ----

namespace {
// Walks the records of a stream; strings may go on in CONTINUE records.
class TRecordCursor {
public:
    // Keeps only a view of the stream, which must outlive the cursor. `pos` has to be the start of
    // a record.
    TRecordCursor(TWorkbookLoader& loader, std::string_view stream, size_t pos)
        : loader_(loader), stream_(stream), next_(pos) {}
    // Moves to the next record; false at the end of the stream.
    bool Next(uint16_t& type) {
        // Fewer than 4 bytes left counts as the end, not as damage; callers that still expect a
        // record raise their own error.
        if (next_ + 4 > stream_.size()) return false;
        type = Get16(stream_, next_);
        size_t length = Get16(stream_, next_ + 2);
        if (next_ + 4 + length > stream_.size())
            loader_.Fail("a record runs past the stream's end");
        data_ = stream_.substr(next_ + 4, length);
        at_ = 0;
        next_ += 4 + length;
        return true;
    }
    std::string_view Data() const { return data_; }
    bool AtEnd() const { return at_ >= data_.size(); }
    // Checks against the current record only and never moves on to a CONTINUE record. It counts
    // from the read position, which is the record's start until something is read.
    void Need(size_t n) {
        if (at_ + n > data_.size()) loader_.Fail("a record is shorter than its content");
    }
    uint8_t U8() {
        Need(1);
        return static_cast<uint8_t>(data_[at_++]);
    }
    uint16_t U16() {
        Need(2);
        at_ += 2;
        return Get16(data_, at_ - 2);
    }
    uint32_t U32() {
        Need(4);
        at_ += 4;
        return Get32(data_, at_ - 4);
    }
    void Skip(size_t n) { at_ += n; }
    // Goes on in the CONTINUE record that follows; false when there is none.
    bool Continue() {
        // Looks at the next record and steps back if it is of another type, so that the following
        // Next returns it again. The current data may already have been replaced by then, so after
        // false a caller must not go on reading the old record.
        size_t saved = next_;
        uint16_t type;
        if (Next(type) && type == kContinue) return true;
        next_ = saved;
        return false;
    }
    // A Unicode string: its length (8 or 16 bits) and flags, then the characters.
    std::string String(bool shortLength) {
        // A string may also begin at the start of a CONTINUE record, when the record before ended
        // exactly with the previous string.
        if (AtEnd() && !Continue()) loader_.Fail("a string is cut off");
        size_t count = shortLength ? U8() : U16();
        uint8_t flags = U8();
        // These optional sizes stand before the characters, although the data they measure comes
        // after them.
        size_t runs = (flags & 0x08) ? U16() : 0;
        size_t extra = (flags & 0x04) ? U32() : 0;
        std::u16string text;
        text.reserve(count);
        bool wide = flags & 0x01;
        while (text.size() < count) {
            if (AtEnd()) {
                if (!Continue()) loader_.Fail("a string is cut off");
                // Each CONTINUE record that carries on the characters begins with a new flag byte,
                // so a string can change between 8-bit and 16-bit characters on the way.
                wide = U8() & 0x01;
            }
            size_t n = std::min(count - text.size(), (data_.size() - at_) / (wide ? 2 : 1));
            // Happens when a single byte is left for a 16-bit character; without this check the
            // loop would never end.
            if (n == 0) loader_.Fail("a string is cut off");
            for (size_t i = 0; i < n; ++i) text += wide ? U16() : U8();
        }
        // Formatting runs and phonetic data follow the characters; they are not kept.
        for (size_t skip = 4 * runs + extra; skip > 0;) {
            if (AtEnd() && !Continue()) loader_.Fail("a string is cut off");
            size_t n = std::min(skip, data_.size() - at_);
            at_ += n;
            skip -= n;
        }
        return CodePage::Utf16ToUtf8(text);
    }

private:
    TWorkbookLoader& loader_;
    std::string_view stream_;
    size_t next_;
    std::string_view data_;
    size_t at_ = 0;
};

// Unpacks the 4-byte number form. Bit 1 chooses between a 30-bit signed integer and the upper 30
// bits of a double; bit 0 says the value was stored times 100. For 0x1EF both bits are set: 495 >>
// 2 is 123, and divided by 100 it is 1.23.
double RkValue(uint32_t rk) {
    double value;
    if (rk & 0x02) {
        // The shift is done on the signed value to keep the sign: 0xFFFFFFFE gives -1.
        value = static_cast<int32_t>(rk) >> 2;
    } else {
        // The two flag bits are masked out and the lower half of the double is zero.
        uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&value, &bits, 8);
    }
    return (rk & 0x01) ? value / 100 : value;
}

TCellValue NumberCell(double v) {
    return {TCellType::Number, v, {}};
}
TCellValue BoolErrCell(uint8_t value, bool isError) {
    if (!isError) return {TCellType::Boolean, value ? 1.0 : 0.0, {}};
    for (const auto& e : kErrorCodes)
        if (e.Code == value) return {TCellType::Error, 0, e.Text};
    return {TCellType::Error, 0, "#N/A"};
}

// A sheet as the globals list it. Position counts from the start of the stream, and Type 0 is a
// worksheet.
struct TSheetEntry {
    uint32_t Position;
    uint8_t Visibility, Type;
    std::string Name;
};

// Reads one sheet substream from its BOF to the matching EOF and hands the cells to the loader.
// `sst` must already be complete, since text cells hold only an index into it.
void ReadSheet(TWorkbookLoader& loader, TWorksheet& sheet, std::string_view stream, size_t pos,
               const std::vector<std::string>& sst) {
    TRecordCursor cursor(loader, stream, pos);
    uint16_t type;
    if (!cursor.Next(type) || type != kBof) loader.Fail("a sheet does not begin where listed");
    int depth = 1;                            // charts inside a sheet bring their own BOF ... EOF
    int formulaRow = -1, formulaColumn = -1;  // a formula whose text result follows
    while (depth > 0) {
        if (!cursor.Next(type)) loader.Fail(fmt::format("sheet \"{}\" is cut off", sheet.Name()));
        // A chart's BOF raises the depth to 2 and its records are passed over until its EOF brings
        // it back to 1. The sheet's own EOF makes it 0 and ends the loop.
        if (type == kBof) ++depth;
        if (type == kEof) --depth;
        if (depth != 1) continue;
        std::string_view d = cursor.Data();
        // Cell records begin with row, column and format, 2 bytes each. The row comes first in the
        // record, but SetCell takes the column first.
        auto cellAt = [&](TCellValue value) {
            cursor.Need(6);
            loader.SetCell(sheet, Get16(d, 2), Get16(d, 0), std::move(value));
        };
        switch (type) {
            case kLabelSst: {
                cursor.Need(10);
                uint32_t index = Get32(d, 6);
                if (index >= sst.size()) loader.Fail("a cell refers to a missing shared string");
                cellAt({TCellType::Text, 0, sst[index]});
                break;
            }
            case kNumber:
                cursor.Need(14);
                cellAt(NumberCell(GetDouble(d, 6)));
                break;
            case kRk:
                cursor.Need(10);
                cellAt(NumberCell(RkValue(Get32(d, 6))));
                break;
            case kMulRk: {
                cursor.Need(6);
                int row = Get16(d, 0), first = Get16(d, 2);
                // After row and first column come 6 bytes for each cell, a format and a packed
                // number, and at the end 2 bytes for the last column, hence the - 2. A record of
                // 24 bytes holds 3 cells. The Need(6) above keeps the subtraction from wrapping
                // round.
                for (size_t i = 0; 4 + 6 * i + 6 <= d.size() - 2; ++i)
                    loader.SetCell(sheet, first + static_cast<int>(i), row,
                                   NumberCell(RkValue(Get32(d, 4 + 6 * i + 2))));
                break;
            }
            case kLabel:
            case kRString: {
                int row = cursor.U16(), col = cursor.U16();
                // Steps over the cell format, so that the string is read from its length on.
                cursor.U16();
                loader.SetCell(sheet, col, row, {TCellType::Text, 0, cursor.String(false)});
                break;
            }
            case kBoolErr:
                cursor.Need(8);
                cellAt(BoolErrCell(static_cast<uint8_t>(d[6]), d[7] != 0));
                break;
            case kFormula: {
                cursor.Need(14);
                // The 8 bytes of the result are a double unless the top two are 0xFFFF, a pattern
                // no finite number has. Then the first byte gives the kind: 0 text, 1 Boolean, 2
                // error, 3 empty text, with the value of a Boolean or error two bytes further on.
                if (Get16(d, 12) != 0xFFFF) {
                    cellAt(NumberCell(GetDouble(d, 6)));
                } else if (d[6] == 0) {
                    // The text itself comes in a later STRING record, which names no cell, so the
                    // place is remembered until then.
                    formulaRow = Get16(d, 0);
                    formulaColumn = Get16(d, 2);
                } else if (d[6] == 1 || d[6] == 2) {
                    cellAt(BoolErrCell(static_cast<uint8_t>(d[8]), d[6] == 2));
                } else if (d[6] == 3) {
                    cellAt({TCellType::Text, 0, {}});
                }
                break;
            }
            case kString:
                // A STRING record with no formula waiting for it is ignored. The reset below lets
                // each formula take one text only.
                if (formulaRow >= 0)
                    loader.SetCell(sheet, formulaColumn, formulaRow,
                                   {TCellType::Text, 0, cursor.String(false)});
                formulaRow = -1;
                break;
            default:
                break;
        }
    }
}
}  // namespace

// Takes the workbook stream out of the compound file, reads the globals for the sheet list and the
// shared strings, then visits each worksheet at its listed position. Problems are reported through
// the loader, so that they name the file.
void ReadXlsWorkbook(TWorkbookLoader& loader, const std::string& bytes) {
    std::string stream;
    try {
        TCompoundFileReader file(bytes);
        if (!file.ReadStream(u"Workbook", stream)) {
            if (file.ReadStream(u"Book", stream))
                loader.Fail("it is an Excel 5.0/95 workbook, which is not supported");
            loader.Fail("it holds no workbook stream");
        }
    } catch (const EWorkbookError& e) {
        // The Fail calls inside the try block land here as well and pass on unchanged. An error
        // made without a file name has the same text in Reason() and what(), and gets the name
        // below.
        if (e.Reason() != e.what()) throw;  // already names the file
        loader.Fail(e.Reason());
    }

    TRecordCursor cursor(loader, stream, 0);
    uint16_t type;
    if (!cursor.Next(type) || type != kBof || cursor.Data().size() < 4 ||
        Get16(cursor.Data(), 0) != kBiff8 || Get16(cursor.Data(), 2) != kGlobalsType)
        loader.Fail("it is not a BIFF8 (Excel 97 or later) workbook");
    std::vector<TSheetEntry> sheets;
    std::vector<std::string> sst;
    for (;;) {
        if (!cursor.Next(type)) loader.Fail("the workbook globals are cut off");
        if (type == kEof) break;
        if (type == kFilePass) loader.Fail("it is encrypted");
        if (type == kBoundSheet) {
            TSheetEntry entry;
            entry.Position = cursor.U32();
            entry.Visibility = cursor.U8() & 0x03;
            entry.Type = cursor.U8();
            entry.Name = cursor.String(true);
            sheets.push_back(std::move(entry));
        } else if (type == kSst && loader.ReadsCells()) {
            // The total number of uses is skipped; only the count of distinct strings is needed.
            cursor.U32();
            uint32_t unique = cursor.U32();
            // Each string takes at least three bytes, so the stream bounds the count.
            sst.reserve(std::min<size_t>(unique, stream.size() / 3));
            for (uint32_t i = 0; i < unique; ++i) {
                // A table that ends early is accepted here; a cell that refers to one of the
                // absent strings is refused in ReadSheet.
                if (cursor.AtEnd() && !cursor.Continue()) break;  // fewer than announced
                sst.push_back(cursor.String(false));
            }
        }
    }
    // Starts only after the globals are read to their end, because the sheet list can come before
    // the strings that the cells need.
    for (const auto& entry : sheets) {
        if (entry.Type != 0) continue;  // charts, macro sheets and modules hold no cells
        if (entry.Position >= stream.size()) loader.Fail("a sheet lies beyond the stream's end");
        TWorksheet& sheet = loader.AddSheet(entry.Name, entry.Visibility);
        // With only the sheet list wanted, the sheets are added without their substreams being
        // opened, just as the shared strings were passed over above.
        if (loader.ReadsCells()) ReadSheet(loader, sheet, stream, entry.Position, sst);
    }
    if (sheets.empty()) loader.Fail("it lists no sheets");
}

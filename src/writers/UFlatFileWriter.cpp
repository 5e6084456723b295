#include "writers/UFlatFileWriter.h"

#include <cerrno>
#include <cstdio>

#include "platform/UCodePage.h"
#include "platform/UExceptions.h"
#include "platform/UFileUtil.h"

TEncodingForm EncodingFormOf(const std::string& name) {
    if (name == "ANSI") return {TTextEncoding::Ansi, {}};
    if (name == "UTF-8") return {TTextEncoding::Utf8, {}};
    if (name == "UTF-8 + BOM") return {TTextEncoding::Utf8, "\xEF\xBB\xBF"};
    if (name == "Unicode") return {TTextEncoding::Utf16LE, "\xFF\xFE"};
    if (name == "Unicode Big Endian") return {TTextEncoding::Utf16BE, "\xFE\xFF"};
    if (name.find("UTF-8") != std::string::npos) return {TTextEncoding::Utf8, {}};
    return {TTextEncoding::Utf16LE, {}};
}

std::string CharsetNameOf(const std::string& encodingName) {
    switch (EncodingFormOf(encodingName).Encoding) {
        case TTextEncoding::Ansi:
            return "windows-1252";
        case TTextEncoding::Utf8:
            return "UTF-8";
        default:
            return "UTF-16";
    }
}

namespace {

char* PutUnit(char* dest, char16_t unit, bool bigEndian) {
    char high = static_cast<char>(unit >> 8);
    char low = static_cast<char>(unit & 0xFF);
    dest[0] = bigEndian ? high : low;
    dest[1] = bigEndian ? low : high;
    return dest + 2;
}

void AppendUtf16(std::string& out, std::string_view utf8, bool bigEndian) {
    // Each UTF-8 byte gives at most two bytes: write in place, then cut to the real length.
    size_t start = out.size();
    out.resize(start + utf8.size() * 2);
    char* dest = out.data() + start;
    CodePage::ForEachUtf16Unit(
        utf8, [&dest, bigEndian](char16_t unit) { dest = PutUnit(dest, unit, bigEndian); });
    out.resize(static_cast<size_t>(dest - out.data()));
}

}  // namespace

void AppendEncoded(std::string& out, std::string_view utf8, TTextEncoding encoding) {
    switch (encoding) {
        case TTextEncoding::Ansi:
            CodePage::AppendAnsi(out, utf8);
            break;
        case TTextEncoding::Utf8:
            out.append(utf8);
            break;
        case TTextEncoding::Utf16LE:
            AppendUtf16(out, utf8, false);
            break;
        case TTextEncoding::Utf16BE:
            AppendUtf16(out, utf8, true);
            break;
    }
}

TFlatFileWriter::~TFlatFileWriter() = default;  // an unfinished file is dropped

void TFlatFileWriter::OpenFile() {
    if (IsFileOpen()) CloseFile();
    EnsureFolder();
    Output.Open(ExpandedFileName);
    Unfinished = true;
    TEncodingForm form = EncodingFormOf(Encoding);
    OpenEncoding = form.Encoding;
    Pending.clear();
    Pending.reserve(kBlockSize + kBlockSize / 4);
    Pending.append(form.ByteOrderMark);
}

void TFlatFileWriter::WriteText(std::string_view text) {
    if (!IsFileOpen()) throw EInOutError(EBADF, ExpandedFileName);
    // Flushing before the text is added keeps a failed write from taking this text along
    // with it: the caller's record is either pending in full or reported as failed.
    if (Pending.size() >= kBlockSize) Flush();
    AppendEncoded(Pending, text, OpenEncoding);
}

void TFlatFileWriter::Flush() {
    size_t written = 0;
    int error = Output.WriteAll(Pending, written);
    Pending.erase(0, written);
    if (error) throw EInOutError(error, ExpandedFileName);
}

void TFlatFileWriter::CloseFile() {
    try {
        Flush();
    } catch (...) {
        Pending.clear();
        Output.Abort();
        throw;
    }
    Output.Commit();
}

void TFlatFileWriter::AfterWork() {
    if (IsFileOpen()) CloseFile();
    Unfinished = false;
}

bool TFlatFileWriter::AbortWork() {
    if (!Unfinished) return false;
    Unfinished = false;
    Pending.clear();
    return Output.Abort();
}

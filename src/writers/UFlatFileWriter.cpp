#include "writers/UFlatFileWriter.h"

#include <cctype>
#include <cerrno>
#include <cstdio>

#include "platform/UCodePage.h"
#include "platform/UExceptions.h"
#include "platform/UFileUtil.h"

std::string CanonicalEncodingName(const std::string& name) {
    std::string key;
    for (char c : name)
        if (!std::isspace(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '+')
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const std::pair<const char*, const char*> kSpellings[] = {
        {"ansi", "ANSI"},
        {"windows1252", "ANSI"},
        {"cp1252", "ANSI"},
        {"win1252", "ANSI"},
        {"utf8", "UTF-8"},
        {"utf8bom", "UTF-8 + BOM"},
        {"utf8sig", "UTF-8 + BOM"},
        {"unicode", "Unicode"},
        {"utf16", "Unicode"},
        {"utf16le", "Unicode"},
        {"unicodebigendian", "Unicode Big Endian"},
        {"utf16be", "Unicode Big Endian"},
    };
    for (const auto& [spelling, canonical] : kSpellings)
        if (key == spelling) return canonical;
    return {};
}

void RaiseUnknownEncoding(const std::string& name) {
    throw EVellmarError("Unknown encoding \"" + name +
                        "\". Use one of: ANSI, UTF-8, UTF-8 + BOM, Unicode, Unicode Big Endian.");
}

TEncodingForm EncodingFormOf(const std::string& name) {
    std::string canonical = name.empty() ? "UTF-8" : CanonicalEncodingName(name);
    if (canonical == "ANSI") return {TTextEncoding::Ansi, {}};
    if (canonical == "UTF-8") return {TTextEncoding::Utf8, {}};
    if (canonical == "UTF-8 + BOM") return {TTextEncoding::Utf8, "\xEF\xBB\xBF"};
    if (canonical == "Unicode") return {TTextEncoding::Utf16LE, "\xFF\xFE"};
    if (canonical == "Unicode Big Endian") return {TTextEncoding::Utf16BE, "\xFE\xFF"};
    RaiseUnknownEncoding(name);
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
    Output.Open(ExpandedFileName, OutputCompression());
    Unfinished = true;
    TEncodingForm form = EncodingFormOf(Encoding);
    OpenEncoding = form.Encoding;
    Pending.clear();
    Pending.reserve(kBlockSize + kBlockSize / 4);
    Pending.append(form.ByteOrderMark);
}

void TFlatFileWriter::WriteText(std::string_view text) {
    if (!IsFileOpen()) throw EOutputError(EBADF, ExpandedFileName);
    if (Pending.size() >= kBlockSize) Flush();
    if (OpenEncoding == TTextEncoding::Utf8 && text.size() >= kBlockSize) {
        // A record this long goes to the file as it is, not through a second copy of it.
        Flush();
        Output.Write(text);
        return;
    }
    AppendEncoded(Pending, text, OpenEncoding);
}

void TFlatFileWriter::Flush() {
    Output.Write(Pending);
    Pending.clear();
}

void TFlatFileWriter::CloseFile() {
    try {
        Flush();
    } catch (...) {
        Pending.clear();
        Output.Abort();
        throw;
    }
    Output.Commit(CommitCheck());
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

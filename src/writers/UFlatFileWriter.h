#pragma once
// A file writer that writes text: folder creation, the one-generation ".bak" backup, the
// byte-order mark and the text encoding. Output is converted per line and written in large
// blocks.
#include <string>
#include <string_view>

#include "platform/UOutputFile.h"
#include "writers/UFileWriter.h"

// The byte form of an encoding name.
enum class TTextEncoding { Ansi, Utf8, Utf16LE, Utf16BE };
struct TEncodingForm {
    TTextEncoding Encoding;
    std::string_view ByteOrderMark;
};
// The name of one of the five encodings ("ANSI", "UTF-8", "UTF-8 + BOM", "Unicode",
// "Unicode Big Endian") for the name or a common spelling of it, letter case, blanks,
// "-", "_" and "+" aside ("utf8", "UTF-8-SIG", "cp1252", "UTF-16LE", "utf-16be"); empty for
// any other name.
std::string CanonicalEncodingName(const std::string& name);
// "Unknown encoding \"name\". Use one of: ANSI, UTF-8, UTF-8 + BOM, Unicode, Unicode Big
// Endian."
[[noreturn]] void RaiseUnknownEncoding(const std::string& name);
// The byte form of an encoding named as CanonicalEncodingName accepts it (UTF-8 for a
// writer given no name); raises RaiseUnknownEncoding's error for any other name.
TEncodingForm EncodingFormOf(const std::string& name);
// The character-set name that documents declare for the bytes of an encoding: "UTF-8",
// "UTF-16" (either byte order, with or without a mark) or "windows-1252" for "ANSI", whose
// bytes are that code page.
std::string CharsetNameOf(const std::string& encodingName);
// Appends the UTF-8 text to `out` in the given encoding.
void AppendEncoded(std::string& out, std::string_view utf8, TTextEncoding encoding);

class TFlatFileWriter : public TFileWriter {
public:
    // Bytes collected before one write to the file.
    static constexpr size_t kBlockSize = 256 * 1024;

    ~TFlatFileWriter() override;

    // Begins the file (see TOutputFile: it replaces the previous one, which becomes its
    // ".bak", once complete) and writes the byte-order mark.
    void OpenFile();
    // Appends the text in the bytes of the encoding, adding nothing. A failed write raises
    // EOutputError: the output cannot be completed any more.
    void WriteText(std::string_view text);
    // Writes what is pending and puts the complete file in place.
    void AfterWork() override;
    // Drops the unfinished file; the previous output and its ".bak" stay as they were.
    bool AbortWork() override;
    bool IsFileOpen() const { return Output.IsOpen(); }

protected:
    std::string Line;  // the pending record

private:
    // Writes the pending bytes.
    void Flush();
    void CloseFile();

    TOutputFile Output;
    bool Unfinished = false;  // created by OpenFile and not yet closed by AfterWork
    TTextEncoding OpenEncoding = TTextEncoding::Utf8;
    std::string Pending;
};

#pragma once
// Streaming compression of an output file: gzip (TParallelDeflater) or zstd. The bytes of the file
// go in as they are written, the compressed stream comes out in pieces, and Finish ends it.
#include <memory>
#include <string>
#include <string_view>

enum class TCompressionKind { None, Gzip, Zstd };

struct TCompression {
    TCompressionKind Kind = TCompressionKind::None;
    int Level = 0;  // 0: the kind's default (gzip 3, zstd 3)
};

// "none", "gzip" or "zstd" (letter case ignored; an empty text is none); raises
// "Unknown compression \"x\". Use one of: none, gzip, zstd." for any other text.
TCompressionKind CompressionKindOf(const std::string& name);
const char* CompressionName(TCompressionKind kind);
// The compression a file name asks for: ".gz" gzip, ".zst" zstd (letter case ignored).
TCompressionKind CompressionOfFileName(const std::string& fileName);
// The levels each kind takes (gzip 1-9, zstd 1-19); raises naming the range otherwise.
void CheckCompressionLevel(const TCompression& compression);

class TCompressor {
public:
    virtual ~TCompressor() = default;
    // Appends to `out` the compressed form of the bytes so far (possibly nothing yet).
    virtual void Compress(std::string_view bytes, std::string& out) = 0;
    // Appends the end of the compressed stream.
    virtual void Finish(std::string& out) = 0;
};

// A compressor of the kind; null for none.
std::unique_ptr<TCompressor> NewCompressor(const TCompression& compression);

#pragma once
// One-shot compression of a block of bytes (a page of a columnar file): snappy's raw format,
// a gzip member, or a zstd frame.
#include <memory>
#include <string>
#include <string_view>

struct ZSTD_CCtx_s;
struct z_stream_s;

enum class TBlockCodec { None, Snappy, Gzip, Zstd };

// "none", "snappy", "gzip" or "zstd" (letter case ignored); raises "Unknown compression \"x\".
// Use one of: zstd, snappy, gzip, none." for any other text.
TBlockCodec BlockCodecOf(const std::string& name);
const char* BlockCodecName(TBlockCodec codec);

// Compresses blocks one after the other with one codec, keeping the codec's working memory
// from one block to the next: the pages of a file are many.
class TBlockCompressor {
public:
    explicit TBlockCompressor(TBlockCodec codec);
    ~TBlockCompressor();
    TBlockCompressor(const TBlockCompressor&) = delete;
    TBlockCompressor& operator=(const TBlockCompressor&) = delete;

    // Appends the compressed form of `block` to `out` (the block itself for None).
    void Compress(std::string_view block, std::string& out);

private:
    void CompressGzip(std::string_view block, std::string& out);

    TBlockCodec Codec;
    ZSTD_CCtx_s* Zstd = nullptr;
    std::unique_ptr<z_stream_s> Gzip;
};

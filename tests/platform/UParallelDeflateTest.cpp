// The deflate stream made on every core is read back by zlib's own inflate: it must give
// exactly the bytes written, in one stream ending where the output ends.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

#include "platform/UExceptions.h"
#include "platform/UParallelDeflate.h"

namespace {

constexpr size_t kBlock = TParallelDeflater::kBlockBytes;

// Inflates a raw deflate stream; `complete` tells whether it ended with its final block and
// nothing after it.
std::string Inflate(const std::string& compressed, bool& complete) {
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    z.avail_in = static_cast<uInt>(compressed.size());
    std::string out;
    char buffer[1 << 16];
    int result = Z_OK;
    do {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        result = inflate(&z, Z_SYNC_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    } while (result == Z_OK && (z.avail_in > 0 || z.avail_out == 0));
    complete = result == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return out;
}

std::string Random(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// Rows much like a sheet's: repetitive, with numbers that change.
std::string Rows(size_t size) {
    std::string rows;
    for (int i = 0; rows.size() < size; ++i)
        rows += "<row r=\"" + std::to_string(i) + "\"><c r=\"A" + std::to_string(i) + "\"><v>" +
                std::to_string(i * 7919 % 100003) + "</v></c></row>";
    rows.resize(size);
    return rows;
}

struct TCompressed {
    std::string Bytes;
    uint32_t Crc;
    uint64_t Size;
};

TCompressed Compress(const std::string& input, size_t piece, int level = 1) {
    TParallelDeflater deflater(level);
    TCompressed result;
    TDeflateSink sink = [&](std::string_view bytes) { result.Bytes += bytes; };
    for (size_t at = 0; at < input.size(); at += piece)
        deflater.Write(std::string_view(input).substr(at, piece), sink);
    deflater.Finish(sink);
    result.Crc = deflater.Crc();
    result.Size = deflater.Size();
    return result;
}

uint32_t Crc(const std::string& bytes) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

}  // namespace

// Every level of each deflate underneath (1 to 3 the fast one, above zlib; 0 the default),
// at the lengths and cuts where joining blocks could go wrong.
TEST(ParallelDeflate, InflatesToTheBytesWrittenWithTheirChecksum) {
    struct Case {
        const char* name;
        std::string input;
        size_t piece;
    };
    // A run of one byte and a character of several bytes, each cut by the first block's end.
    std::string run = Rows(2 * kBlock);
    run.replace(kBlock - 3000, 6000, 6000, 'a');
    std::string characters;
    while (characters.size() < 2 * kBlock + 1) characters += "\xC3\xA9\xE2\x82\xAC";  // 5 bytes
    const Case cases[] = {
        {"nothing", "", 1},
        {"one byte", "x", 1},
        {"one block exactly", Rows(kBlock), kBlock},
        {"a block and a byte", Rows(kBlock + 1), 4096},
        {"many blocks in odd pieces", Rows(9 * kBlock + 17), 77777},
        {"a run over the cut", run, 100000},
        {"characters cut by the block's end", characters, 65536},
        {"incompressible", Random(3 * kBlock + 5, 1), 65536},
        {"one write of many blocks", Rows(6 * kBlock), 6 * kBlock},
    };
    for (int level : {0, 1, 2, 3, 6, 9})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at level " + std::to_string(level));
            TCompressed compressed = Compress(c.input, c.piece, level);
            bool complete = false;
            EXPECT_EQ(Inflate(compressed.Bytes, complete), c.input);
            EXPECT_TRUE(complete);
            EXPECT_EQ(compressed.Crc, Crc(c.input));
            EXPECT_EQ(compressed.Size, c.input.size());
        }
    for (int level : {1, 3, 9}) {
        SCOPED_TRACE(level);
        EXPECT_LT(Compress(Rows(9 * kBlock), 65536, level).Bytes.size(), 9 * kBlock / 4);
        // What does not compress is stored, not swollen.
        EXPECT_LT(Compress(Random(4 * kBlock, 3), 65536, level).Bytes.size(),
                  4 * kBlock + 4 * kBlock / 100);
    }
}

// A block reaches back into the one before it: of noise repeated over many blocks, each
// block after the first pays for the noise again (as literals) only when it is not primed,
// as after a flush that lets the buffers go. The fast deflate's levels 1 and 2 find matches
// only up to about 8 KiB back, even within a block.
TEST(ParallelDeflate, EachBlockIsPrimedWithTheBytesBeforeIt) {
    for (auto [level, noiseBytes] : {std::pair{1, 4096}, {3, 16384}, {9, 16384}}) {
        SCOPED_TRACE(level);
        std::string noise = Random(noiseBytes, 2);
        std::string input;
        while (input.size() < 8 * kBlock) input += noise;
        TCompressed primed = Compress(input, 50000, level);
        bool complete = false;
        EXPECT_EQ(Inflate(primed.Bytes, complete), input);
        EXPECT_TRUE(complete);

        TParallelDeflater deflater(level);
        std::string unprimed;
        TDeflateSink sink = [&](std::string_view piece) { unprimed += piece; };
        for (size_t at = 0; at < input.size(); at += kBlock) {
            deflater.Write(std::string_view(input).substr(at, kBlock), sink);
            deflater.Flush(sink, true);
        }
        deflater.Finish(sink);
        EXPECT_EQ(Inflate(unprimed, complete), input);
        EXPECT_LT(primed.Bytes.size() + 7 * noise.size() / 2, unprimed.size());
    }
}

// What a flush hands on ends on a byte boundary and inflates to all that was written so far;
// writing goes on after it, with or without the buffers kept, in the same stream.
TEST(ParallelDeflate, AFlushEndsTheBytesSoFarAndTheStreamGoesOn) {
    const std::string first = Rows(2 * kBlock + 999), second = Rows(kBlock / 3),
                      third = Rows(3 * kBlock);
    for (int level : {1, 9})
        for (bool release : {false, true}) {
            SCOPED_TRACE(std::string(release ? "buffers let go" : "buffers kept") + " at level " +
                         std::to_string(level));
            TParallelDeflater deflater(level);
            std::string bytes;
            TDeflateSink sink = [&](std::string_view piece) { bytes += piece; };
            deflater.Write(first, sink);
            deflater.Flush(sink, release);
            bool complete = true;
            EXPECT_EQ(Inflate(bytes, complete), first);
            EXPECT_FALSE(complete);
            EXPECT_EQ(deflater.Crc(), Crc(first));
            deflater.Write(second, sink);
            deflater.Flush(sink, release);
            deflater.Flush(sink, release);  // nothing new: nothing added
            EXPECT_EQ(Inflate(bytes, complete), first + second);
            deflater.Write(third, sink);
            deflater.Finish(sink);
            EXPECT_EQ(Inflate(bytes, complete), first + second + third);
            EXPECT_TRUE(complete);
            EXPECT_EQ(deflater.Crc(), Crc(first + second + third));
            EXPECT_THROW(deflater.Write(first, sink), EVellmarError);
        }
}

TEST(ParallelDeflate, RefusesALevelDeflateHasNot) {
    for (int level : {-2, 10}) EXPECT_THROW(TParallelDeflater{level}, EVellmarError) << level;
}

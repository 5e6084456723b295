#pragma once
// Compound files (the OLE2 container an XLS workbook lives in): reading one stream out of
// a file's bytes, and writing a file that holds one stream.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Reads the streams of a compound file held in memory. Every position and chain read from
// the file is checked, so damaged files raise EWorkbookError (without a file name) instead
// of reading out of bounds or looping.
class TCompoundFileReader {
public:
    explicit TCompoundFileReader(std::string_view bytes);
    // The content of the stream with that name directly below the root storage (letter
    // case ignored); false when there is none.
    bool ReadStream(std::u16string_view name, std::string& content) const;

private:
    struct TEntry {
        std::u16string Name;
        uint8_t Type = 0;  // 1 storage, 2 stream, 5 root
        uint32_t Left = 0, Right = 0, Child = 0, Start = 0;
        uint64_t Size = 0;
    };
    std::string_view Sector(uint32_t index) const;
    std::string ReadChain(uint32_t start, uint64_t size, bool mini) const;

    std::string_view bytes_;
    uint32_t sectorShift_ = 9;
    uint32_t sectorCount_ = 0;
    std::vector<uint32_t> fat_, miniFat_;
    std::vector<TEntry> entries_;
    std::string miniStream_;
};

using TByteSink = std::function<void(const char*, size_t)>;

// Writes a compound file with one stream named `streamName` below the root. `produce` must
// hand exactly `size` bytes to the sink it gets. Streams shorter than 4096 bytes are padded
// with zeros to that length so that they never need the small-stream area.
void WriteCompoundFile(const TByteSink& out, std::u16string_view streamName, uint64_t size,
                       const std::function<void(const TByteSink&)>& produce);

#pragma once
// A columnar file written one row group at a time. Each column's rows are cut into data pages
// of about 1 MiB as they come; a worker thread encodes (dictionary where the values repeat,
// definition and repetition levels in the RLE/bit-packed hybrid) and compresses each page
// while the next rows fill, so a row group is held compressed until it is full (by data
// bytes or rows); the worker then writes it column chunk by column chunk, with min, max and
// null count per chunk, while the next row group fills. The footer (format version 2, Thrift
// compact protocol) follows the last row group. Values are given in their plain encoding; a
// row is begun, filled column by column and committed, or dropped whole.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/UBlockCodec.h"

namespace Parquet {

enum class TPhysical : int32_t {
    Boolean = 0,
    Int32 = 1,
    Int64 = 2,
    Float = 4,
    Double = 5,
    ByteArray = 6,
    FixedLenByteArray = 7,
};

enum class TLogical : uint8_t {
    None,
    String,
    Json,
    Uuid,
    Date,
    TimeMicros,
    TimestampLocal,  // isAdjustedToUTC=false
    TimestampUtc,    // isAdjustedToUTC=true
    Int16,
    Int32,
    Int64,
    Decimal,
};

struct TColumnSpec {
    std::string Name;
    TPhysical Physical = TPhysical::ByteArray;
    TLogical Logical = TLogical::None;
    int32_t TypeLength = 0;  // bytes of a FixedLenByteArray value
    int32_t Precision = 0;   // of a Decimal
    int32_t Scale = 0;
    bool List = false;  // a LIST of optional elements of this type
    // A DECIMAL whose scale RaiseDecimalScale may raise until the first row group is written:
    // its values wait unencoded until then.
    bool ScaleFromValues = false;

    bool operator==(const TColumnSpec&) const = default;
};

struct TFileOptions {
    TBlockCodec Codec = TBlockCodec::Zstd;
    int64_t RowGroupBytes = 128LL * 1024 * 1024;
    int64_t RowGroupRows = 1000000;
    int64_t PageBytes = 1024 * 1024;
};

// The bytes of a file go to the sink in order, from the worker thread but for the leading
// magic and the footer; it raises when they cannot be written.
using TByteSink = std::function<void(std::string_view)>;

class TFileEncoder {
public:
    // `outputName` names the file in the error of a page the worker failed to encode.
    TFileEncoder(std::vector<TColumnSpec> columns, TFileOptions options, TByteSink sink,
                 std::string outputName);
    ~TFileEncoder();
    TFileEncoder(const TFileEncoder&) = delete;
    TFileEncoder& operator=(const TFileEncoder&) = delete;

    const std::vector<TColumnSpec>& Columns() const { return Specs; }

    // Writes the leading magic bytes.
    void Begin();
    // Starts a row; a row begun and not committed is dropped by the next BeginRow or Finish.
    // Once the worker has failed (a page it could not encode, bytes the sink refused), this,
    // CommitRow and Finish raise its failure as an EOutputError: the file cannot be completed.
    void BeginRow();
    // The value of column `index` in the current row, in its plain encoding (a byte array's
    // bytes without their length).
    void Null(size_t index);
    void Value(size_t index, std::string_view plain);
    // A list value of column `index`: BeginList, then ListNull or ListValue per element.
    void BeginList(size_t index);
    void ListNull(size_t index);
    void ListValue(size_t index, std::string_view plain);
    // Counts the row in; a full row group is written out.
    void CommitRow();
    // Writes what is pending and the footer with the key-value metadata.
    void Finish(const std::vector<std::pair<std::string, std::string>>& keyValues,
                const std::string& createdBy);

    // Raises the scale of a DECIMAL column of ScaleFromValues held as FIXED_LEN_BYTE_ARRAY to
    // `scale`, its held values multiplied to keep them; only before the first row group is
    // handed to the worker, and the caller sees that the values still fit the precision.
    void RaiseDecimalScale(size_t index, int32_t scale);

    int64_t RowCount() const { return Rows; }
    // The row groups handed to the worker to be written.
    size_t RowGroupCount() const { return HandedGroups; }
    // Bytes held for the row group being filled.
    int64_t HeldBytes() const;

private:
    // Rows of one column not yet encoded, in their plain encoding.
    struct TRawPage {
        std::vector<uint8_t> Def;
        std::vector<uint8_t> Rep;
        std::string Values;  // a byte array's bytes follow their 4-byte length
        void Clear() {
            Def.clear();
            Rep.clear();
            Values.clear();
        }
    };
    struct TMark {
        size_t Def, Rep, Values;
    };
    // The distinct values of a column chunk in the order the indices name them.
    struct TDictionary {
        std::string Plain;             // the dictionary page's values
        std::vector<uint32_t> Starts;  // of each entry in Plain (a byte array: at its length)
        std::vector<uint64_t> Hashes;
        std::vector<uint32_t> Slots;  // open addressing: an entry + 1, or 0 when free
        size_t Count() const { return Starts.size(); }
        // The entry of `value`, added when new.
        uint32_t IndexOf(std::string_view value, int width);
        void Truncate(size_t count);
        void Rehash(size_t slots);
    };
    // A column chunk as far as its pages are encoded: the worker's while its row group fills,
    // the writer's once the worker has drained.
    struct TChunkState {
        std::vector<std::string> Pages;  // each data page's header and compressed bytes
        TDictionary Dictionary;
        bool DictionaryOff = false;  // its values (or the previous chunk's) did not repeat enough
        bool DictionaryUsed = false;
        int64_t Levels = 0;
        int64_t Values = 0;
        int64_t Nulls = 0;
        int64_t Uncompressed = 0;  // of the data pages, headers included
        int64_t Compressed = 0;
        std::optional<std::string> Min, Max;
    };
    struct TColumn {
        TRawPage Open;               // the rows not yet handed to the worker
        std::vector<TRawPage> Held;  // ScaleFromValues: the first row group's earlier pages
        TMark Mark{};
        bool ListOpen = false;  // the current row's list has no element yet
        TChunkState Chunk;
    };
    // A page of a column to encode or, when GroupRows is above 0, the row group of that many
    // rows whose pages were handed on before it, to write.
    struct TJob {
        size_t Column;
        TRawPage Page;
        int64_t GroupRows = 0;
    };
    struct TRowGroupMeta {
        std::vector<std::string> Chunks;  // ColumnChunk structs
        int64_t Rows = 0;
        int64_t UncompressedBytes = 0;
        int64_t CompressedBytes = 0;
        int64_t FileOffset = 0;
    };

    void AppendValue(TRawPage& page, const TColumnSpec& spec, std::string_view plain);
    void Rollback();
    // Hands the column's open page to the worker (or holds it while its scale may rise).
    void CutPage(size_t index);
    void Queue(TJob&& job);
    // Waits until the worker has done every job handed to it; raises what it failed with.
    void Drain();
    [[noreturn]] void RaiseFailure();
    void Work();
    void EncodePage(size_t index, const TRawPage& page);
    // Appends a page's header and its compressed bytes to `out`; returns its uncompressed and
    // compressed sizes with the header.
    std::pair<int64_t, int64_t> AppendPage(std::string& out, const TColumnSpec& spec,
                                           bool dictionary, int32_t numValues, int32_t encoding);
    // Hands the row group's pages on, then the row group to be written.
    void FlushRowGroup();
    void WriteRowGroup(int64_t rows);
    void WriteChunk(size_t index, TRowGroupMeta& group);
    void Emit(std::string_view bytes);

    std::vector<TColumnSpec> Specs;
    TFileOptions Options;
    TByteSink Sink;
    std::string OutputName;
    std::vector<TColumn> ColumnStates;
    bool RowOpen = false;
    int64_t Rows = 0;
    int64_t GroupRows = 0;
    int64_t GroupCutBytes = 0;  // of the row group's pages handed on
    size_t HandedGroups = 0;
    // The worker's (and the writer's before the first job and once drained).
    int64_t Offset = 0;
    std::vector<TRowGroupMeta> Groups;

    // Between the writer and the worker.
    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<TJob> Jobs;
    std::vector<TRawPage> Spare;  // encoded pages' buffers, for the writer to fill again
    bool Busy = false;            // the worker is doing a job
    bool Stopping = false;
    std::exception_ptr Failure;
    std::atomic<bool> Failed{false};  // Failure is set: read without the lock at each row
    // The worker's (and the writer's once drained).
    TBlockCompressor Compressor;
    std::string Page, Compressed, Header;
    std::vector<std::string_view> Views;
    std::vector<uint32_t> Indices;
    std::thread Worker;
};

// Appends the RLE/bit-packed hybrid encoding of `values` at `bitWidth` bits each.
void AppendHybrid(std::string& out, const uint32_t* values, size_t count, int bitWidth);

}  // namespace Parquet

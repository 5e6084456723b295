// The columnar file encoder (pages, levels, dictionaries, row groups and the compact-protocol
// footer) over fuzzed typed rows, read back by a minimal reader of our own: the footer as
// compact Thrift, then every page of every column chunk, decompressed and decoded. What is
// read must equal what was written: the schema, the row count, the key-values, each row's
// values (NULLs, lists, empty lists, NULL elements) and each chunk's null count, with every
// value inside its chunk's minimum and maximum.
//
// The bytes: the first gives the column count (1 to 6), then one byte per column its type
// (bits 0-2) and whether it is a list (bit 3); three bytes the compression, the page size and
// the row-group limits. The rest are rows: a row byte (15 of 16: a row begun and dropped),
// then per column a control byte and its value's bytes (see ValueFrom).
#include <snappy-c.h>
#include <zlib.h>
#include <zstd.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "UFuzzSupport.h"
#include "platform/UThriftCompact.h"
#include "writers/UParquetFile.h"

using namespace FuzzSupport;
using Parquet::TColumnSpec;
using Parquet::TLogical;
using Parquet::TPhysical;
using Thrift::TCompactReader;
using Thrift::TType;

namespace {

// The fuzzer's bytes, read from the front; past their end every read gives 0.
struct TBytes {
    std::string_view Data;
    size_t Pos = 0;
    bool Done() const { return Pos >= Data.size(); }
    uint8_t Byte() { return Done() ? 0 : static_cast<uint8_t>(Data[Pos++]); }
    // The result has exactly n bytes: what is left of the input, then zeros. With 3 bytes left,
    // Take(8) gives those 3 and five zeros. The start is clamped because substr throws past the
    // end, and Pos may already lie there, since it moves on by the full n.
    std::string Take(size_t n) {
        std::string out(Data.substr(std::min(Pos, Data.size()), n));
        Pos += n;
        out.resize(n, '\0');
        return out;
    }
};

// A kind of 13 gives a list of strings: 13 % 8 is 5 and bit 3 is set. The index makes each name
// distinct, and ReadBack looks for these names in the footer's schema.
TColumnSpec SpecOf(uint8_t kind, size_t index) {
    TColumnSpec spec;
    spec.Name = "c" + std::to_string(index);
    spec.List = (kind & 8) != 0;
    switch (kind % 8) {
        case 0:
            spec.Physical = TPhysical::Boolean;
            break;
        case 1:
            spec.Physical = TPhysical::Int32;
            spec.Logical = TLogical::Int32;
            break;
        case 2:
            spec.Physical = TPhysical::Int64;
            spec.Logical = TLogical::TimestampUtc;
            break;
        case 3:
            spec.Physical = TPhysical::Float;
            break;
        case 4:
            spec.Physical = TPhysical::Double;
            break;
        case 5:
            spec.Physical = TPhysical::ByteArray;
            spec.Logical = TLogical::String;
            break;
        case 6:
            spec.Physical = TPhysical::FixedLenByteArray;
            spec.Logical = TLogical::Decimal;
            spec.TypeLength = 16;
            spec.Precision = 38;
            spec.Scale = 3;
            break;
        default:
            spec.Physical = TPhysical::FixedLenByteArray;
            spec.Logical = TLogical::Uuid;
            spec.TypeLength = 16;
            break;
    }
    return spec;
}

// A width of 0 means the length varies, and ReadChunk then expects a length before each value. The
// Boolean's 1 is its size in a TCell; in a page eight of them share a byte.
size_t WidthOf(const TColumnSpec& spec) {
    switch (spec.Physical) {
        case TPhysical::Boolean:
            return 1;
        case TPhysical::Int32:
        case TPhysical::Float:
            return 4;
        case TPhysical::Int64:
        case TPhysical::Double:
            return 8;
        case TPhysical::FixedLenByteArray:
            return static_cast<size_t>(spec.TypeLength);
        case TPhysical::ByteArray:
            break;
    }
    return 0;
}

// A plain value: a byte array's length (0 to 63) and bytes, else the type's width in bytes
// (a Boolean's lowest bit).
std::string ValueFrom(const TColumnSpec& spec, TBytes& in) {
    if (spec.Physical == TPhysical::ByteArray) return in.Take(in.Byte() % 64);
    if (spec.Physical == TPhysical::Boolean)
        return std::string(1, static_cast<char>(in.Byte() & 1));
    return in.Take(WidthOf(spec));
}

// A cell as written and as read: NULL, a value, or a list of elements that may be NULL.
struct TCell {
    // A NULL list has Null set, while an empty list has Null cleared and no Elements. Equality
    // compares all three members, so a NULL cell must keep Value and Elements empty on both the
    // written and the read side.
    bool Null = true;
    std::string Value;
    std::vector<std::optional<std::string>> Elements;
    bool operator==(const TCell&) const = default;
};

// ---- the reader ----

struct TNode {
    // One node stands for any Thrift value, and Type tells which of the other members is filled.
    // Fields are keyed by their numeric id, which is how the checks below name them.
    TType Type = TType::Stop;
    int64_t Int = 0;
    std::string Bytes;
    std::map<int16_t, TNode> Fields;
    std::vector<TNode> Items;
    // The dereference relies on Require not returning when its condition is false. Optional fields
    // must be asked for with Has first.
    const TNode& At(int16_t id) const {
        auto it = Fields.find(id);
        Require(it != Fields.end(), "a field the reader needs is present");
        return it->second;
    }
    bool Has(int16_t id) const { return Fields.count(id) != 0; }
};

// Declared ahead because ReadValue and ReadStruct call each other for nested structs and lists.
TNode ReadStruct(TCompactReader& r);

TNode ReadValue(TCompactReader& r, TType type) {
    TNode node;
    node.Type = type;
    switch (type) {
        // A Boolean field carries its value in its type code, so nothing more is read from the
        // input.
        case TType::True:
            node.Int = 1;
            break;
        case TType::False:
            break;
        case TType::Byte:
            node.Int = static_cast<int8_t>(r.ReadByte());
            break;
        case TType::I16:
        case TType::I32:
        case TType::I64:
            node.Int = r.ReadInt();
            break;
        case TType::Binary:
            node.Bytes = std::string(r.ReadBinary());
            break;
        case TType::Struct:
            return ReadStruct(r);
        case TType::List: {
            // The header names one element type for the whole list, so each element is read with
            // that type and has none of its own.
            auto list = r.ListHeader();
            for (uint32_t i = 0; i < list.Size; ++i) node.Items.push_back(ReadValue(r, list.Type));
            break;
        }
        default:
            Require(false, "the footer holds only the types the encoder writes");
    }
    return node;
}

TNode ReadStruct(TCompactReader& r) {
    TNode node;
    node.Type = TType::Struct;
    // Compact Thrift can write a field's id as its distance from the previous id in the same
    // struct, so a nested struct has to be entered before its first field is read.
    r.EnterStruct();
    for (auto field = r.NextField(); field.Type != TType::Stop; field = r.NextField())
        node.Fields[field.Id] = ReadValue(r, field.Type);
    return node;
}

// The codec is the number from the chunk's metadata. One without a branch here leaves ok false and
// fails the final check, as does output of any length other than the page header's.
std::string Decompress(int64_t codec, std::string_view in, size_t size) {
    std::string out(size, '\0');
    bool ok = false;
    if (codec == 0) {
        ok = in.size() == size;
        out.assign(in);
    } else if (codec == 1) {
        // Snappy takes the buffer's capacity in length and puts the real output size there, so the
        // comparison after the call also catches a page that is too short.
        size_t length = size;
        ok = snappy_uncompress(in.data(), in.size(), out.data(), &length) == SNAPPY_OK &&
             length == size;
    } else if (codec == 2) {
        z_stream stream{};
        // 15 is the largest window and the added 16 makes zlib expect a gzip header and trailer,
        // not its own wrapper.
        ok = inflateInit2(&stream, 15 + 16) == Z_OK;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        stream.avail_in = static_cast<uInt>(in.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(size);
        // The output buffer has exactly the stated size, so a longer stream cannot reach
        // Z_STREAM_END, and total_out catches a shorter one.
        ok = ok && inflate(&stream, Z_FINISH) == Z_STREAM_END && stream.total_out == size;
        inflateEnd(&stream);
    } else if (codec == 6) {
        // On failure zstd returns an error code in the same size_t, a huge number that does not
        // equal the page size, so one comparison covers both errors and wrong lengths.
        ok = ZSTD_decompress(out.data(), size, in.data(), in.size()) == size;
    }
    Require(ok, "a page decompresses to its stated size");
    return out;
}

// Reads `count` values of the RLE/bit-packed hybrid at `bitWidth` from `at`.
std::vector<uint32_t> ReadHybrid(std::string_view page, size_t& at, size_t end, int bitWidth,
                                 size_t count) {
    std::vector<uint32_t> values;
    // Seven bits per byte, lowest first, with the top bit set while more follow: AC 02 gives 44 +
    // (2 << 7) = 300. Ten bytes that all ask for another are refused.
    auto varint = [&] {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            Require(at < end, "a hybrid header lies inside its bytes");
            auto b = static_cast<uint8_t>(page[at++]);
            v |= static_cast<uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
        Require(false, "a hybrid header is a varint");
        return v;
    };
    while (values.size() < count) {
        uint64_t header = varint();
        // The header's lowest bit picks the kind and the rest is a count. 3 means one group of
        // eight packed values, which at a width of 2 takes 2 bytes; 300 means a single value
        // repeated 150 times.
        if (header & 1) {
            size_t n = (header >> 1) * 8;
            size_t bytes = n * static_cast<size_t>(bitWidth) / 8;
            Require(at + bytes <= end, "bit-packed values lie inside their bytes");
            for (size_t i = 0; i < n; ++i) {
                uint32_t v = 0;
                for (int b = 0; b < bitWidth; ++b) {
                    // Values are packed from each byte's lowest bit upward and may cross bytes. At
                    // width 3, value 2 takes bits 6 to 8: the top two of byte 0 and the lowest of
                    // byte 1.
                    size_t bit = i * static_cast<size_t>(bitWidth) + static_cast<size_t>(b);
                    if (static_cast<uint8_t>(page[at + bit / 8]) >> (bit % 8) & 1) v |= 1u << b;
                }
                // Packed values come in eights, so the last group may hold padding. Values beyond
                // count are dropped, but the position still moves over the whole group.
                if (values.size() < count) values.push_back(v);
            }
            at += bytes;
        } else {
            // A run's value is stored in whole bytes, so a width of 9 takes 2. Widths of at most
            // 32 keep this to 4 bytes and the shift below within a uint32_t; ReadChunk checks that
            // before it calls.
            size_t width = (static_cast<size_t>(bitWidth) + 7) / 8;
            Require(at + width <= end && (header >> 1) > 0, "a run lies inside its bytes");
            uint32_t v = 0;
            for (size_t b = 0; b < width; ++b)
                v |= static_cast<uint32_t>(static_cast<uint8_t>(page[at + b])) << (8 * b);
            at += width;
            for (uint64_t i = 0; i < (header >> 1) && values.size() < count; ++i)
                values.push_back(v);
        }
    }
    return values;
}

std::vector<uint32_t> ReadLevels(std::string_view page, size_t& at, int maxLevel, size_t count) {
    Require(at + 4 <= page.size(), "a level block has its length");
    uint32_t length;
    // The file holds this length in little-endian order and the copy keeps the bytes as they are,
    // so the reader counts on a little-endian host.
    std::memcpy(&length, page.data() + at, 4);
    at += 4;
    size_t end = at + length;
    Require(end <= page.size(), "a level block lies inside its page");
    // The width is the number of bits the highest level needs: 1 for a maximum of 1, and 2 for the
    // 3 of a list's definition levels.
    auto levels = ReadHybrid(page, at, end, maxLevel > 1 ? 2 : 1, count);
    // A repeated value fills a whole byte even at width 1 or 2, so it could exceed the maximum;
    // packed bits alone would not show that.
    for (uint32_t level : levels)
        Require(static_cast<int>(level) <= maxLevel, "a level is in range");
    // The block's own length decides where the next part begins, not the place where the last
    // needed level was found.
    at = end;
    return levels;
}

// Only the sign of the result counts. Integers compare as signed numbers; the rest compare as
// unsigned bytes, with a prefix before the longer text, so "ab" comes before "abc".
int Compare(const TColumnSpec& spec, const std::string& a, const std::string& b) {
    if (spec.Physical == TPhysical::Int32) {
        int32_t x, y;
        std::memcpy(&x, a.data(), 4);
        std::memcpy(&y, b.data(), 4);
        return x < y ? -1 : x > y;
    }
    if (spec.Physical == TPhysical::Int64) {
        int64_t x, y;
        std::memcpy(&x, a.data(), 8);
        std::memcpy(&y, b.data(), 8);
        return x < y ? -1 : x > y;
    }
    int order = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    return order != 0 ? order : (a.size() < b.size() ? -1 : a.size() > b.size());
}

// The cells of one column chunk, its pages read from the file.
std::vector<TCell> ReadChunk(std::string_view file, const TColumnSpec& spec, const TNode& meta) {
    // A list's definition level is 0 for a NULL list, 1 for an empty one, 2 for a NULL element and
    // 3 for a value. A plain column has just 0 for NULL and 1 for a value.
    const int maxDef = spec.List ? 3 : 1;
    const auto levels = static_cast<size_t>(meta.At(5).Int);
    const int64_t codec = meta.At(4).Int;
    // Reading starts at the dictionary page when the metadata gives its offset, else at the first
    // data page. The pages that follow are taken to lie one after another.
    size_t at = static_cast<size_t>(meta.Has(11) ? meta.At(11).Int : meta.At(9).Int);
    // Values gathers the non-NULL values of all data pages in order, with dictionary indexes
    // already resolved; defs and reps hold one entry per level, and reps stays empty unless the
    // column is a list.
    std::vector<std::string> dictionary, values;
    std::vector<uint32_t> defs, reps;
    const size_t width = WidthOf(spec);
    // Decodes count plain values at p and moves p past them. It serves both the dictionary page
    // and plain data pages. Ten Booleans take (10 + 7) / 8 = 2 bytes.
    auto plain = [&](std::string_view page, size_t& p, size_t count,
                     std::vector<std::string>& out) {
        if (spec.Physical == TPhysical::Boolean) {
            Require(p + (count + 7) / 8 <= page.size(), "packed Booleans lie inside their page");
            for (size_t i = 0; i < count; ++i)
                out.emplace_back(
                    1, static_cast<char>(static_cast<uint8_t>(page[p + i / 8]) >> (i % 8) & 1));
            p += (count + 7) / 8;
            return;
        }
        for (size_t i = 0; i < count; ++i) {
            size_t size = width;
            if (width == 0) {
                Require(p + 4 <= page.size(), "a byte array has its length");
                uint32_t length;
                std::memcpy(&length, page.data() + p, 4);
                p += 4;
                size = length;
            }
            Require(p + size <= page.size(), "a value lies inside its page");
            out.emplace_back(page.substr(p, size));
            p += size;
        }
    };
    while (defs.size() < levels) {
        Require(at < file.size(), "a page begins inside the file");
        // A page header states no length of its own, so the reader gets the rest of the file and
        // its position afterwards tells where the page's bytes begin.
        TCompactReader reader(file.substr(at));
        TNode header = ReadStruct(reader);
        at += reader.Position();
        const auto compressed = static_cast<size_t>(header.At(3).Int);
        Require(at + compressed <= file.size(), "a page lies inside the file");
        std::string page =
            Decompress(codec, file.substr(at, compressed), static_cast<size_t>(header.At(2).Int));
        at += compressed;
        size_t p = 0;
        if (header.At(1).Int == 2) {
            Require(dictionary.empty() && defs.empty(), "the dictionary page comes first");
            plain(page, p, static_cast<size_t>(header.At(7).At(1).Int), dictionary);
            continue;
        }
        Require(header.At(1).Int == 0, "a data page");
        const auto count = static_cast<size_t>(header.At(5).At(1).Int);
        // A count above zero makes the loop advance and gives r[0] below an element to look at.
        Require(count > 0 && defs.size() + count <= levels, "a page's levels are the chunk's");
        // Repetition levels stand before definition levels in the page, so the two must be read in
        // this order.
        if (spec.List) {
            auto r = ReadLevels(page, p, 1, count);
            Require(r[0] == 0, "a page begins with a row");
            reps.insert(reps.end(), r.begin(), r.end());
        }
        auto d = ReadLevels(page, p, maxDef, count);
        // A value is stored only where the level is at its maximum. For a list with levels 3, 2,
        // 3, 0 the page holds two values, and that is how many are decoded below.
        size_t present = 0;
        for (uint32_t level : d) present += static_cast<int>(level) == maxDef;
        defs.insert(defs.end(), d.begin(), d.end());
        if (header.At(5).At(2).Int == 8) {
            Require(!dictionary.empty() && p < page.size(), "dictionary indexes have their width");
            // A dictionary-coded page begins its values with one byte for the index width; the
            // hybrid runs then go to the page's end with no length before them.
            int bitWidth = static_cast<uint8_t>(page[p++]);
            Require(bitWidth >= 1 && bitWidth <= 32, "an index width");
            for (uint32_t index : ReadHybrid(page, p, page.size(), bitWidth, present)) {
                Require(index < dictionary.size(), "an index names a dictionary entry");
                values.push_back(dictionary[index]);
            }
        } else {
            Require(header.At(5).At(2).Int == 0, "plain or dictionary values");
            plain(page, p, present, values);
        }
        Require(p == page.size(), "a page holds nothing after its values");
    }
    Require(defs.size() == levels, "the chunk's pages hold its levels");
    // Statistics.
    const TNode& stats = meta.At(12);
    // Each level below the maximum counts, so in a list column an empty list and a NULL list add
    // one each, just as a NULL element does.
    int64_t nulls = 0;
    for (uint32_t level : defs) nulls += static_cast<int>(level) < maxDef;
    Require(stats.At(3).Int == nulls, "the null count is the chunk's");
    // Bounds are checked only where Compare's order fits the type. Floats and doubles, for one,
    // would be compared by their raw bytes, which is not numeric order.
    if (stats.Has(5) && (spec.Physical == TPhysical::Int32 || spec.Physical == TPhysical::Int64 ||
                         spec.Physical == TPhysical::ByteArray)) {
        for (const std::string& v : values)
            Require(Compare(spec, stats.At(6).Bytes, v) <= 0 &&
                        Compare(spec, v, stats.At(5).Bytes) <= 0,
                    "every value lies between the chunk's minimum and maximum");
    }
    // The cells.
    std::vector<TCell> cells;
    size_t next = 0;
    for (size_t i = 0; i < defs.size(); ++i) {
        // A repetition level of 0 opens a new row and 1 continues the list. Levels (0,3), (1,2),
        // (0,1) give two cells: a list of a value and a NULL, then an empty list. The first level
        // is 0 by the page check above, so back() has a cell.
        if (!spec.List || reps[i] == 0) cells.emplace_back();
        TCell& cell = cells.back();
        if (!spec.List) {
            if (defs[i] == 1) cell = {false, values[next++], {}};
            continue;
        }
        if (defs[i] >= 1) cell.Null = false;
        // An element added without an argument is an empty optional, which is how TCell holds a
        // NULL element.
        if (defs[i] == 2) cell.Elements.emplace_back();
        if (defs[i] == 3) cell.Elements.emplace_back(values[next++]);
    }
    Require(next == values.size(), "every value belongs to a level");
    return cells;
}

void ReadBack(const std::string& file, const std::vector<TColumnSpec>& specs,
              const std::vector<std::vector<TCell>>& rows,
              const std::vector<std::pair<std::string, std::string>>& keyValues) {
    // Twelve bytes are the two magics and the footer's length. Checking this first keeps the
    // subtractions below from wrapping around.
    Require(file.size() >= 12 && file.compare(0, 4, "PAR1") == 0 &&
                file.compare(file.size() - 4, 4, "PAR1") == 0,
            "the file begins and ends with its magic");
    uint32_t length;
    std::memcpy(&length, file.data() + file.size() - 8, 4);
    Require(length <= file.size() - 12, "the footer lies inside the file");
    // The footer ends 8 bytes before the file's end. In a file of 100 bytes with a footer of 30,
    // it starts at 62 and its length stands at 92.
    TCompactReader reader(std::string_view(file).substr(file.size() - 8 - length, length));
    TNode footer = ReadStruct(reader);
    Require(reader.Position() == length, "the footer ends where its length says");
    Require(footer.At(1).Int == 2, "format version 2");
    Require(footer.At(3).Int == static_cast<int64_t>(rows.size()), "the file's row count");
    // The schema: the root, then each column (a list as its three elements).
    const auto& schema = footer.At(2).Items;
    // The schema is a flat list in depth-first order with the root at 0. A plain column takes one
    // element and a list three: its name, the repeated group and the leaf called "element".
    size_t element = 1;
    Require(schema.at(0).At(5).Int == static_cast<int64_t>(specs.size()), "the root's children");
    for (const TColumnSpec& spec : specs) {
        if (spec.List) {
            Require(schema.at(element).At(4).Bytes == spec.Name, "a list's name");
            Require(schema.at(element + 1).At(3).Int == 2, "a list's repeated group");
            element += 2;
        }
        const TNode& leaf = schema.at(element++);
        Require(leaf.At(4).Bytes == (spec.List ? "element" : spec.Name), "a column's name");
        // This compares the enum's number directly, so TPhysical's values have to equal the type
        // codes in the file.
        Require(leaf.At(1).Int == static_cast<int64_t>(spec.Physical), "a column's type");
        if (spec.Physical == TPhysical::FixedLenByteArray)
            Require(leaf.At(2).Int == spec.TypeLength, "a column's width");
    }
    Require(element == schema.size(), "the schema holds the columns alone");
    std::vector<std::pair<std::string, std::string>> kv;
    for (const TNode& pair : footer.At(5).Items)
        kv.emplace_back(pair.At(1).Bytes, pair.At(2).Bytes);
    Require(kv == keyValues, "the key-values");
    // The rows, group by group.
    std::vector<std::vector<TCell>> read;
    for (const TNode& group : footer.At(4).Items) {
        const auto& chunks = group.At(1).Items;
        Require(chunks.size() == specs.size(), "a chunk per column");
        const auto groupRows = static_cast<size_t>(group.At(3).Int);
        Require(groupRows > 0, "a row group holds rows");
        // Chunks hold columns and the written data is held by rows, so room for the group's rows
        // is made first and each chunk then fills its own column in them.
        size_t first = read.size();
        read.resize(first + groupRows, std::vector<TCell>(specs.size()));
        for (size_t c = 0; c < specs.size(); ++c) {
            std::vector<TCell> cells = ReadChunk(file, specs[c], chunks[c].At(3));
            Require(cells.size() == groupRows, "a chunk holds its group's rows");
            for (size_t r = 0; r < groupRows; ++r) read[first + r][c] = std::move(cells[r]);
        }
    }
    Require(read == rows, "every row reads back as written");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TBytes in{AsText(data, size)};
    const size_t columns = 1 + in.Byte() % 6;
    std::vector<TColumnSpec> specs;
    for (size_t i = 0; i < columns; ++i) specs.push_back(SpecOf(in.Byte(), i));
    Parquet::TFileOptions options;
    const TBlockCodec codecs[] = {TBlockCodec::None, TBlockCodec::Snappy, TBlockCodec::Gzip,
                                  TBlockCodec::Zstd};
    options.Codec = codecs[in.Byte() % 4];
    // Page sizes run from 16 to 1024 bytes in steps of 16, small enough for a short input to fill
    // several pages.
    options.PageBytes = 16 + in.Byte() % 64 * 16;
    uint8_t limits = in.Byte();
    // The low five bits give 1 to 32 rows and the top three give the bytes. A limit byte of 69
    // means 6 rows and 64 + 2 * 512 = 1088 bytes.
    options.RowGroupRows = 1 + limits % 32;
    options.RowGroupBytes = 64 + (limits >> 5) * 512;

    // The encoder's sink appends here through a reference, so the string is declared before the
    // encoder and outlives it.
    std::string file;
    Parquet::TFileEncoder encoder(
        specs, options, [&](std::string_view bytes) { file += bytes; }, "fuzz");
    encoder.Begin();
    std::vector<std::vector<TCell>> rows;
    // The last value is kept per column, shared by cells and list elements, and a dropped row's
    // values stay in it.
    std::vector<std::string> last(columns);
    auto value = [&](size_t c, uint8_t control) {
        // Some values repeat the column's last one, so dictionaries come about.
        if ((control & 4) && !last[c].empty()) return last[c];
        return last[c] = ValueFrom(specs[c], in);
    };
    // Each pass takes at least the row byte, so the loop ends with the input.
    while (!in.Done()) {
        const bool dropped = in.Byte() % 16 == 15;
        encoder.BeginRow();
        std::vector<TCell> row(columns);
        // Past the input's end every control byte is 0: the row's remaining cells are NULL.
        for (size_t c = 0; c < columns; ++c) {
            uint8_t control = in.Byte();
            TCell& cell = row[c];
            if (control % 4 == 0) {
                encoder.Null(c);
                continue;
            }
            // Cleared before the list is read, so a list that gets no elements is expected back as
            // empty and not as NULL.
            cell.Null = false;
            if (!specs[c].List) {
                cell.Value = value(c, control);
                encoder.Value(c, cell.Value);
                continue;
            }
            encoder.BeginList(c);
            // The bits from 3 up give 0 to 4 elements: a control byte of 29 is not NULL (29 % 4 is
            // 1) and asks for 3. Each element then has a control byte of its own for NULL or
            // repetition.
            for (int e = 0; e < (control >> 3) % 5; ++e) {
                uint8_t elementControl = in.Byte();
                if (elementControl % 4 == 0) {
                    encoder.ListNull(c);
                    cell.Elements.emplace_back();
                } else {
                    cell.Elements.emplace_back(value(c, elementControl));
                    encoder.ListValue(c, *cell.Elements.back());
                }
            }
        }
        // The row was begun and filled but is never committed, and it is left out of rows, so
        // ReadBack fails if any of it reaches the file.
        if (dropped) continue;
        encoder.CommitRow();
        rows.push_back(std::move(row));
    }
    const std::vector<std::pair<std::string, std::string>> keyValues = {{"k", "v"}, {"", ""}};
    // The key-values go into the footer, so the file is complete only after Finish, and ReadBack
    // must come later.
    encoder.Finish(keyValues, "fuzz");
    ReadBack(file, specs, rows, keyValues);
    return 0;
}

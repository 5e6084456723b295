/*
 * Maps server column types to Parquet column specs and converts values from the server's text into
 * the plain encoding of those specs. ParquetColumnFor makes a plan from a type's OID and modifier;
 * AppendParquetValue then switches on the plan's kind to parse each text and append its bytes. An
 * array column's plan describes one element, so the array's text goes through SplitServerArray
 * first. DecimalDigitsOf measures a numeric text by the same split that AppendDecimal uses, so
 * both count digits alike. Text that does not fit its column raises an EVellmarError quoting its
 * start; nothing is rounded or cut to fit.
 */
#include "writers/UParquetValues.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/UExceptions.h"
#include "writers/UServerDateText.h"

namespace {

using Parquet::TLogical;
using Parquet::TPhysical;

// Array types and the types of their elements.
struct TArrayRow {
    uint32_t Array;
    uint32_t Element;
};
// An array type absent from this table is treated as a scalar, so ScalarFor's default case makes
// it a plain string column instead of a LIST.
constexpr TArrayRow kArrays[] = {
    {1000, 16},   {1001, 17},   {1002, 18},   {1003, 19},   {1005, 21},   {1007, 23},
    {1009, 25},   {1014, 1042}, {1015, 1043}, {1016, 20},   {1021, 700},  {1022, 701},
    {1115, 1114}, {1182, 1082}, {1183, 1083}, {1185, 1184}, {1187, 1186}, {1231, 1700},
    {1270, 1266}, {199, 114},   {2951, 2950}, {3807, 3802}, {143, 142},
};

// For numeric(10,2) the modifier is ((10 << 16) | 2) + 4 = 655366. A value below 4 means that no
// precision was declared.
constexpr int kVarHeaderSize = 4;  // numeric(p,s) arrives as ((p << 16) | s) + 4
// The most digits a DECIMAL holds in 16 bytes.
constexpr int kMaxDecimalDigits = 38;

std::optional<uint32_t> ElementOf(uint32_t oid) {
    for (const TArrayRow& row : kArrays)
        if (row.Array == oid) return row.Element;
    return std::nullopt;
}

// The bytes a signed big-endian number of `precision` decimal digits needs.
int32_t DecimalBytes(int precision) {
    // Finds the narrowest width whose signed range holds 10^precision - 1. Precision 19 needs 9
    // bytes, since 10^19 - 1 is above 2^63 - 1; precision 38 needs 16. Beyond 38 digits the
    // product would overflow __int128, so callers stay within kMaxDecimalDigits.
    __int128 largest = 1;
    for (int i = 0; i < precision; ++i) largest *= 10;
    largest -= 1;
    // Width 16 is accepted before the shift is evaluated, because 1 << 127 is not a positive
    // __int128 and the comparison would fail.
    for (int32_t bytes = 1; bytes <= 16; ++bytes)
        if (bytes == 16 || largest < (static_cast<__int128>(1) << (8 * bytes - 1))) return bytes;
    return 16;
}

// The mapping of one scalar type, or of an array's element type, before ParquetColumnFor adds the
// column name and turns it into a list.
struct TScalar {
    Parquet::TColumnSpec Spec;
    TParquetValueKind Kind;
    std::string Type;  // the server type's name for the log
};

// Only numeric reads `modifier` and `exactNumbers`. With `exactNumbers`, a numeric that cannot
// keep its declared precision and scale as a DECIMAL becomes text.
TScalar ScalarFor(uint32_t oid, int32_t modifier, bool exactNumbers) {
    using K = TParquetValueKind;
    auto spec = [](TPhysical physical, TLogical logical) {
        Parquet::TColumnSpec s;
        s.Physical = physical;
        s.Logical = logical;
        return s;
    };
    switch (oid) {
        case 16:
            return {spec(TPhysical::Boolean, TLogical::None), K::Boolean, "boolean"};
        case 17:
            return {spec(TPhysical::ByteArray, TLogical::None), K::HexBytes, "bytea"};
        case 20:
            return {spec(TPhysical::Int64, TLogical::Int64), K::Int64, "bigint"};
        case 21:
            return {spec(TPhysical::Int32, TLogical::Int16), K::Int32, "smallint"};
        case 23:
            return {spec(TPhysical::Int32, TLogical::Int32), K::Int32, "integer"};
        case 700:
            return {spec(TPhysical::Float, TLogical::None), K::Float, "real"};
        case 701:
            return {spec(TPhysical::Double, TLogical::None), K::Double, "double precision"};
        case 114:
        case 3802:
            return {spec(TPhysical::ByteArray, TLogical::Json), K::Text,
                    oid == 114 ? "json" : "jsonb"};
        case 1082:
            return {spec(TPhysical::Int32, TLogical::Date), K::Date, "date"};
        case 1083:
            return {spec(TPhysical::Int64, TLogical::TimeMicros), K::Time, "time"};
        case 1114:
            return {spec(TPhysical::Int64, TLogical::TimestampLocal), K::Timestamp, "timestamp"};
        case 1184:
            return {spec(TPhysical::Int64, TLogical::TimestampUtc), K::TimestampTz, "timestamptz"};
        case 2950: {
            Parquet::TColumnSpec s = spec(TPhysical::FixedLenByteArray, TLogical::Uuid);
            s.TypeLength = 16;
            return {s, K::Uuid, "uuid"};
        }
        case 1700: {
            // The physical type follows from the digits: 999,999,999 fits in 32 bits and 18 nines
            // fit in 64, while anything longer takes a fixed-length byte array. AppendDecimal
            // relies on these limits when it narrows the value.
            auto decimal = [&](int32_t precision, int32_t scale) {
                Parquet::TColumnSpec s = spec(precision <= 9    ? TPhysical::Int32
                                              : precision <= 18 ? TPhysical::Int64
                                                                : TPhysical::FixedLenByteArray,
                                              TLogical::Decimal);
                s.Precision = precision;
                s.Scale = scale;
                if (s.Physical == TPhysical::FixedLenByteArray)
                    s.TypeLength = DecimalBytes(precision);
                return s;
            };
            std::string name = "numeric";
            std::optional<int> declaredScale;
            if (modifier >= kVarHeaderSize) {
                int precision = ((modifier - kVarHeaderSize) >> 16) & 0xFFFF;
                // The scale is a signed 11-bit number (numeric(3,-2) is allowed).
                int scale = (modifier - kVarHeaderSize) & 0x7FF;
                // A scale of -2 is stored as 0x7FE = 2046; being above 1023 it becomes 2046 - 2048
                // = -2.
                if (scale > 0x3FF) scale -= 0x800;
                name = fmt::format("numeric({},{})", precision, scale);
                // Only declarations that a DECIMAL can express unchanged pass here. Others, such
                // as numeric(50,10), numeric(3,5) and numeric(3,-2), go on to become text or
                // DECIMAL(38,s), with s being 10, 5 and 0.
                if (precision >= 1 && precision <= kMaxDecimalDigits && scale >= 0 &&
                    scale <= precision)
                    return {decimal(precision, scale), K::Decimal, name};
                // The values of a negative scale are whole numbers.
                declaredScale = std::max(scale, 0);
            }
            // A scale above 38 would leave a DECIMAL(38,s) with more decimal places than digits,
            // so such a column is kept as text even when exact numbers are not asked for.
            if (exactNumbers || (declaredScale && *declaredScale > kMaxDecimalDigits))
                return {spec(TPhysical::ByteArray, TLogical::String), K::Text, name};
            if (declaredScale)
                return {decimal(kMaxDecimalDigits, *declaredScale), K::Decimal, name};
            // Without a declared scale the column starts at scale 0 and is flagged so that the
            // scale can be raised from the values. Precision 38 also makes it a
            // FIXED_LEN_BYTE_ARRAY, the form RaiseDecimalScale requires.
            TScalar scalar{decimal(kMaxDecimalDigits, 0), K::Decimal, name};
            scalar.Spec.ScaleFromValues = true;
            return scalar;
        }
        default: {
            static const std::pair<uint32_t, const char*> kNames[] = {
                {18, "\"char\""},   {19, "name"},        {25, "text"},
                {142, "xml"},       {1042, "character"}, {1043, "character varying"},
                {1186, "interval"}, {1266, "timetz"}};
            // Types without a case of their own are carried as the server's text; one that is not
            // in kNames shows its OID in the description, for example "type 600".
            std::string type = fmt::format("type {}", oid);
            for (const auto& [known, name] : kNames)
                if (known == oid) type = name;
            return {spec(TPhysical::ByteArray, TLogical::String), K::Text, type};
        }
    }
}

std::string PhysicalName(const Parquet::TColumnSpec& s) {
    switch (s.Physical) {
        case TPhysical::Boolean:
            return "BOOLEAN";
        case TPhysical::Int32:
            return "INT32";
        case TPhysical::Int64:
            return "INT64";
        case TPhysical::Float:
            return "FLOAT";
        case TPhysical::Double:
            return "DOUBLE";
        case TPhysical::ByteArray:
            return "BYTE_ARRAY";
        case TPhysical::FixedLenByteArray:
            return fmt::format("FIXED_LEN_BYTE_ARRAY({})", s.TypeLength);
    }
    return {};
}

// An empty result means the column has no logical type, and ParquetColumnFor then leaves out the
// parentheses in the description.
std::string LogicalName(const Parquet::TColumnSpec& s) {
    switch (s.Logical) {
        case TLogical::None:
            return {};
        case TLogical::String:
            return "STRING";
        case TLogical::Json:
            return "JSON";
        case TLogical::Uuid:
            return "UUID";
        case TLogical::Date:
            return "DATE";
        case TLogical::TimeMicros:
            return "TIME(MICROS)";
        case TLogical::TimestampLocal:
            return "TIMESTAMP(MICROS, isAdjustedToUTC=false)";
        case TLogical::TimestampUtc:
            return "TIMESTAMP(MICROS, isAdjustedToUTC=true)";
        case TLogical::Int16:
            return "INT(16)";
        case TLogical::Int32:
            return "INT(32)";
        case TLogical::Int64:
            return "INT(64)";
        case TLogical::Decimal:
            return fmt::format("DECIMAL({},{})", s.Precision, s.Scale);
    }
    return {};
}

// `what` continues the sentence after the quoted value. Only the first 80 bytes are quoted, so a
// huge value does not flood the message.
[[noreturn]] void Refuse(std::string_view text, const std::string& what) {
    throw EVellmarError(fmt::format("\"{}\" {}", text.substr(0, 80), what));
}

template <class T>
T WholeNumber(std::string_view text, const char* type) {
    T value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the end must be checked as well:
    // "12a" parses as 12 but is refused. Empty text and values beyond T's range come back as
    // errors.
    if (error != std::errc() || end != text.data() + text.size())
        Refuse(text, std::string("is not a whole number an ") + type + " holds.");
    return value;
}

// Copies the bytes in the host's order, which matches the little-endian plain encoding on
// little-endian machines.
template <class T>
void AppendLE(std::string& out, T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

template <class T>
T FloatNumber(std::string_view text) {
    // The server writes "Infinity" and "-Infinity"; the C library reads those too.
    T value{};
    // from_chars does not depend on the locale, so the decimal point is a dot whatever the process
    // has set. A number too large for T is an error and does not turn into infinity.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        Refuse(text, "is not a floating-point number.");
    return value;
}

using ServerDateText::IsInfinite;
using ServerDateText::ParseTime;

void AppendTimestamp(std::string_view text, bool withOffset, std::string& out) {
    if (IsInfinite(text)) Refuse(text, "has no time stamp value: an infinite time is no instant.");
    auto parts = ServerDateText::ParseDateText(text, true, withOffset);
    if (!parts) Refuse(text, "is not a time stamp in the server's ISO form.");
    // Computed in 128 bits so that a distant date cannot overflow before the range check below.
    __int128 micros = static_cast<__int128>(parts->Days) * 86400000000LL + parts->Micros;
    // The text gives local time at its offset, so the offset is subtracted to reach UTC. With Days
    // 1, Micros 0 and an offset of 7200 seconds, 86,400,000,000 - 7,200,000,000 = 79,200,000,000
    // is stored.
    if (parts->OffsetSeconds) micros -= static_cast<__int128>(*parts->OffsetSeconds) * 1000000;
    if (micros > std::numeric_limits<int64_t>::max() ||
        micros < std::numeric_limits<int64_t>::min())
        Refuse(text, "is outside the range of a time stamp in microseconds (64 bits).");
    AppendLE(out, static_cast<int64_t>(micros));
}

// A decimal's text split at its point: the sign, the whole digits without leading zeros and
// the fraction's without trailing ones.
struct TDecimalText {
    bool Negative = false;
    // Views into the text that was split, valid only as long as that text is.
    std::string_view Whole, Fraction;
};

// "-007.50" splits into Negative, Whole "7" and Fraction "5"; "0.00" leaves both parts empty,
// which reads as zero. `spec` serves only the error message.
TDecimalText SplitDecimal(const Parquet::TColumnSpec& spec, std::string_view text) {
    TDecimalText parts;
    std::string_view rest = text;
    if (!rest.empty() && (rest[0] == '-' || rest[0] == '+')) {
        parts.Negative = rest[0] == '-';
        rest.remove_prefix(1);
    }
    size_t point = rest.find('.');
    std::string_view whole = rest.substr(0, point);
    std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : rest.substr(point + 1);
    auto digits = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // One side of the point may be empty, so ".5" and "5." pass, but "." alone does not. Exponents
    // and spaces fail the digit test. NaN and the infinities get their own message, as they are
    // valid server values that a DECIMAL cannot represent.
    if (whole.size() + fraction.size() == 0 || !digits(whole) || !digits(fraction)) {
        if (text == "NaN" || text == "Infinity" || text == "-Infinity")
            Refuse(text,
                   fmt::format("is no number a DECIMAL({},{}) holds.", spec.Precision, spec.Scale));
        Refuse(text, "is not a decimal number.");
    }
    while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
    parts.Whole = whole;
    parts.Fraction = fraction;
    return parts;
}

// Stores the number multiplied by 10^Scale. For DECIMAL(10,2), "-12.5" becomes 12, then 125, is
// padded to 1250 and stored as -1250. Every check comes before the first byte is appended.
void AppendDecimal(const Parquet::TColumnSpec& spec, std::string_view text, std::string& out) {
    TDecimalText parts = SplitDecimal(spec, text);
    // Trailing zeros are already gone, so "1.500" fits a scale of 2 while "1.505" is refused.
    if (static_cast<int>(parts.Fraction.size()) > spec.Scale)
        Refuse(text, fmt::format("has more than {} decimal places.", spec.Scale));
    // The full scale counts, not just the fraction digits present, because the value is padded to
    // it: "123.4" needs 3 + 2 = 5 digits and does not fit DECIMAL(4,2).
    if (static_cast<int>(parts.Whole.size()) + spec.Scale > spec.Precision)
        Refuse(text, fmt::format("has more digits than DECIMAL({},{}) holds.", spec.Precision,
                                 spec.Scale));
    // At most 38 digits: the unscaled value fits in 127 bits.
    __int128 value = 0;
    for (char c : parts.Whole) value = value * 10 + (c - '0');
    for (char c : parts.Fraction) value = value * 10 + (c - '0');
    for (int i = static_cast<int>(parts.Fraction.size()); i < spec.Scale; ++i) value *= 10;
    if (parts.Negative) value = -value;
    // The casts lose nothing for specs from ScalarFor, which picks INT32 for at most 9 digits and
    // INT64 for at most 18.
    if (spec.Physical == TPhysical::Int32) {
        AppendLE(out, static_cast<int32_t>(value));
    } else if (spec.Physical == TPhysical::Int64) {
        AppendLE(out, static_cast<int64_t>(value));
    } else {
        // Big-endian two's complement in the column's width.
        for (int i = spec.TypeLength - 1; i >= 0; --i)
            out.push_back(static_cast<char>(static_cast<unsigned __int128>(value) >> (8 * i)));
    }
}

// By table: the digits of random bytes defeat branch prediction.
const std::array<int8_t, 256>& HexDigits() {
    // Built once, on the first call. Characters that are not hexadecimal digits map to -1, whose
    // sign bit AppendHex uses to detect them.
    static const std::array<int8_t, 256> table = [] {
        std::array<int8_t, 256> digits;
        digits.fill(-1);
        for (int i = 0; i < 10; ++i) digits['0' + i] = static_cast<int8_t>(i);
        for (int i = 0; i < 6; ++i) digits['a' + i] = digits['A' + i] = static_cast<int8_t>(10 + i);
        return digits;
    }();
    return table;
}

// `hex` holds the digits alone, while `text` is the whole value, passed for the error message.
void AppendHex(std::string_view hex, std::string_view text, std::string& out) {
    if (hex.size() % 2) Refuse(text, "is not hexadecimal bytes.");
    const std::array<int8_t, 256>& digits = HexDigits();
    size_t at = out.size();
    out.resize(at + hex.size() / 2);
    int invalid = 0;
    for (size_t i = 0; i < hex.size(); i += 2) {
        int high = digits[static_cast<unsigned char>(hex[i])];
        int low = digits[static_cast<unsigned char>(hex[i + 1])];
        // A valid digit is 0 to 15 and a bad one is -1, so a single bad digit makes `invalid`
        // negative for good. That allows one test after the loop instead of a branch per byte.
        invalid |= high | low;
        out[at + i / 2] = static_cast<char>(high * 16 + low);
    }
    if (invalid < 0) {
        // Drops the bytes written so far, so that a refused value leaves `out` as it was.
        out.resize(at);
        Refuse(text, "is not hexadecimal bytes.");
    }
}

}  // namespace

TParquetColumnPlan ParquetColumnFor(const std::string& name, TServerType type, bool asText,
                                    bool exactNumbers) {
    TParquetColumnPlan plan;
    // A text column, or a type with no OID, skips the type mapping altogether and takes its values
    // unchanged.
    if (asText || type.Oid == 0) {
        plan.Spec.Physical = TPhysical::ByteArray;
        plan.Spec.Logical = TLogical::String;
        plan.Kind = TParquetValueKind::Text;
        plan.Spec.Name = name;
        plan.Description = std::string(asText ? "text of the column map's format" : "text") +
                           " -> BYTE_ARRAY (STRING)";
        return plan;
    }
    std::optional<uint32_t> element = ElementOf(type.Oid);
    // An array's modifier is applied to its elements, so a numeric(10,2)[] column gets
    // DECIMAL(10,2) elements.
    TScalar scalar = ScalarFor(element.value_or(type.Oid), type.Modifier, exactNumbers);
    if (element) {
        scalar.Spec.List = true;
        // Inside an array's text a bytea carries a "\x" prefix, whereas HexBytes expects bare
        // digits, so the elements need a kind of their own.
        if (scalar.Kind == TParquetValueKind::HexBytes) scalar.Kind = TParquetValueKind::ArrayBytes;
        scalar.Type += "[]";
    }
    plan.Spec = scalar.Spec;
    plan.Spec.Name = name;
    plan.Kind = scalar.Kind;
    std::string logical = plan.Spec.ScaleFromValues
                              ? fmt::format(
                                    "DECIMAL({},s), s the decimal places of the first row "
                                    "group's values",
                                    kMaxDecimalDigits)
                              : LogicalName(plan.Spec);
    std::string leaf = PhysicalName(plan.Spec) + (logical.empty() ? "" : " (" + logical + ")");
    plan.Description = scalar.Type + " -> " + (plan.Spec.List ? "LIST of " + leaf : leaf);
    return plan;
}

// Compares only the specs, not the kind or the description. The order of the arguments matters:
// when `column` takes its scale from values, its own scale is still provisional and the file's is
// accepted in its place. The other fields, ScaleFromValues included, must be equal.
bool SameParquetColumn(const TParquetColumnPlan& column, const TParquetColumnPlan& file) {
    Parquet::TColumnSpec spec = column.Spec;
    if (spec.ScaleFromValues) spec.Scale = file.Spec.Scale;
    return spec == file.Spec;
}

// Counts only the digits that matter: "0012.340" gives 2 whole and 2 fraction digits, and zero
// gives none. Text that is no decimal number, NaN included, is refused here too.
TDecimalDigits DecimalDigitsOf(const Parquet::TColumnSpec& spec, std::string_view text) {
    TDecimalText parts = SplitDecimal(spec, text);
    return {static_cast<int>(parts.Whole.size()), static_cast<int>(parts.Fraction.size())};
}

// Appends to `out` without clearing it and adds no length before a byte array. For a list column
// `text` is a single element. A refused value leaves `out` unchanged, because each kind either
// checks before appending or takes its bytes back.
void AppendParquetValue(const TParquetColumnPlan& plan, std::string_view text, std::string& out) {
    using K = TParquetValueKind;
    switch (plan.Kind) {
        case K::Text:
            out.append(text);
            return;
        // The spellings are matched exactly, case included, and each value takes one whole byte, 0
        // or 1.
        case K::Boolean:
            if (text == "True" || text == "t" || text == "true")
                out.push_back(1);
            else if (text == "False" || text == "f" || text == "false")
                out.push_back(0);
            else
                Refuse(text, "is not a Boolean.");
            return;
        case K::Int32:
            AppendLE(out, WholeNumber<int32_t>(text, "INT32"));
            return;
        case K::Int64:
            AppendLE(out, WholeNumber<int64_t>(text, "INT64"));
            return;
        case K::Float:
            AppendLE(out, FloatNumber<float>(text));
            return;
        case K::Double:
            AppendLE(out, FloatNumber<double>(text));
            return;
        case K::Decimal:
            AppendDecimal(plan.Spec, text, out);
            return;
        case K::Date: {
            // Tested before parsing so that an infinite date gets its own message and not the one
            // for malformed text.
            if (IsInfinite(text)) Refuse(text, "has no DATE value: an infinite date is no day.");
            auto parts = ServerDateText::ParseDateText(text, false, false);
            if (!parts) Refuse(text, "is not a date in the server's ISO form.");
            if (parts->Days > std::numeric_limits<int32_t>::max() ||
                parts->Days < std::numeric_limits<int32_t>::min())
                Refuse(text, "is outside the range of a DATE.");
            AppendLE(out, static_cast<int32_t>(parts->Days));
            return;
        }
        case K::Time: {
            size_t at = 0;
            int64_t micros = 0;
            // ParseTime moves `at` forward, and anything left after the time makes the value
            // invalid.
            if (!ParseTime(text, at, micros) || at != text.size())
                Refuse(text, "is not a time of day in the server's form.");
            AppendLE(out, micros);
            return;
        }
        case K::Timestamp:
            AppendTimestamp(text, false, out);
            return;
        case K::TimestampTz:
            AppendTimestamp(text, true, out);
            return;
        case K::Uuid: {
            // The hexadecimal digits between the hyphens, read where they are.
            char hex[32];
            size_t digits = 0;
            for (char c : text) {
                if (c == '-') continue;
                // Checked before the write, so a text with more than 32 digits cannot run past the
                // buffer. Hyphens are skipped wherever they stand.
                if (digits == sizeof hex) Refuse(text, "is not a UUID.");
                hex[digits++] = c;
            }
            if (digits != sizeof hex) Refuse(text, "is not a UUID.");
            AppendHex(std::string_view(hex, digits), text, out);
            return;
        }
        case K::HexBytes:
            AppendHex(text, text, out);
            return;
        case K::ArrayBytes:
            if (text.substr(0, 2) != "\\x")
                Refuse(text, "is not a bytea in the server's hex form.");
            AppendHex(text.substr(2), text, out);
            return;
    }
}

// Replaces the contents of `elements` with the elements of a one-dimensional array, unescaped.
// {1,NULL,"a,b"} gives "1", a null and "a,b". If the text is refused midway, the elements read
// before that point remain in the vector.
void SplitServerArray(std::string_view text, std::vector<TArrayElement>& elements) {
    elements.clear();
    size_t at = 0;
    // A text with bounds ("[0:1]={1,2}") is read from its braces.
    if (!text.empty() && text[0] == '[') {
        // The bounds are skipped, not kept, so the position of an element counts from the start of
        // the list whatever its index on the server.
        at = text.find('=');
        if (at == std::string_view::npos) Refuse(text, "is not an array.");
        ++at;
    }
    if (at >= text.size() || text[at] != '{' || text.back() != '}')
        Refuse(text, "is not an array.");
    ++at;
    if (at < text.size() && text[at] == '{')
        Refuse(text, "is an array of more than one dimension.");
    // Index of the closing brace. The scans below stop there, which keeps every text[at] inside
    // the text.
    const size_t end = text.size() - 1;
    if (at == end) return;  // {}
    while (at <= end) {
        TArrayElement element;
        if (text[at] == '"') {
            ++at;
            while (at < end && text[at] != '"') {
                // A backslash makes the next character literal, so \" yields a quote without
                // ending the element. The check that follows keeps a backslash just before the
                // closing brace from taking the brace as data.
                if (text[at] == '\\') ++at;
                if (at < end) element.Text.push_back(text[at++]);
            }
            if (at >= end) Refuse(text, "is not an array.");
            ++at;  // the closing quote
        } else {
            size_t start = at;
            while (at < end && text[at] != ',') {
                if (text[at] == '{') Refuse(text, "is an array of more than one dimension.");
                ++at;
            }
            element.Text.assign(text.substr(start, at - start));
            // Only an unquoted NULL is a null; "NULL" in quotes goes through the other branch and
            // stays a four-letter string.
            element.Null = element.Text == "NULL";
        }
        elements.push_back(std::move(element));
        if (at == end) return;
        // After an element only a comma or the closing brace may follow, so characters after a
        // closing quote, as in {"a"b}, are refused.
        if (text[at] != ',') Refuse(text, "is not an array.");
        ++at;
    }
    Refuse(text, "is not an array.");
}

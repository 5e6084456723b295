#pragma once
// How a server column becomes a column of a columnar file: the file's type for the server's
// type, and each value's text turned into that type's plain bytes. A value the type cannot
// hold exactly (NaN in a decimal, an infinite date, a time stamp beyond the type's range) is
// refused with the reason, never changed.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/UFieldType.h"
#include "writers/UParquetFile.h"

// How a value's text is read.
enum class TParquetValueKind : uint8_t {
    Text,     // the text's bytes
    Boolean,  // "True"/"False" (or the server's "t"/"f")
    Int32,    // a whole number
    Int64,
    Float,
    Double,
    Decimal,      // exact digits at the column's scale
    Date,         // days since 1970-01-01
    Time,         // microseconds since midnight
    Timestamp,    // microseconds since 1970-01-01 00:00 as stated
    TimestampTz,  // the instant, from a text with its UTC offset
    Uuid,
    HexBytes,    // upper-case hexadecimal digits, as the reader gives a bytea
    ArrayBytes,  // a bytea inside an array: the server's "\x..." text
};

struct TParquetColumnPlan {
    Parquet::TColumnSpec Spec;
    TParquetValueKind Kind = TParquetValueKind::Text;
    // What the log says of the mapping: "integer -> INT32 (INT(32))".
    std::string Description;
    // Spec.ScaleFromValues: a DECIMAL(38,s) column of a numeric type without a usable scale,
    // whose s (Spec.Scale, 0 at first) grows to the decimal places the values of the file's
    // first row group need and is fixed from then on.
};

// The column for a server type (`asText`: the column map gave the column a format of the
// user's, so its values are texts). `exactNumbers` keeps a numeric that no DECIMAL(p,s) of
// its own precision and scale holds as its exact text; without it such a column is a
// DECIMAL(38,s) that refuses the values it cannot hold.
TParquetColumnPlan ParquetColumnFor(const std::string& name, TServerType type, bool asText,
                                    bool exactNumbers = true);

// Whether a further table's column may go into a file planned with `file`: the same
// column, the scale aside where the values decide it.
bool SameParquetColumn(const TParquetColumnPlan& column, const TParquetColumnPlan& file);

// The digits of a decimal's text: before its point without leading zeros, after it without
// trailing ones. Raises EVellmarError for NaN, the infinities and any other text, saying
// that `spec`'s DECIMAL does not hold it.
struct TDecimalDigits {
    int Whole = 0;
    int Fraction = 0;
};
TDecimalDigits DecimalDigitsOf(const Parquet::TColumnSpec& spec, std::string_view text);

// Appends the plain bytes of one (element) value to `out`; raises EVellmarError saying why a
// text cannot be held.
void AppendParquetValue(const TParquetColumnPlan& plan, std::string_view text, std::string& out);

// The elements of a one-dimensional array in the server's text form ("{1,NULL,"a b"}");
// `null` is set for NULL elements. Raises for a text of another shape or dimension.
struct TArrayElement {
    std::string Text;
    bool Null = false;
};
void SplitServerArray(std::string_view text, std::vector<TArrayElement>& elements);

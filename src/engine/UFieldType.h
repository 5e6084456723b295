#pragma once
// The data-access layer's field types that travel with a column structure, and their names.
#include <cstdint>
#include <string>

enum class TFieldType : uint8_t {
    Unknown,
    String,
    Smallint,
    Integer,
    Word,
    Boolean,
    Float,
    Currency,
    BCD,
    Date,
    Time,
    DateTime,
    Bytes,
    VarBytes,
    AutoInc,
    Blob,
    Memo,
    Graphic,
    FmtMemo,
    FixedChar,
    WideString,
    Largeint,
    Guid,
    TimeStamp,
    FMTBcd,
    FixedWideChar,
    WideMemo,
    LongWord,
    Shortint,
    Byte,
    Extended,
    Single,
    TimeStampOffset,
    OraBlob,
    OraClob,
};

// "ftString", "ftInteger", ...: the name a column listing shows for the type.
std::string FieldTypeName(TFieldType type);

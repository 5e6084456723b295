/*
 * Checks how PostgreSQL column types become field kinds and text. The fixture test runs each table
 * row as a one-column SELECT on a real server, then compares the kind, the null flag and the
 * rendered text. The two plain tests call FieldTypeOf and RenderFieldValue directly and need no
 * server; they reach what the queries do not, the kinds without Unicode and the older bytea form.
 */
#include <gtest/gtest.h>

#include "db/UFieldTypes.h"
#include "db/UUniConnection.h"
#include "support/UPgTestSupport.h"

namespace {

struct TTypeCase {
    const char* expression;
    const char* kind;  // with UseUnicode on
    const char* text;
    // A null renders as the empty string, just as an empty bytea does, so this flag is what tells
    // the two apart.
    bool null = false;
};

// Every common column type as the server sends it, its field kind and its rendering.
const TTypeCase kCases[] = {
    {"NULL::integer", "Integer", "", true},
    {"NULL::text", "WideMemo", "", true},
    {"'Grüße € 𝄞'::text", "WideMemo", "Grüße € 𝄞"},
    {"'ab'::char(5)", "FixedWideChar", "ab   "},
    {"'ä'::varchar(10)", "WideString", "ä"},
    {"'x'::\"char\"", "FixedWideChar", "x"},
    {"'\\x00ff10ab'::bytea", "Blob", "00FF10AB"},
    {"''::bytea", "Blob", ""},
    {"12345678901234567890.123456789012::numeric", "FMTBcd", "12345678901234567890.123456789012"},
    {"12.30::numeric(10,2)", "BCD", "12.30"},
    {"1.5::numeric(20,2)", "FMTBcd", "1.50"},
    {"0.1::float8", "Float", "0.1"},
    {"1.2345678901234567::float8", "Float", "1.2345678901234567"},
    {"'-1e300'::float8", "Float", "-1e+300"},
    {"'NaN'::float8", "Float", "NaN"},
    {"0.1::float4", "Single", "0.1"},
    {"(-32768)::int2", "Smallint", "-32768"},
    {"2147483647::int4", "Integer", "2147483647"},
    {"(-9223372036854775808)::int8", "Largeint", "-9223372036854775808"},
    {"4294967295::oid", "Largeint", "4294967295"},
    {"true", "Boolean", "True"},
    {"false", "Boolean", "False"},
    {"'2024-02-29'::date", "Date", "2024-02-29"},
    {"'13:45:30.25'::time", "Time", "13:45:30.25"},
    {"'13:45:30+02'::timetz", "WideString", "13:45:30+02"},
    {"'2024-02-29 13:45:30.5'::timestamp", "DateTime", "2024-02-29 13:45:30.5"},
    {"'2024-02-29 13:45:30+02'::timestamptz", "TimeStampOffset", "2024-02-29 11:45:30+00"},
    {"interval '1 day 2 hours'", "WideString", "1 day 02:00:00"},
    {"ARRAY[1,2,NULL]", "WideMemo", "{1,2,NULL}"},
    {"ARRAY['a b','c']", "WideMemo", "{\"a b\",c}"},
    {"'{\"a\": [1, 2]}'::json", "WideMemo", "{\"a\": [1, 2]}"},
    {"'{\"b\":1,  \"a\":\"ü\"}'::jsonb", "WideMemo", "{\"a\": \"ü\", \"b\": 1}"},
    {"'<a>x</a>'::xml", "WideMemo", "<a>x</a>"},
    {"'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'::uuid", "Guid",
     "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"},
    {"'192.168.0.1/24'::inet", "WideString", "192.168.0.1/24"},
};

class FieldTypes : public TPgTest {};

}  // namespace

TEST_F(FieldTypes, EveryCommonTypeMapsToItsKindAndRendersAsTheServerPrintsIt) {
    TUniConnection connection;
    PgTest::Configure(connection);
    connection.Connect();
    // The server of another test run might use another zone; the expected texts use UTC.
    connection.ExecSQL("SET TIME ZONE 'UTC'");
    for (const TTypeCase& c : kCases) {
        SCOPED_TRACE(c.expression);
        TUniQuery query(connection);
        query.SQL = std::string("SELECT ") + c.expression + " AS v";
        query.Open();
        ASSERT_FALSE(query.Eof());
        // The column is selected as v and looked up as V, so the lookup must ignore case.
        const TUniField& field = query.FieldByName("V");
        EXPECT_EQ(FieldTypeName(field.DataType()), std::string("ft") + c.kind);
        EXPECT_EQ(field.IsNull(), c.null);
        EXPECT_EQ(field.AsString(), c.text);
    }
}

TEST(FieldTypesTable, WithoutUnicodeTheCharacterKindsAreNarrow) {
    struct {
        unsigned int oid;
        // The type modifier as PostgreSQL keeps it: -1 for none, the length plus 4 for varchar and
        // char, so 14 is varchar(10), and for numeric the precision in the upper 16 bits and the
        // scale in the lower, plus 4.
        int modifier;
        TFieldType narrow;
        TFieldType wide;
    } cases[] = {
        {25, -1, TFieldType::Memo, TFieldType::WideMemo},
        {1043, 14, TFieldType::String, TFieldType::WideString},
        {1042, 9, TFieldType::FixedChar, TFieldType::FixedWideChar},
        {99999, -1, TFieldType::String, TFieldType::WideString},  // an enum, say
        {1700, ((14 << 16) | 4) + 4, TFieldType::BCD, TFieldType::BCD},
        {1700, ((14 << 16) | 5) + 4, TFieldType::FMTBcd, TFieldType::FMTBcd},
        {1700, ((15 << 16) | 2) + 4, TFieldType::FMTBcd, TFieldType::FMTBcd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.oid);
        // The numeric rows sit on the border: numeric(14,4) is still BCD, while numeric(14,5) and
        // numeric(15,2) each step over one limit and become FMTBcd, with or without Unicode.
        EXPECT_EQ(FieldTypeOf(c.oid, c.modifier, false), c.narrow);
        EXPECT_EQ(FieldTypeOf(c.oid, c.modifier, true), c.wide);
    }
}

TEST(FieldTypesTable, ByteaInTheOlderEscapeFormRendersAsHexToo) {
    // After the C++ escapes the text is a\000\377\\: a letter, two octal bytes and a doubled
    // backslash that stands for one, hence 61, 00, FF, 5C.
    EXPECT_EQ(RenderFieldValue(TFieldType::Blob, "a\\000\\377\\\\"), "6100FF5C");
}

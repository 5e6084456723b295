/*
 * Puts filters between a memory reader and its consumer and checks that positions, totals and
 * values are translated on the way. One filter picks, reorders and blanks columns; the other shows
 * a range of rows as if it were the whole table, numbered from 1. Both work on the reader inside,
 * which keeps its own row numbers.
 */
#include <gtest/gtest.h>

#include "engine/UFilterDataReader.h"
#include "support/UConvertFixtures.h"

namespace {

TEST(FilterDataReader, ColumnFilterSelectsReordersAndBlanks) {
    TMemoryDataReader inner({"a", "b", "c"}, {{"1", "2", "3"}});
    TPartColumnDataReaderAdapter adapter;
    TPartColumnDataReader* first = adapter.NewReader(&inner, {"0"});
    EXPECT_EQ(first->GetColumnCount(), 1);
    // The texts are column positions in the inner reader, and -1 makes a blank column with an
    // empty name. Output column 0 thus shows c, and output column 2 shows a.
    TPartColumnDataReader* filter = adapter.NewReader(&inner, {"2", "-1", "0"});
    EXPECT_EQ(adapter.Current(), filter);
    filter->Open();
    EXPECT_EQ(filter->GetColumnCount(), 3);
    EXPECT_EQ(filter->GetFieldName(0), "c");
    EXPECT_EQ(filter->GetFieldName(1), "");
    EXPECT_EQ(filter->FilteredValue(0), "3");
    EXPECT_EQ(filter->GetValue(1), "");
    EXPECT_EQ(filter->GetValue(2), "1");
    EXPECT_EQ(filter->GetInfo(),
              "FilterDataReader class TPartColumnDataReader\r\n DataReader class "
              "TMemoryDataReader\r\n Desc: From Table: memory");
    EXPECT_EQ(filter->GetPositionText(), " Row 1");
    filter->Close();
    EXPECT_EQ(inner.CloseCount, 1);
}

TEST(FilterDataReader, RowRangeRenumbersAndCounts) {
    struct Case {
        int64_t innerTotal, load, start, expectedTotal;
    };
    const Case cases[] = {
        {10, 3, 1, 3},
        {10, 20, 5, 6},
        {5, 10, 5, 1},
        {5, 10, 7, 0},
        {-1, 10, 1, -1},  // uncounted: the range cannot say either
        {10, 0, 1, 0},
        // Beyond 32 bits: totals, row counts and start rows.
        {5000000000, 3000000000, 1, 3000000000},
        {5000000000, 10, 4999999996, 5},
        {5000000000, 3000000000, 4000000001, 1000000000},
        {3000000000, 10, 3000000001, 0},
    };
    for (const Case& c : cases) {
        TMemoryDataReader inner({"a"}, {});
        inner.ReportedTotal = c.innerTotal;
        // The total is the smaller of load and the rows from start on, not below zero: with 10
        // rows, load 20 and start 5 it is 10 - 5 + 1 = 6.
        TPartRowDataReader range(&inner, c.load, c.start);
        EXPECT_EQ(range.GetTotalRows(), c.expectedTotal)
            << c.innerTotal << " " << c.load << " " << c.start;
    }

    // Skip two rows, load two; once with the inner rows numbered beyond 32 bits.
    struct Renumbered {
        int64_t skipped, start;
    };
    for (const Renumbered& c : {Renumbered{0, 3}, Renumbered{3000000000, 3000000003}}) {
        SCOPED_TRACE(c.skipped);
        TMemoryDataReader inner({"a"}, {{"1"}, {"2"}, {"3"}, {"4"}});
        inner.SkipAhead(c.skipped);
        TPartRowDataReader range(&inner, 2, c.start);
        range.Open();
        range.GotoIndex(1);
        // Row 1 of the range becomes one jump to the start row inside. The record index counts
        // within the range, while the position text names the inner row.
        EXPECT_EQ(inner.GotoCalls, std::vector<int64_t>{c.start});
        EXPECT_EQ(range.GetRecordIndex(), 1);
        EXPECT_EQ(range.GetValue(0), "3");
        EXPECT_EQ(range.GetTotalRows(), 2);
        EXPECT_EQ(range.GetPositionText(), " Row " + std::to_string(c.start));
        range.Next();
        EXPECT_EQ(range.GetRecordIndex(), 2);
        EXPECT_FALSE(range.IsTotalUnknown());
    }
}

}  // namespace

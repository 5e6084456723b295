#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "engine/UFilterDataReader.h"
#include "engine/UGridDataConverter.h"
#include "platform/UFileUtil.h"
#include "support/UConvertFixtures.h"
#include "support/UTestSupport.h"
#include "writers/UBadFileCreator.h"
#include "writers/UDirectExcelWriter.h"
#include "writers/UTxtWriter.h"

namespace {

// A cell tells its row and column, as in r3,v3,w3, so a shifted value is visible.
TRows NumberedRows(int count) {
    TRows rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({"r" + std::to_string(i), "v" + std::to_string(i), "w" + std::to_string(i)});
    return rows;
}

std::vector<std::string> FirstValues(const TRows& rows) {
    std::vector<std::string> firsts;
    for (const auto& row : rows) firsts.push_back(row.at(0));
    return firsts;
}

class GridDataConverter : public ::testing::Test {
protected:
    void SetUp() override { Use(NumberedRows(10)); }

    // Starts over with a fresh reader whose counters are zero. Source takes the address of Reader
    // and Item that of Source, so the three are set in this order. Writer.Written is not cleared
    // and keeps the rows of earlier runs.
    void Use(TRows rows) {
        Reader = std::make_unique<TMemoryDataReader>(std::vector<std::string>{"id", "name", "note"},
                                                     std::move(rows));
        Reader->BadFileName = Dir + "memory_bad.csv";
        Source = std::make_unique<TFixtureSource>(Reader.get());
        Writer.Names = {"id", "name", "note"};
        Item.SourceOptions = Source.get();
        Item.DestOptions = &Dest;
        Item.RowsSelectOptions = &Rows;
        Item.MiscOptions = &Misc;
        Converter.SetItem(&Item);
    }

    // Runs the item with this row range; the first values of the rows written.
    std::vector<std::string> RunRange(const std::string& type, int64_t load, int64_t skip) {
        Writer.Written.clear();
        Rows.Type = type;
        Rows.Load = load;
        Rows.Skip = skip;
        EXPECT_TRUE(Converter.Execute());
        return FirstValues(Writer.Written);
    }

    std::string Dir = TestSupport::ScratchDir();
    std::unique_ptr<TMemoryDataReader> Reader;
    std::unique_ptr<TFixtureSource> Source;
    TRecordingWriter Writer;
    TFixtureDest Dest{&Writer};
    TFixtureRowsSelect Rows;
    TFixtureMisc Misc;
    TConvertItem Item{std::make_unique<TBadFileCreator>()};
    TGridDataConverter Converter;
};

// Skip counts the rows passed over, so reading begins at row skip + 1: skip 4 with load 2 gives r5
// and r6. A load beyond the table ends at its last row, and the word part is compared without
// regard to case.
TEST_F(GridDataConverter, RowRangeChoosesTheRows) {
    struct Case {
        std::string type;
        int32_t load, skip, table;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"part", 3, 0, 10, {"r1", "r2", "r3"}},
        {"Part", 2, 4, 10, {"r5", "r6"}},
        {"PART", 10, 4, 5, {"r5"}},
        {"All", 1, 8, 3, {"r1", "r2", "r3"}},  // not "part": range ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + " skip " + std::to_string(c.skip));
        Use(NumberedRows(c.table));
        EXPECT_EQ(RunRange(c.type, c.load, c.skip), c.expected);
        EXPECT_EQ(Converter.Status().Converted, int64_t(c.expected.size()));
        EXPECT_EQ(Reader->CloseCount, 1);
    }
}

TEST_F(GridDataConverter, SkippingEveryRowFailsBeforeReading) {
    Use(NumberedRows(5));
    Rows.Type = "part";
    Rows.Load = 10;
    Rows.Skip = 5;
    try {
        Converter.Execute();
        FAIL() << "no error";
    } catch (const EVellmarError& e) {
        EXPECT_STREQ(e.what(), "Error: Skip rows (5) >= Total rows (5)");
    }
    // Only the opened reader knows the total; no row is read and no output begun.
    EXPECT_EQ(Reader->OpenCount, 1);
    EXPECT_EQ(Reader->CloseCount, 1);
    EXPECT_EQ(Writer.BeforeWorkCount, 0);
}

TEST_F(GridDataConverter, RowNumbersBeyondInt32) {
    constexpr int64_t kFar = 3000000000;  // rows before the four fixture rows
    struct Case {
        std::string type;
        int64_t load, skip;
        std::vector<std::string> expected;
        // Without a range the count follows the inner row numbers, so four rows end at 3000000004.
        // A range is renumbered from 1, so two rows count as 2. The loop count is free of this and
        // counts the rows handled.
        int64_t converted;
    };
    const Case cases[] = {
        {"All", 0, 0, {"r1", "r2", "r3", "r4"}, kFar + 4},  // counted by the row numbers
        {"Part", 2, kFar + 1, {"r2", "r3"}, 2},
        {"Part", kFar, kFar, {"r1", "r2", "r3", "r4"}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + " skip " + std::to_string(c.skip));
        Use(NumberedRows(4));
        Reader->SkipAhead(kFar);
        EXPECT_EQ(RunRange(c.type, c.load, c.skip), c.expected);
        EXPECT_EQ(Converter.Status().Converted, c.converted);
        EXPECT_EQ(Converter.Status().TotalRows, c.converted);
        EXPECT_EQ(Converter.GetLoopCount(), int64_t(c.expected.size()));
    }

    // An error limit beyond 32 bits tolerates the failing rows.
    Use(NumberedRows(4));
    Reader->SkipAhead(kFar);
    Writer.Written.clear();
    Rows.Type = "All";
    // These are row numbers, so the first and third fixture rows fail and r2 and r4 remain.
    Reader->FailingReads = {kFar + 1, kFar + 3};
    // Cut to 32 bits this limit would be 1, and the second error would end the loop.
    Misc.Errors = (int64_t(1) << 32) + 1;
    Converter.Execute();
    EXPECT_EQ(Converter.Status().ErrorCount, 2);
    EXPECT_EQ(Converter.Status().Converted, kFar + 2);
    EXPECT_EQ(Converter.Status().Message, "");
    EXPECT_EQ(FirstValues(Writer.Written), (std::vector<std::string>{"r2", "r4"}));

    Rows.Type = "Part";
    Rows.Skip = kFar + 4;
    try {
        Converter.Execute();
        FAIL() << "no error";
    } catch (const EVellmarError& e) {
        EXPECT_STREQ(e.what(), "Error: Skip rows (3000000004) >= Total rows (3000000004)");
    }
}

TEST_F(GridDataConverter, AColumnCountMismatchFailsBeforeTheFirstRow) {
    // Either way round, values would shift into other columns.
    const struct {
        std::vector<std::string> writerNames;
        std::string message;
    } cases[] = {
        {{"id", "name"},
         "ReadColumnCount: 3 > WriteColumnCount: 2, SourceOptions.SelectedColumnCount: 3, "
         "SourceOptions.OriginColumnCount: 3. "},
        {{"id", "name", "note", "extra"},
         "ReadColumnCount: 3 < WriteColumnCount: 4, SourceOptions.SelectedColumnCount: 3, "
         "SourceOptions.OriginColumnCount: 3. "},
    };
    for (const auto& c : cases) {
        Use(NumberedRows(10));
        Writer.Names = c.writerNames;
        try {
            Converter.Execute();
            ADD_FAILURE() << "no error";
        } catch (const EVellmarError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
        EXPECT_EQ(Writer.BeforeWorkCount, 0);
        EXPECT_EQ(Reader->CloseCount, 1);  // Finish runs after a failed Init
    }
    Writer.Names = {"id", "name", "note"};
    EXPECT_TRUE(Converter.Execute());
    // Written was not cleared in this test, so exactly ten rows also show that the failed runs
    // wrote none.
    EXPECT_EQ(Writer.Written.size(), 10u);
}

TEST_F(GridDataConverter, AFailureBeforeTheFirstRowKeepsItsTypeAndCode) {
    // What the executor advises depends on the error's type and code, so the converter
    // passes the writer's own error on.
    Writer.FailBeforeWorkErrno = EACCES;
    try {
        Converter.Execute();
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        // An error wrapped in a more general type would not reach this handler, and the test would
        // fail.
        EXPECT_EQ(e.ErrorCode(), EACCES);
    }
    EXPECT_EQ(Reader->CloseCount, 1);
}

// A limit of 2 allows two errors: the third exceeds it and ends the loop after three rounds. The
// value 0 means no limit, so all ten rows are tried.
TEST_F(GridDataConverter, ErrorLimitEndsTheLoop) {
    for (int i = 1; i <= 10; ++i) Writer.FailingWrites.insert("r" + std::to_string(i));
    Misc.Errors = 2;
    int messages = 0;
    Converter.Status().OnMessage = [&](TConvertStatus&) { ++messages; };
    Converter.Execute();
    EXPECT_EQ(Converter.GetLoopCount(), 3);
    EXPECT_EQ(Converter.Status().ErrorCount, 3);
    EXPECT_EQ(Converter.Status().Message, "Maxinum error count (2) exceeded. ");
    EXPECT_EQ(messages, 1);

    Misc.Errors = 0;
    Converter.Execute();
    EXPECT_EQ(Converter.GetLoopCount(), 10);
    // Ten and not thirteen: Execute clears the count and the message of the run before.
    EXPECT_EQ(Converter.Status().ErrorCount, 10);
    EXPECT_EQ(Converter.Status().Message, "");
    EXPECT_EQ(Converter.Status().Converted, 0);
}

TEST_F(GridDataConverter, FailingRowsAreCountedDescribedAndCopiedToTheBadFile) {
    Use({{"r1", "a", "x"}, {"r2", "b \"q\"", "y"}, {"r3", "c", "z"}, {"r4", " d ", "w"}});
    Reader->FailingReads = {1};
    Writer.FailingSetValues = {"r2"};
    Writer.FailingWrites = {"r4"};
    std::vector<std::string> errors;
    Converter.Status().OnError = [&](TConvertStatus& s) { errors.push_back(s.LastError); };

    Converter.Execute();

    EXPECT_EQ(FirstValues(Writer.Written), std::vector<std::string>{"r3"});
    EXPECT_EQ(Converter.Status().ErrorCount, 3);
    EXPECT_EQ(Converter.Status().Converted, 1);
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[0], "Read Data Error, at:  Row 1\r\nunreadable value");
    EXPECT_EQ(errors[1],
              "Set Value Error, at  Row 2, Col: 1 [name], Value: b \"q\"\r\nvalue rejected");
    EXPECT_EQ(
        errors[2],
        "Write Data Error, at:  Row 4\r\nCol: 0  Value: r4  Length: 2\r\n"
        "Col: 1  Value: d  Length: 1\r\nCol: 2  Value: w  Length: 1\r\n\r\nwrite rejected r4");
    std::string badFile = Dir + "memory_bad.csv";
    EXPECT_EQ(errors[3], "On record index 5, Please see the Bad File: " + badFile + ".");

    // Rows failing in SetValue or Write, raw and quoted; the read failure leaves no line.
    EXPECT_EQ(TestSupport::ReadFile(badFile),
              "\xEF\xBB\xBF\"r2\",\"b \"\"q\"\"\",\"y\"\r\n\"r4\",\" d \",\"w\"\r\n");
    EXPECT_FALSE(FileUtil::FileExists(badFile + ".bak"));
}

// The old file is removed even though nothing fails, so its rows cannot be taken for failures of
// this run.
TEST_F(GridDataConverter, AnItemWithoutFailuresRemovesAnOldBadFile) {
    TestSupport::WriteFile(Dir + "memory_bad.csv", "old bad rows\r\n");
    Converter.Execute();
    EXPECT_FALSE(FileUtil::FileExists(Dir + "memory_bad.csv"));
    EXPECT_EQ(Converter.Status().LastError, "");
}

// Twenty-five failures cross both limits. The debug log gets 20 entries and then a single line
// saying that there are more, and the error log stops after five.
TEST_F(GridDataConverter, LogKeepsTwentyWriteEntriesAndFiveErrors) {
    Use(NumberedRows(25));
    for (int i = 1; i <= 25; ++i) Writer.FailingWrites.insert("r" + std::to_string(i));
    TLogCapture log(TLog::Global());
    Converter.Execute();
    EXPECT_EQ(log.Matching("[debug]", "ConvertOneRecord DataWriter.Write  Row").size(), 20u);
    EXPECT_EQ(
        log.Matching("[debug]", "ConvertOneRecord DataWriter.Write  Row 20: write rejected r20")
            .size(),
        1u);
    EXPECT_EQ(log.Matching("[debug]", "DataWriter.Write Error Count>20").size(), 1u);
    auto errors = log.Matching("[error]", "write rejected");
    ASSERT_EQ(errors.size(), 5u);
    EXPECT_EQ(errors[4], "[error]\twrite rejected r5");
}

TEST_F(GridDataConverter, TotalsFollowTheRowsActuallyRead) {
    Use(NumberedRows(3));
    Reader->ReportedTotal = 50;  // a wrong estimate is corrected when nothing failed
    Converter.Execute();
    EXPECT_EQ(Converter.Status().TotalRows, 3);
    // With a known total the reader is placed on row 1 once before reading; with an unknown total
    // that step is left out.
    EXPECT_EQ(Reader->GotoCalls, std::vector<int64_t>{1});

    Reader->ReportedTotal = -1;  // uncounted: read to the end, no positioning
    Reader->GotoCalls.clear();
    Converter.Execute();
    EXPECT_EQ(Writer.Written.size(), 6u);
    EXPECT_TRUE(Reader->GotoCalls.empty());
    EXPECT_EQ(Converter.Status().TotalRows, 3);
}

TEST_F(GridDataConverter, ATotalCountedBesideTheRowsIsTakenUpDuringTheLoop) {
    Use(NumberedRows(5000));
    // The total is known from row 1500, but the converter asks at rows 1025 and 2049, so row 2049,
    // which is seen[2048], is the first to show 5000.
    Reader->TotalKnownFromRow = 1500;
    std::vector<int64_t> seen;  // the total at every row
    Converter.SetProcessMessages([&] { seen.push_back(Converter.Status().TotalRows); });
    Converter.Execute();
    ASSERT_EQ(seen.size(), 5000u);
    EXPECT_EQ(seen[0], -1);
    EXPECT_EQ(seen[2047], -1);  // asked every 1024 rows: not yet at row 1025
    EXPECT_EQ(seen[2048], 5000);
    EXPECT_EQ(seen.back(), 5000);
}

// A failing read or write of a file ends the item at once, wherever the loop meets it: the
// rows after it are not tried, nothing counts it as a failing row and the output is dropped.
// A value the writer refuses stays a row error.
TEST_F(GridDataConverter, AFailingFileEndsTheItemAndARefusedValueIsARowError) {
    enum TWhere { Read, SetValue, Write };
    for (TWhere where : {Read, SetValue, Write}) {
        SCOPED_TRACE(where);
        Use(NumberedRows(10));
        Writer.Written.clear();
        Writer.DroppedCount = 0;
        Writer.FailingSetValues = {"r2"};
        Reader->FailingFileReads.clear();
        Writer.FullDiskSetValues.clear();
        Writer.FullDiskWrites.clear();
        if (where == Read) Reader->FailingFileReads = {5};
        if (where == SetValue) Writer.FullDiskSetValues = {"r5"};
        if (where == Write) Writer.FullDiskWrites = {"r5"};
        try {
            Converter.Execute();
            ADD_FAILURE() << "no error";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.ErrorCode(), where == Read ? EIO : ENOSPC);
        }
        EXPECT_EQ(FirstValues(Writer.Written), (std::vector<std::string>{"r1", "r3", "r4"}));
        EXPECT_EQ(Converter.Status().ErrorCount, 1);  // r2's refused value alone
        EXPECT_EQ(Writer.DroppedCount, 1);
        EXPECT_EQ(Reader->CloseCount, 1);
    }
}

TEST_F(GridDataConverter, StopFailsTheItemAndItsOutputNeverReplacesThePreviousOne) {
    // A text writer and a workbook writer that are stopped while they write their epilogue.
    struct TStoppingTxt : TTxtWriter {
        std::function<void()> OnAfterWork;
        void AfterWork() override {
            if (OnAfterWork) OnAfterWork();
            TTxtWriter::AfterWork();
        }
    };
    struct TStoppingBook : TDirectExcelWriter {
        std::function<void()> OnAfterWork;
        void AfterWork() override {
            if (OnAfterWork) OnAfterWork();
            TDirectExcelWriter::AfterWork();
        }
    };
    const struct {
        const char* name;
        const char* file;
        int stopAtRow;  // 0: in the epilogue
    } cases[] = {
        {"during the rows", "out.csv", 2},
        {"after the last row", "out.csv", 10},
        {"in the epilogue", "out.csv", 0},
        {"workbook, during the rows", "out.xlsx", 2},
        {"workbook, in the epilogue", "out.xlsx", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Dir + "stop");
        std::filesystem::create_directories(Dir + "stop");
        std::string out = Dir + "stop/" + c.file;
        TestSupport::WriteFile(out, "previous");
        TestSupport::WriteFile(out + ".bak", "older");
        TStoppingTxt txt;
        TStoppingBook book;
        TFileWriter& writer =
            std::string(c.file).ends_with(".csv") ? static_cast<TFileWriter&>(txt) : book;
        writer.SetFileName(out);
        book.SetSheetName("rows");
        book.SetReplaceFile(true);
        txt.OnAfterWork = book.OnAfterWork = [&] {
            if (c.stopAtRow == 0) Converter.Stop();
        };
        Dest.Writer = &writer;
        Use(NumberedRows(10));
        int rows = 0;
        Converter.SetProcessMessages([&] {
            if (++rows == c.stopAtRow) Converter.Stop();
        });
        EXPECT_EQ(TestSupport::MessageOf([&] { Converter.Execute(); }), "The run was stopped.");
        EXPECT_EQ(rows, c.stopAtRow == 0 ? 10 : c.stopAtRow);
        Converter.ClearStop();
        EXPECT_EQ(TestSupport::ReadFile(out), "previous");
        EXPECT_EQ(TestSupport::ReadFile(out + ".bak"), "older");
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(Dir + "stop")) {
            (void)entry;
            ++files;
        }
        EXPECT_EQ(files, 2u);
    }
    Converter.SetProcessMessages(nullptr);
}

// Items into one output: a Stop between them, or a failure of an item that wrote into it,
// drops the output; the items after a failed one do not begin another, and the run is told
// when it finishes the shared output.
TEST_F(GridDataConverter, ASharedOutputIsDroppedWhenAnItemWritingIntoItIsStoppedOrFails) {
    TTxtWriter txt;
    txt.SetDelimiterName(",");
    std::string out = Dir + "all.csv";
    txt.SetFileName(out);
    Dest.Writer = &txt;
    Dest.Share = true;
    Item.MultiItem = true;
    auto item = [&](int number) {
        Use({{"t" + std::to_string(number), "a", "b"}, {"u", "c", "d"}});
        Dest.First = number == 1;
        Dest.Last = number == 3;
    };
    for (bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stopped between the items" : "the second item failed");
        TestSupport::WriteFile(out, "previous");
        item(1);
        EXPECT_TRUE(Converter.Execute());
        item(2);
        if (stop) {
            EXPECT_TRUE(Converter.Execute());
            Converter.Stop();
            EXPECT_EQ(TestSupport::MessageOf([&] { Converter.FinishSharedOutput(); }),
                      "The run was stopped.");
            Converter.ClearStop();
        } else {
            Reader->FailNextAt = 1;
            EXPECT_EQ(TestSupport::MessageOf([&] { Converter.Execute(); }), "connection lost");
            item(3);
            EXPECT_EQ(TestSupport::MessageOf([&] { Converter.Execute(); }),
                      "The output this item shares with the items before it was dropped when "
                      "one of them failed. To File: " +
                          out);
            EXPECT_EQ(Reader->OpenCount, 0);
            EXPECT_EQ(
                TestSupport::MessageOf([&] { Converter.FinishSharedOutput(); }),
                "The output was dropped when an item writing into it failed. To File: " + out);
        }
        EXPECT_FALSE(txt.IsFileOpen());
        EXPECT_EQ(TestSupport::ReadFile(out), "previous");
        EXPECT_FALSE(FileUtil::FileExists(out + ".bak"));
        // Noted once: the next run of the items writes the output again.
        EXPECT_EQ(TestSupport::MessageOf([&] { Converter.FinishSharedOutput(); }), "no error");
    }
    for (int number = 1; number <= 3; ++number) {
        item(number);
        EXPECT_TRUE(Converter.Execute());
    }
    EXPECT_EQ(TestSupport::ReadFile(out),
              "t1,a,b\r\nu,c,d\r\nt2,a,b\r\nu,c,d\r\nt3,a,b\r\nu,c,d\r\n");
    EXPECT_EQ(TestSupport::ReadFile(out + ".bak"), "previous");
}

// First and Last tell where the item stands in the run. The header and the preparation come with
// the first item, the file is closed after the last, and the item between them appends to the open
// file.
TEST_F(GridDataConverter, SharedDestinationOpensOnceAndClosesOnce) {
    TTxtWriter txt;
    txt.SetEncoding("UTF-8");
    txt.SetFileName(Dir + "all.csv");
    txt.SetDelimiterName(",");
    txt.SetHeader(true);
    Dest.Writer = &txt;
    Dest.Share = true;
    for (int item = 1; item <= 3; ++item) {
        Use({{"t" + std::to_string(item), "a", "b"}});
        Dest.First = item == 1;
        Dest.Last = item == 3;
        Item.MultiItem = true;
        EXPECT_TRUE(Converter.Execute());
        EXPECT_EQ(txt.IsFileOpen(), item < 3);
    }
    EXPECT_EQ(Dest.PrepareCount, 1);
    EXPECT_EQ(TestSupport::ReadFile(Dir + "all.csv"),
              "id,name,note\r\nt1,a,b\r\nt2,a,b\r\nt3,a,b\r\n");
}

TEST_F(GridDataConverter, FailuresAroundTheLoop) {
    // The writer cannot create its output: raised, reader still closed.
    TTxtWriter txt;
    TestSupport::WriteFile(Dir + "blocker", "a file, not a folder");
    txt.SetFileName(Dir + "blocker/out.csv");
    Dest.Writer = &txt;
    try {
        Converter.Execute();
        FAIL() << "no error";
    } catch (const EVellmarError& e) {
        EXPECT_NE(std::string(e.what()).find("blocker/out.csv"), std::string::npos);
    }
    EXPECT_EQ(Reader->CloseCount, 1);

    // A failing epilogue is raised: no end time, no end event.
    Dest.Writer = &Writer;
    Writer.FailAfterWork = true;
    bool ended = false;
    Converter.Status().OnEnd = [&](TConvertStatus&) { ended = true; };
    Converter.Status().EndTick = 0;
    EXPECT_EQ(TestSupport::MessageOf([&] { Converter.Execute(); }), "disk full at close");
    EXPECT_FALSE(ended);
    EXPECT_EQ(Converter.Status().EndTick, 0);

    // The reader cannot open: the error leaves Execute and the reader is closed.
    Reader->FailOpen = true;
    EXPECT_THROW(Converter.Execute(), EVellmarError);
    EXPECT_EQ(Reader->CloseCount, 3);
}

// An item that fails after its writer began the output leaves no file that could pass for a
// complete one: the unfinished file is dropped and the previous output stays in place, a
// shared one too (see ASharedOutputIsDroppedWhenAnItemWritingIntoItIsStoppedOrFails).
TEST_F(GridDataConverter, AnOutputTheItemCannotFinishIsRemoved) {
    struct Case {
        const char* name;
        bool share, last;
    } cases[] = {{"own output", false, true},
                 {"shared, last item", true, true},
                 {"shared, not last item", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTxtWriter txt;
        txt.SetFileName(Dir + "out.csv");
        txt.SetDelimiterName(",");
        TestSupport::WriteFile(Dir + "out.csv", "previous\r\n");
        std::filesystem::remove(Dir + "out.csv.bak");
        Dest.Writer = &txt;
        Dest.Share = c.share;
        Dest.Last = c.last;
        Reader->FailNextAt = 4;
        EXPECT_EQ(TestSupport::MessageOf([&] { Converter.Execute(); }), "connection lost");
        EXPECT_EQ(TestSupport::ReadFile(Dir + "out.csv"), "previous\r\n");
        EXPECT_FALSE(FileUtil::FileExists(Dir + "out.csv.bak"));
        EXPECT_FALSE(txt.IsFileOpen());
        EXPECT_FALSE(Item.SharedOutputOpen());
        if (c.share) {
            // The run learns that the shared output is gone.
            EXPECT_NE(TestSupport::MessageOf([&] { Converter.FinishSharedOutput(); }), "no error");
        }
    }

    // Rows failing under the error limit leave a finished file: it is kept.
    TTxtWriter txt;
    txt.SetFileName(Dir + "partly.csv");
    txt.SetEncoding("UTF-8");
    txt.SetDelimiterName(",");
    Dest.Writer = &txt;
    Dest.Share = false;
    Reader->FailNextAt = 0;
    Reader->FailingReads = {2};
    EXPECT_TRUE(Converter.Execute());
    EXPECT_EQ(Converter.Status().ErrorCount, 1);
    EXPECT_EQ(TestSupport::ReadFile(Dir + "partly.csv").substr(0, 12), "r1,v1,w1\r\nr3");
    Reader->FailingReads.clear();

    // A writer that cannot write its epilogue: the error is raised and the output dropped.
    Dest.Writer = &Writer;
    Writer.FailAfterWork = true;
    EXPECT_EQ(TestSupport::MessageOf([&] { Converter.Execute(); }), "disk full at close");
    EXPECT_EQ(Writer.DroppedCount, 1);
    Writer.FailAfterWork = false;
    EXPECT_TRUE(Converter.Execute());
    EXPECT_EQ(Writer.DroppedCount, 1);
}

TEST_F(GridDataConverter, PrepareLogsItsStepsInOrder) {
    TLogCapture log(TLog::Global());
    TLogCapture cmdline(TLog::GetLogger("cmdline"));
    Rows.Type = "part";
    Rows.Load = 2;
    Converter.Execute();
    std::vector<std::string> steps;
    // Keeps the debug entries of one line and cuts the eight characters of level and tab; the
    // reader descriptions span several lines and are checked below.
    for (const std::string& line : log.Lines)
        if (line.rfind("[debug]\t", 0) == 0 && line.find("\r\n") == std::string::npos)
            steps.push_back(line.substr(8));
    std::vector<std::string> expected = {
        "TGridDataConverter.Init ConvertItem.Prepare",
        "SourceOptions.PrepareConvert",
        "SourceOptions.DataReader",
        "DestOptions.PrepareConvert",
        "DestOptions.DataWriter",
        "ConfigDataReaderWithConvertRowsSelectOptions",
        "FDataWriter.InitBySourceTableStruct",
        "Source: memory",
        "Dest: memory",
    };
    // Stops here if there are too few steps, because the range built next would run past the end
    // of the list.
    ASSERT_GE(steps.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.begin() + expected.size()), expected);
    EXPECT_EQ(cmdline.Lines, std::vector<std::string>{"[info]\tSourceOptions.PrepareConvert"});
    auto infos = log.Matching("[debug]",
                              "FilterDataReader class TPartRowDataReader\r\n "
                              "DataReader class TMemoryDataReader\r\n Desc: From Table");
    EXPECT_EQ(infos.size(), 1u);
    EXPECT_EQ(log.Matching("[debug]", "SetupNeedDebugOnRecordLevel: -1").size(), 1u);
    EXPECT_EQ(log.Matching("[debug]", "CalcTotalRows: 2").size(), 1u);
    EXPECT_EQ(Converter.Status().SourceDesc, "From Table: memory");
    EXPECT_EQ(Converter.Status().DestDesc, "To Memory");
}

}  // namespace

namespace {
TEST_F(GridDataConverter, NullValuesReachTheWriterAsNullAndEmptyTextsStayEmpty) {
    Use({{"r1", "", "a"}, {"r2", "", "b"}});
    // The row counts from 1 and the column from 0: the name in row 2 is NULL, while the same empty
    // text in row 1 is not.
    Reader->NullCells = {{2, 1}};
    EXPECT_TRUE(Converter.Execute());
    EXPECT_EQ(Writer.Written, (TRows{{"r1", "", "a"}, {"r2", TRecordingWriter::kNullMark, "b"}}));

    // Through a column filter the NULL follows its column to the new position.
    TMemoryDataReader inner({"id", "name", "note"}, {{"r1", "", "a"}});
    inner.NullCells = {{1, 1}};
    // Position 0 takes the NULL from inner column 1. Position 1 has no column behind it and reads
    // as empty text, not as NULL.
    TPartColumnDataReader filter(&inner, {"1", "-1", "0"});
    inner.Open();
    EXPECT_TRUE(filter.IsNull(0));
    EXPECT_FALSE(filter.IsNull(1));
    EXPECT_FALSE(filter.IsNull(2));
}
}  // namespace

#pragma once
// In-memory stand-ins for the conversion tests: a reader over fixture rows, a recording
// writer, and the source, destination and policy options a conversion item needs.
#include <cerrno>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/UConvertItem.h"
#include "engine/UDataReader.h"
#include "engine/UDataWriter.h"
#include "engine/UTableStruct.h"
#include "platform/UExceptions.h"
#include "platform/ULog.h"

using TRows = std::vector<std::vector<std::string>>;

class TMemoryDataReader : public TDataReader {
public:
    TMemoryDataReader(std::vector<std::string> names, TRows rows)
        : Names(std::move(names)), Rows(std::move(rows)), ReportedTotal(int64_t(Rows.size())) {}

    std::vector<std::string> Names;
    TRows Rows;
    int64_t ReportedTotal;           // what GetTotalRows answers
    int64_t TotalKnownFromRow = 0;   // before this row GetTotalRows answers -1 (a count running)
    std::string BadFileName;         // what GetBadFileName answers
    std::set<int64_t> FailingReads;  // rows whose FilteredValue(0) fails
    std::set<int64_t> FailingFileReads;  // rows whose FilteredValue(0) meets a failing file
    std::set<std::pair<int64_t, int32_t>> NullCells;  // (row from 1, column) holding NULL
    bool FailOpen = false;
    int FailOpenErrno = 0;   // with FailOpen: Open raises this I/O error
    int64_t FailNextAt = 0;  // Next from this row raises, as a lost connection does
    int OpenCount = 0;
    int CloseCount = 0;
    std::vector<int64_t> GotoCalls;
    // Rows passed over at Open: the fixture rows stand for the last rows of a far larger
    // table, numbered from Skipped + 1, without producing the rows before them.
    int64_t Skipped = 0;

    void SetHeader(bool value) { HasHeader = value; }
    void SkipAhead(int64_t rows) {
        Skipped = rows;
        ReportedTotal = rows + int64_t(Rows.size());
    }

    void Open() override {
        ++OpenCount;
        if (FailOpen && FailOpenErrno) throw EInOutError(FailOpenErrno, "memory table");
        if (FailOpen) throw EVellmarError("cannot open the memory table");
        RecordIndex = Skipped + 1;
    }
    void Close() override { ++CloseCount; }
    void GotoIndex(int64_t index) override {
        GotoCalls.push_back(index);
        while (RecordIndex < index && HasNext()) Next();
    }
    bool HasNext() override {
        return RecordIndex > Skipped && RecordIndex <= Skipped + int64_t(Rows.size());
    }
    void Next() override {
        if (FailNextAt > 0 && RecordIndex == FailNextAt) throw EVellmarError("connection lost");
        ++RecordIndex;
    }
    std::string GetFieldName(int32_t index) override { return Names.at(size_t(index)); }
    std::string_view GetValue(int32_t index) override {
        return Rows.at(size_t(RecordIndex - Skipped - 1)).at(size_t(index));
    }
    std::string_view FilteredValue(int32_t index) override {
        if (index == 0 && FailingReads.count(RecordIndex)) throw EVellmarError("unreadable value");
        // As a large object's file that cannot be written.
        if (index == 0 && FailingFileReads.count(RecordIndex)) throw EInOutError(EIO, "0001.blob");
        return GetValue(index);
    }
    bool IsNull(int32_t index) override { return NullCells.count({RecordIndex, index}) != 0; }
    int64_t GetTotalRows() override { return RecordIndex < TotalKnownFromRow ? -1 : ReportedTotal; }
    int32_t GetColumnCount() override { return int32_t(Names.size()); }
    std::string GetDesc() override { return "From Table: memory"; }
    std::string GetBadFileName() override { return BadFileName; }
};

// Keeps every written record; rows (by their first value) can be told to fail.
class TRecordingWriter : public TDataWriter {
public:
    std::vector<std::string> Names;
    TRows Written;
    std::set<std::string> FailingSetValues;  // first values whose SetValue(1) fails
    std::set<std::string> FailingWrites;     // first values whose Write fails
    // First values whose SetValue(1) or Write meet a full disk.
    std::set<std::string> FullDiskSetValues, FullDiskWrites;
    bool FailAfterWork = false;
    int FailBeforeWorkErrno = 0;  // BeforeWork raises this I/O error
    int BeforeWorkCount = 0;
    int AfterWorkCount = 0;
    int DroppedCount = 0;  // outputs begun and dropped unfinished

    const std::vector<std::string>& GetFieldNames() override { return Names; }
    void BeforeWork() override {
        ++BeforeWorkCount;
        if (FailBeforeWorkErrno) throw EInOutError(FailBeforeWorkErrno, "memory output");
        Unfinished = true;
    }
    void AfterWork() override {
        ++AfterWorkCount;
        if (FailAfterWork) throw EVellmarError("disk full at close");
        Unfinished = false;
    }
    bool AbortWork() override {
        if (!Unfinished) return false;
        Unfinished = false;
        ++DroppedCount;
        return true;
    }
    void NewRecord() override { Pending.clear(); }
    void SetValue(int32_t index, std::string_view value) override {
        if (index == 1 && !Pending.empty() && FailingSetValues.count(Pending[0]))
            throw EVellmarError("value rejected");
        if (index == 1 && !Pending.empty() && FullDiskSetValues.count(Pending[0]))
            throw EOutputError(ENOSPC, "memory output");
        Pending.emplace_back(value);
    }
    static constexpr const char* kNullMark = "<NULL>";
    void SetNullValue(int32_t index) override {
        SetValue(index, "");
        Pending.back() = kNullMark;
    }
    void Write() override {
        if (FailingWrites.count(Pending.at(0))) throw EVellmarError("write rejected " + Pending[0]);
        if (FullDiskWrites.count(Pending.at(0))) throw EOutputError(ENOSPC, "memory output");
        Written.push_back(Pending);
    }
    std::string GetDesc() override { return "To Memory"; }

private:
    std::vector<std::string> Pending;
    bool Unfinished = false;
};

class TFixtureSource : public TConvertItemSource {
public:
    explicit TFixtureSource(TMemoryDataReader* reader) : Reader(reader) {
        Struct.FieldNames = reader->Names;
        Struct.TableName = "memory";
    }
    TMemoryDataReader* Reader;
    TTableStruct Struct;
    TSampleRows Samples;
    int PrepareCount = 0;

    void PrepareConvert() override { ++PrepareCount; }
    TDataReader* DataReader() override { return Reader; }
    const TTableStruct& SourceTableStruct() override { return Struct; }
    TSampleRows SelectedSampleRows() override { return Samples; }
    int32_t SelectedColumnCount() override { return int32_t(Struct.FieldNames.size()); }
    int32_t OriginColumnCount() override { return int32_t(Reader->Names.size()); }
    std::string Describe() override { return "Source: memory"; }
};

class TFixtureDest : public TConvertItemDest {
public:
    explicit TFixtureDest(TDataWriter* writer) : Writer(writer) {}
    TDataWriter* Writer;
    bool Share = false;
    bool First = true;
    bool Last = true;
    std::function<void()> OnPrepare;
    int PrepareCount = 0;

    void PrepareConvert() override {
        ++PrepareCount;
        if (OnPrepare) OnPrepare();
    }
    TDataWriter* DataWriter() override { return Writer; }
    bool ShareDest() override { return Share; }
    bool FirstItem() override { return First; }
    bool LastItem() override { return Last; }
    std::string Describe() override { return "Dest: memory"; }
};

struct TFixtureRowsSelect : TConvertItemRowsSelect {
    std::string Type = "All";
    int64_t Load = 0;
    int64_t Skip = 0;
    std::string LoadRowsType() override { return Type; }
    int64_t LoadRows() override { return Load; }
    int64_t SkipRows() override { return Skip; }
};

struct TFixtureMisc : TConvertItemMisc {
    int64_t Errors = 0;
    int64_t ErrorsToAllow() override { return Errors; }
    std::string LogFile() override { return std::string(); }
};

// Collects the lines of one logger while it lives.
class TLogCapture : public TLogAppender {
public:
    explicit TLogCapture(TLogger& logger) : Logger(logger) { Logger.AddAppender(this); }
    ~TLogCapture() override { Logger.RemoveAppender(this); }
    void Append(const std::string& line) override { Lines.push_back(line); }
    // Lines that start with the level tag and hold `part`.
    std::vector<std::string> Matching(const std::string& tag, const std::string& part) const {
        std::vector<std::string> found;
        for (const std::string& line : Lines)
            if (line.rfind(tag, 0) == 0 && line.find(part) != std::string::npos)
                found.push_back(line);
        return found;
    }
    std::vector<std::string> Lines;

private:
    TLogger& Logger;
};

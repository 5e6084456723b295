#pragma once
// The row sink contract: the output is created in BeforeWork, fed one record at a time
// (NewRecord, SetValue per column, Write) and finished in AfterWork.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/UDataReader.h"
#include "platform/UObject.h"

class TScratchFile;
class TTableStruct;

// Where an item's rows come from, for a format that records it: the server ("host:port")
// and database, the snapshot the run reads (empty when it reads in an ordinary
// transaction), and the source (a table's qualified name, or a query's statement with its
// passwords masked).
struct TSourceOrigin {
    std::string Server;
    std::string Database;
    std::string Snapshot;
    std::string Source;
};

class TDataWriter : public TObject {
public:
    // The destination column names, one per value index.
    virtual const std::vector<std::string>& GetFieldNames() = 0;
    virtual void BeforeWork() {}
    virtual void AfterWork() {}
    // Drops an output that BeforeWork began and AfterWork did not finish (the item failed), so
    // that it cannot pass for a complete one; answers whether there was one to drop.
    virtual bool AbortWork() { return false; }
    virtual void NewRecord() {}
    // The value is only valid during the call; a writer keeps what it needs.
    virtual void SetValue(int32_t /*index*/, std::string_view /*value*/) {}
    // A NULL value; writers that show values as text write it as the empty text.
    virtual void SetNullValue(int32_t index) { SetValue(index, std::string_view()); }
    virtual void Write() {}
    virtual std::string GetDesc() { return std::string(); }
    virtual bool NeedInitBySourceTableStruct() { return true; }
    virtual void InitBySourceTableStruct(const TTableStruct& /*tableStruct*/) {}
    // Told after InitBySourceTableStruct, for each item the writer takes.
    virtual void SetSourceOrigin(const TSourceOrigin& /*origin*/) {}
    virtual bool NeedReadSourceSample() { return false; }
    // Whether a row takes this writer longer than the reader takes to read one, so that
    // reading the rows ahead on another core shortens the run. Measured: it does for
    // workbooks, and slows plain text down (the hand-over of each row costs more there).
    virtual bool ReadAheadPays() const { return false; }
    virtual void ReadSourceSample(const TSampleRows& /*rows*/) {}
    // One line that sums up, by cause and column, the values the writer refused since the
    // last call (each refusal is also a row error); empty when there were none.
    virtual std::string TakeRowErrorSummary() { return {}; }
    // The values refused per column index since the last summary, which a part joined into
    // another writer's output adds to that writer's (AddRefusedValues).
    using TRefusedValues = std::map<int32_t, int64_t>;
    virtual TRefusedValues RefusedValueCounts() const { return {}; }
    virtual void AddRefusedValues(const TRefusedValues& /*counts*/) {}

    // Writing in parts (an item's rows converted in ranges side by side, see UItemParts):
    // WriteIntoPart, before BeforeWork, makes the writer write its rows alone into `part`:
    // nothing before or after them (header, prologue, epilogue, byte-order mark), no output
    // made or compressed. PartBytes tells how many bytes of rows it has written so far.
    // AppendPart joins, after the writer's own rows, the first `bytes` bytes of a part that a
    // writer of the same configuration wrote, holding `rows` rows. Writers that cannot raise.
    virtual bool WritesParts() const { return false; }
    virtual void WriteIntoPart(TScratchFile* part);
    virtual uint64_t PartBytes() const { return 0; }
    virtual void AppendPart(const TScratchFile& part, uint64_t bytes, int64_t rows);

    // Called by AfterWork just before the complete output replaces the previous one; it
    // raises to keep the output from doing so (the run was stopped meanwhile). Set by the row
    // loop.
    void SetCommitCheck(std::function<void()> check) { Check = std::move(check); }
    const std::function<void()>& CommitCheck() const { return Check; }

    std::string GetInfo();

private:
    std::function<void()> Check;
};

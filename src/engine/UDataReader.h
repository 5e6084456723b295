#pragma once
// The row source contract: every reader hands out one row at a time, its values as texts.
//
// Views returned by GetValue and FilteredValue point into the reader's current row; they stay
// valid until the reader moves (Next, GotoIndex, Open, Close) or FilteredValue is asked again,
// so the row loop passes values on without copying them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/UObject.h"

// Up to a few rows read ahead of a conversion, each a list of texts in source column order.
using TSampleRows = std::vector<std::vector<std::string>>;

class TDataReader : public TObject {
public:
    virtual int64_t GetRecordIndex() { return RecordIndex; }
    // " Row " + RecordIndex.
    virtual std::string GetPositionText();
    virtual bool GetHasHeader() { return HasHeader; }
    virtual std::string GetInfo();
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void Reopen() { Open(); }
    // A database reader limits its query to the first rowCount rows here.
    virtual void OpenFirst(int64_t rowCount);
    // Moves forward with Next until RecordIndex = index.
    virtual void GotoIndex(int64_t index) = 0;
    // True while the current row exists.
    virtual bool HasNext() = 0;
    virtual void Next() = 0;
    virtual std::string GetFieldName(int32_t index) = 0;
    // Raw text of column `index` (0-based) of the current row.
    virtual std::string_view GetValue(int32_t index) = 0;
    // The value the conversion uses; readers may transform the raw value here.
    virtual std::string_view FilteredValue(int32_t index) { return GetValue(index); }
    // True when the current value of the column is SQL NULL (its text is then empty), so
    // writers that can tell NULL from an empty text (SQL, JSON) keep the difference.
    virtual bool IsNull(int32_t /*index*/) { return false; }
    // Row count of the source, -1 when it could not be counted or (for a count that runs
    // beside the rows) is not known yet; asking again later may give it.
    virtual int64_t GetTotalRows() = 0;
    // The row count once any count still running has ended.
    virtual int64_t WaitTotalRows() { return GetTotalRows(); }
    virtual int32_t GetColumnCount() = 0;
    virtual bool IsTotalUnknown() { return false; }
    virtual std::string GetDesc() = 0;
    virtual std::string GetBadFileName() = 0;
    // Whether the next Open may read the rows ahead on another core while the rows before
    // them are written (a database reader can); asked for when the writer is the slower side.
    virtual void SetReadAhead(bool /*readAhead*/) {}

protected:
    bool HasHeader = false;
    int64_t RecordIndex = 0;
};

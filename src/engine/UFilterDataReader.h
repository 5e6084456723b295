#pragma once
// Readers that wrap another reader: column selection and reordering, and a row range.
// A filter never owns the reader it wraps.
#include <memory>

#include "engine/UDataReader.h"

// Forwards every operation to the inner reader.
class TFilterDataReader : public TDataReader {
public:
    explicit TFilterDataReader(TDataReader* inner) : Inner(inner) {}
    TDataReader* InnerReader() const { return Inner; }

    int64_t GetRecordIndex() override { return Inner->GetRecordIndex(); }
    std::string GetPositionText() override { return Inner->GetPositionText(); }
    bool GetHasHeader() override { return Inner->GetHasHeader(); }
    std::string GetInfo() override;
    void Open() override { Inner->Open(); }
    void Close() override { Inner->Close(); }
    void Reopen() override { Open(); }
    void OpenFirst(int64_t /*rowCount*/) override { Open(); }
    void GotoIndex(int64_t index) override { Inner->GotoIndex(index); }
    bool HasNext() override { return Inner->HasNext(); }
    void Next() override { Inner->Next(); }
    std::string GetFieldName(int32_t index) override { return Inner->GetFieldName(index); }
    std::string_view GetValue(int32_t index) override { return Inner->GetValue(index); }
    std::string_view FilteredValue(int32_t index) override { return Inner->FilteredValue(index); }
    bool IsNull(int32_t index) override { return Inner->IsNull(index); }
    int64_t GetTotalRows() override { return Inner->GetTotalRows(); }
    int64_t WaitTotalRows() override { return Inner->WaitTotalRows(); }
    int32_t GetColumnCount() override { return Inner->GetColumnCount(); }
    std::string GetDesc() override { return Inner->GetDesc(); }
    std::string GetBadFileName() override { return Inner->GetBadFileName(); }
    void SetReadAhead(bool readAhead) override { Inner->SetReadAhead(readAhead); }

protected:
    TDataReader* Inner;
};

// Column i is the inner column numbered by entry i of the index list; -1 gives an empty text.
class TPartColumnDataReader : public TFilterDataReader {
public:
    // Entries are decimal texts, as the source options keep them.
    TPartColumnDataReader(TDataReader* inner, const std::vector<std::string>& columnIndexes);

    std::string GetFieldName(int32_t index) override;
    std::string_view GetValue(int32_t index) override;
    std::string_view FilteredValue(int32_t index) override;
    bool IsNull(int32_t index) override;
    int32_t GetColumnCount() override { return static_cast<int32_t>(ColumnIndexes.size()); }

private:
    int32_t InnerIndex(int32_t index) const;

    std::vector<int32_t> ColumnIndexes;
};

// Skips StartIndex - 1 rows and then serves at most LoadRows rows, renumbered from 1.
class TPartRowDataReader : public TFilterDataReader {
public:
    TPartRowDataReader(TDataReader* inner, int64_t loadRows, int64_t startIndex)
        : TFilterDataReader(inner), LoadRows(loadRows), StartIndex(startIndex) {}

    int64_t GetRecordIndex() override { return Inner->GetRecordIndex() - StartIndex + 1; }
    void Open() override;
    void GotoIndex(int64_t index) override;
    // Goes to the range's first row before the first look; ends after LoadRows rows or with
    // the inner reader, whatever a count said.
    bool HasNext() override;
    // -1 (unknown) while the inner total is unknown.
    int64_t GetTotalRows() override { return RangeRows(Inner->GetTotalRows()); }
    int64_t WaitTotalRows() override { return RangeRows(Inner->WaitTotalRows()); }

private:
    // The rows of the range out of `inner` rows of the inner reader.
    int64_t RangeRows(int64_t inner) const;

    int64_t LoadRows;
    int64_t StartIndex;
    bool Positioned = false;
};

// Holds the current column filter; each request replaces (and releases) the previous one.
class TPartColumnDataReaderAdapter {
public:
    TPartColumnDataReader* NewReader(TDataReader* inner, const std::vector<std::string>& indexes);
    TPartColumnDataReader* Current() const { return Reader.get(); }

private:
    std::unique_ptr<TPartColumnDataReader> Reader;
};

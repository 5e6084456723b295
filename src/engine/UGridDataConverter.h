#pragma once
// The row loop over a conversion item: each row's values go from the item's reader to its
// writer; failing rows are counted, described and copied into the bad file.
#include "engine/UConvertItem.h"
#include "engine/UIterativeConverter.h"

class TGridDataConverter : public TIterativeConverter {
public:
    // Set once by the session executor; not owned.
    void SetItem(TConvertItem* item) { Item = item; }
    TConvertItem* GetItem() const { return Item; }
    // The error that kept the writer from finishing the item's output, empty when it finished;
    // Execute records it without raising, so the caller must not count the item a success.
    const std::string& EndError() const { return EndErrorText; }
    // Finishes a shared output that is still open because the items meant to finish it did
    // not run (they failed before converting, or the run was stopped). The output is removed
    // again when its writer cannot finish it, and the error raised.
    void FinishSharedOutput();

protected:
    void Init() override;
    void StartConvert() override;
    void EndConvert() override;
    void Finish() override;
    bool HasNext() override { return DataReader->HasNext(); }
    void Next() override { DataReader->Next(); }
    void ConvertOneRecord() override;
    bool IsTotalUnknown() override;
    void CalcTotalRows() override;
    void UpdateTotalRows() override;
    int64_t GetRecordIndex() override { return DataReader->GetRecordIndex(); }

private:
    // The item writes into an output an earlier item began.
    bool JoinsSharedOutput();
    // The item leaves the output open for the next items.
    bool LeavesSharedOutputOpen();
    void ReadError(const std::exception& error);
    void SetValueError(int32_t index, std::string_view value, const std::exception& error);
    void WriteError(const std::exception& error);
    void RecordRowError(const std::string& text, const std::exception& error);

    TConvertItem* Item = nullptr;
    int32_t ColumnCount = 0;
    TDataReader* DataReader = nullptr;
    TDataWriter* DataWriter = nullptr;
    TBadRecordFile* BadFile = nullptr;
    std::string EndErrorText;
};

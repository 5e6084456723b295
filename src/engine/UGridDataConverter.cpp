#include "engine/UGridDataConverter.h"

#include <string>

#include "platform/UExceptions.h"
#include "platform/UScratchFile.h"
#include "platform/ULog.h"
#include "platform/UStrUtil.h"

namespace {
// Limits for the logs only; rows failing beyond them are still counted and reported through the
// status.
constexpr int32_t kLoggedWriteErrors = 20;
constexpr int32_t kLoggedRowErrors = 5;
}  // namespace

void TGridDataConverter::Init() {
    TLogger& log = TLog::Global();
    // Nothing of the previous item may be finished again when this one fails early.
    DataReader = nullptr;
    DataWriter = nullptr;
    BadFile = nullptr;
    WroteIntoOutput = false;
    // A new output would lack the rows of the items before: the item is not converted.
    if (Item->DestOptions->ShareDest() && !Item->DroppedSharedOutput().empty())
        throw EVellmarError(
            "The output this item shares with the items before it was dropped when one of them "
            "failed. " +
            Item->DroppedSharedOutput());
    log.Debug("TGridDataConverter.Init ConvertItem.Prepare");
    Item->Prepare();
    log.Debug("TGridDataConverter.Init DataReader");
    DataReader = Item->DataReader();
    log.Debug("TGridDataConverter.Init DataWriter");
    DataWriter = Item->DataWriter();
    log.Debug("TGridDataConverter.Init BadFileCreator");
    BadFile = &Item->BadRecordFile();
    ErrorsToAllow = Item->GetErrorsToAllow();
    Status().SourceDesc = DataReader->GetDesc();
    Status().DestDesc = DataWriter->GetDesc();
    // Row-level debugging is always on; the -1 is the numeric text of True.
    log.Debug("TGridDataConverter.SetupNeedDebugOnRecordLevel: -1");
    if (TItemPart* part = Item->Part) {
        DataWriter->WriteIntoPart(part->Data);
        BadFile->WriteIntoPart(part->Bad);
    }
    log.Debug("TGridDataConverter.Init DataReader.Open");
    DataReader->SetReadAhead(DataWriter->ReadAheadPays());
    DataReader->Open();
    log.Debug("TGridDataConverter.Init ConvertItem.DoAfterDataReaderOpen");
    Item->DoAfterDataReaderOpen();
    log.Debug("TGridDataConverter.Init BadFileCreator.StartCreate");
    BadFile->StartCreate();
    ColumnCount = DataReader->GetColumnCount();
}

// The first item of a shared output finds the flag still false, so it does not join and begins the
// output itself.
bool TGridDataConverter::JoinsSharedOutput() {
    return Item->DestOptions->ShareDest() && Item->SharedOutputOpen();
}

// False for an unshared output, for the last item and for a shared output that was never begun; in
// these cases the item itself has to finish or drop the output.
bool TGridDataConverter::LeavesSharedOutputOpen() {
    return JoinsSharedOutput() && !Item->DestOptions->LastItem();
}

void TGridDataConverter::FinishSharedOutput() {
    if (!Item) return;
    if (std::string dropped = Item->DroppedSharedOutput(); !dropped.empty()) {
        Item->SetDroppedSharedOutput({});
        ThrowIfEnded();  // the item was stopped, which is what the run is told
        throw EVellmarError("The output was dropped when an item writing into it failed. " +
                            dropped);
    }
    if (!Item->SharedOutputOpen()) return;
    Item->SetSharedOutputOpen(false);
    TDataWriter* writer = Item->DataWriter();
    if (!writer) return;
    TLog::Global().Debug("TGridDataConverter.FinishSharedOutput DataWriter.AfterWork");
    try {
        // A Stop between the items, or during the epilogue, keeps the previous output.
        ThrowIfEnded();
        writer->SetCommitCheck([this] { ThrowIfEnded(); });
        writer->AfterWork();
    } catch (const std::exception&) {
        if (writer->AbortWork())
            TLog::GetLogger("cmdline").Info("Removed the unfinished output. " + writer->GetDesc());
        writer->SetCommitCheck(nullptr);
        throw;
    }
    writer->SetCommitCheck(nullptr);
}

// A failure here or in EndConvert leaves Execute and is reported by its caller, once.
void TGridDataConverter::StartConvert() {
    TIterativeConverter::StartConvert();
    TLogger& log = TLog::Global();
    DataWriter->SetCommitCheck([this] { ThrowIfEnded(); });
    if (!JoinsSharedOutput()) {
        log.Debug("TGridDataConverter.StartConvert DataWriter.BeforeWork");
        DataWriter->BeforeWork();
        Item->SetSharedOutputOpen(Item->DestOptions->ShareDest());
    }
    WroteIntoOutput = true;
    log.Debug("TGridDataConverter.StartConvert DataReader.GotoIndex");
    // The count taken by CalcTotalRows; asking the reader again would count again.
    if (!IsTotalUnknown() && Status().TotalRows > 0) DataReader->GotoIndex(1);
    log.Debug("TGridDataConverter.StartConvert Done");
}

void TGridDataConverter::JoinParts() {
    TConvertStatus& status = Status();
    bool exceeded = ErrorsToAllow > 0 && status.ErrorCount > ErrorsToAllow;
    while (!exceeded) {
        const TItemPart* part = Item->Parts->NextPart();
        if (!part) return;
        ThrowIfEnded();
        uint64_t dataBytes = part->Data->Size();
        uint64_t badBytes = part->Bad->Size();
        int64_t rows = part->Rows;
        int64_t errors = part->Errors;
        if (ErrorsToAllow > 0 && status.ErrorCount + errors > ErrorsToAllow) {
            // One reader of all the rows stops at the row error that passes the limit.
            auto allowed = static_cast<size_t>(ErrorsToAllow - status.ErrorCount);
            if (allowed >= part->ErrorMarks.size())
                throw EVellmarError("A part of the item lacks the place of its row errors.");
            const TPartErrorMark& mark = part->ErrorMarks[allowed];
            dataBytes = mark.DataBytes;
            badBytes = mark.BadBytes;
            rows = mark.Rows;
            errors = static_cast<int64_t>(allowed) + 1;
            DataWriter->AddRefusedValues(mark.RefusedValues);
        } else {
            DataWriter->AddRefusedValues(part->RefusedValues);
        }
        DataWriter->AppendPart(*part->Data, dataBytes, rows);
        if (badBytes > 0) BadFile->AppendPart(*part->Bad, badBytes);
        status.Converted += rows;
        status.ErrorCount += errors;
        if (errors > 0 && !part->LastError.empty()) {
            status.LastError = part->LastError;
            status.FireError();
        }
        status.FireProgress();
        exceeded = ErrorLimitReached();
    }
    Item->Parts->Abandon();
}

void TGridDataConverter::EndConvert() {
    TLogger& log = TLog::Global();
    if (Item->Parts) JoinParts();
    // The bad rows' file first: an item whose bad rows cannot be kept failed, and its output
    // must not replace the previous one.
    BadFile->Complete([this] { ThrowIfEnded(); });
    if (!LeavesSharedOutputOpen()) {
        log.Debug("TGridDataConverter.EndConvert DataWriter.AfterWork");
        Item->SetSharedOutputOpen(false);
        DataWriter->AfterWork();
    }
    log.Debug("TGridDataConverter.EndConvert Done");
    if (TItemPart* part = Item->Part) {
        // The item that joins the part sums up its refused values with its own.
        part->RefusedValues = DataWriter->RefusedValueCounts();
        TIterativeConverter::EndConvert();
        part->Rows = Status().Converted;
        part->Errors = Status().ErrorCount;
        part->LastError = Status().LastError;
        return;
    }
    // One line for both: the page's error text keeps only the last one.
    std::string summary = DataWriter->TakeRowErrorSummary();
    if (BadFile->Written())
        summary += (summary.empty() ? "" : " ") + std::string("Please see the Bad File: ") +
                   BadFile->FileName() + ".";
    if (!summary.empty()) RecordException(summary);
    TIterativeConverter::EndConvert();
}

void TGridDataConverter::Finish(bool failed) {
    // The item that finishes the output and did not (a failure in or around the loop, or in
    // the writer's epilogue) leaves no file that could pass for a complete one; the previous
    // file stays as its ".bak". A shared output is finished by its last item only; one that
    // failed to begin is dropped at once, and so is one an item failed to write its rows
    // into, which the items after it then do not begin again. The item's writer is asked, as
    // a failure in Init leaves the converter without one.
    TDataWriter* writer = Item->DataWriter();
    bool dropShared = failed && WroteIntoOutput && Item->DestOptions->ShareDest();
    if (writer && (dropShared || !LeavesSharedOutputOpen())) {
        Item->SetSharedOutputOpen(false);
        if (dropShared) Item->SetDroppedSharedOutput(writer->GetDesc());
        if (writer->AbortWork())
            TLog::GetLogger("cmdline").Info("Removed the unfinished output. " + writer->GetDesc());
        writer->SetCommitCheck(nullptr);
    }
    if (BadFile) BadFile->Abort();
    if (DataReader) DataReader->Close();
    if (Item->Parts) Item->Parts->Abandon();
}

bool TGridDataConverter::IsTotalUnknown() {
    return DataReader->IsTotalUnknown() || TIterativeConverter::IsTotalUnknown();
}

void TGridDataConverter::CalcTotalRows() {
    Status().TotalRows = DataReader->GetTotalRows();
    TLog::Global().Debug("CalcTotalRows: " + std::to_string(Status().TotalRows));
}

void TGridDataConverter::UpdateTotalRows() {
    // A negative total means unknown; the status then keeps its earlier figure.
    if (DataReader->GetTotalRows() >= 0) CalcTotalRows();
}

void TGridDataConverter::ConvertOneRecord() {
    // A failing read or write of a file (the output, the bad-record file, a large object's
    // file) is no fault of the row: it ends the item, and the output with its rows.
    DataWriter->NewRecord();
    for (int32_t i = 0; i < ColumnCount; ++i) {
        std::string_view value;
        bool isNull = false;
        try {
            value = DataReader->FilteredValue(i);
            isNull = DataReader->IsNull(i);
        } catch (const EInOutError&) {
            throw;
        } catch (const std::exception& e) {
            TLog::Global().Debug("TGridDataConverter.ConvertOneRecord DataReader.FilteredValue(" +
                                 std::to_string(i) + ")");
            ReadError(e);
            return;
        }
        try {
            if (isNull)
                DataWriter->SetNullValue(i);
            else
                DataWriter->SetValue(i, value);
        } catch (const EInOutError&) {
            throw;
        } catch (const std::exception& e) {
            TLog::Global().Debug("TGridDataConverter.ConvertOneRecord DataWriter.SetValue(" +
                                 std::to_string(i) + ")");
            SetValueError(i, value, e);
            return;
        }
    }
    try {
        DataWriter->Write();
    } catch (const EInOutError&) {
        throw;
    } catch (const std::exception& e) {
        int64_t errors = Status().ErrorCount;
        if (errors < kLoggedWriteErrors)
            TLog::Global().Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write " +
                                 DataReader->GetPositionText() + ": " + e.what());
        else if (errors == kLoggedWriteErrors)
            TLog::Global().Debug(
                "TGridDataConverter.ConvertOneRecord DataWriter.Write Error Count>20");
        WriteError(e);
    }
}

// Counts and reports the row without calling the bad file, unlike the two handlers below.
void TGridDataConverter::ReadError(const std::exception& error) {
    ++Status().ErrorCount;
    RecordRowError("Read Data Error, at: " + DataReader->GetPositionText(), error);
}

void TGridDataConverter::SetValueError(int32_t index, std::string_view value,
                                       const std::exception& error) {
    ++Status().ErrorCount;
    // Built before the bad file re-reads the row, which may reuse the value's storage.
    std::string text = "Set Value Error, at " + DataReader->GetPositionText() +
                       ", Col: " + std::to_string(index) + " [" + DataReader->GetFieldName(index) +
                       "]" + ", Value: " + std::string(value);
    BadFile->WriteRecord();
    RecordRowError(text, error);
}

void TGridDataConverter::WriteError(const std::exception& error) {
    ++Status().ErrorCount;
    // Describes the whole row, as Write does not tell which column it failed on. The text is
    // complete before the bad file is called, for the same reason as in SetValueError.
    std::string text = "Write Data Error, at: " + DataReader->GetPositionText() + "\r\n";
    for (int32_t i = 0; i < ColumnCount; ++i) {
        // The length is that of the trimmed value in UTF-16 units: " ab " is listed as "ab" with
        // length 2.
        std::string value = StrUtil::Trim(DataReader->GetValue(i));
        text += "Col: " + std::to_string(i) + "  Value: " + value +
                "  Length: " + std::to_string(StrUtil::Utf16Length(value)) + "\r\n";
    }
    BadFile->WriteRecord();
    RecordRowError(text, error);
}

void TGridDataConverter::RecordRowError(const std::string& text, const std::exception& error) {
    // The rows written before this one: those before it but the failed ones.
    if (TItemPart* part = Item->Part;
        part && ErrorsToAllow > 0 && int64_t(part->ErrorMarks.size()) <= ErrorsToAllow)
        part->ErrorMarks.push_back({DataWriter->PartBytes(), BadFile->PartBytes(),
                                    LoopCount - (Status().ErrorCount - 1),
                                    DataWriter->RefusedValueCounts()});
    Status().LastError = text + "\r\n" + error.what();
    Status().FireError();
    if (LoggedErrors < kLoggedRowErrors) {
        TLog::Global().Error(ErrorLogText(error));
        ++LoggedErrors;
    }
}

#include "session/USessionExecutor.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "db/UReadTransaction.h"
#include "platform/UErrorReport.h"
#include "platform/UExceptions.h"
#include "platform/UFileUtil.h"
#include "platform/UInterrupt.h"
#include "platform/ULog.h"
#include "platform/UStrUtil.h"
#include "platform/UUserFolders.h"
#include "session/UConvertSession.h"
#include "session/USessionObjectFactory.h"
#include "writers/UFileWriter.h"

TConvertSessionExecutor::TConvertSessionExecutor()
    : ConverterObject(std::make_unique<TGridDataConverter>()) {}

TConvertSessionExecutor::~TConvertSessionExecutor() = default;

void TConvertSessionExecutor::SetSession(TConvertSession* session) {
    TSessionExecutor::SetSession(session);
    ConverterObject->SetItem(session ? &session->ConvertItem() : nullptr);
}

void TConvertSessionExecutor::DumpSession() {
    std::string fileName;
    try {
        fileName = UserFolders::AppDataSubfolder(DumpSubfolder) + "recent." + Session->DefaultExt();
        // Created here so a folder or file that cannot be written is told apart.
        FileUtil::WriteAllBytesAtomic(fileName, "");
    } catch (const std::exception& e) {
        TLog::Global().Debug("Cannot create template session file \"" + fileName +
                             "\": " + e.what());
        return;
    }
    try {
        Session->SaveModels(fileName);
        TLog::Global().Debug(FileUtil::ReadAllBytes(fileName));
    } catch (const std::exception& e) {
        TLog::Global().Debug(std::string("Cannot dump session file: ") + e.what());
    }
}

bool TConvertSessionExecutor::Execute() {
    if (!DumpSubfolder.empty()) DumpSession();
    bool result = true;
    try {
        ItemCountValue = Session->ItemCount();
        if (BatchOutputer) {
            BatchOutputer->Start();
            BatchOutputer->SetItemCount(ItemCountValue);
        }
        ConvertOutputer = dynamic_cast<TConvertOutputer*>(Outputer);
        if (!ConvertOutputer) throw EVellmarError("Cast Error: TConvertOutputer");
        ConvertOutputer->Status = &ConverterObject->Status();
        ConvertOutputer->Bind();
        DoConvert();
    } catch (const std::exception& e) {
        result = false;
        try {
            if (Outputer) Outputer->Output(ErrorLogText(e));
        } catch (const std::exception&) {
            // The outputer itself failed; the log line below still records the error.
        }
        TLog::Global().Error("In TConvertSessionExecutor.Execute, " + ErrorLogText(e));
    }
    TExceptionStat::ShowIfErrors("Convert Has Exception.");
    return result;
}

void TConvertSessionExecutor::Report(const std::string& text) {
    Outputer->Output(text);
    TLog::Global().Debug(text);
}

namespace {
// An item's part of the run's read transaction: undone unless the item kept its output.
class TItemReadScope {
public:
    explicit TItemReadScope(TReadTransaction* run) : Run(run) {
        if (Run) Run->BeginItem();
    }
    ~TItemReadScope() {
        if (!Run) return;
        try {
            Run->EndItem(Kept);
        } catch (const std::exception& e) {
            TLog::Global().Error("Ending the item's reads: " + ErrorLogText(e));
        }
    }
    TItemReadScope(const TItemReadScope&) = delete;
    TItemReadScope& operator=(const TItemReadScope&) = delete;
    void Keep() { Kept = true; }

private:
    TReadTransaction* Run;
    bool Kept = false;
};
}  // namespace

void TConvertSessionExecutor::DoConvert() {
    TotalRecordsValue = 0;
    Failed.clear();
    Succeeded.clear();
    Results.clear();
    Snapshot.clear();
    Report("Start Convert");
    // Every item reads in one transaction: one snapshot for a run that only reads.
    std::unique_ptr<TReadTransaction> run =
        Session->SourceSet().SourceOptions().BeginReadTransaction(ItemCountValue);
    if (run) Snapshot = run->SnapshotId();
    int32_t begun = 0;
    std::string lastConverted;      // the item that last wrote into the output
    std::set<std::string> outputs;  // each item of its own output must have an output of its own
    for (int32_t i = 0; i < ItemCountValue && !StoppedValue && !Interrupt::Requested(); ++i) {
        begun = i + 1;
        TItemReadScope itemReads(run.get());
        std::string name;
        bool configured = true;
        try {
            Session->ConfigOne(i);
        } catch (const std::exception& e) {
            configured = false;
            ReportFailure(e, "ConvertSession.ConfigOne(" + std::to_string(i) + ")");
        }
        try {
            name = Session->SourceSet().SourceOptions().SourceDescription();
        } catch (const std::exception&) {
            // An item that could not be configured may not describe itself either.
        }
        if (configured && !Session->DestSet().DestOptions().ShareDest()) {
            // Two names can make one file name ("a/b" and "a_b"): the second item would
            // replace the first one's output.
            std::string output = Session->DestItemName();
            if (!output.empty() && !outputs.insert(output).second) {
                configured = false;
                ReportFailure(EVellmarError("The output \"" + output +
                                            "\" was already written by an earlier item of this "
                                            "session."),
                              "ConvertSession.ConfigOne(" + std::to_string(i) + ")");
            }
        }
        if (!configured) {
            Failed.push_back(name.empty() ? "Item on index: " + std::to_string(i) : name);
            RecordItem("Failed");
            continue;
        }
        if (Session->PrepareItem()) {
            try {
                lastConverted = name;
                ConverterObject->Execute();
                // An output its writer could not finish was dropped: the item failed.
                if (!ConverterObject->EndError().empty())
                    throw EVellmarError(ConverterObject->EndError());
            } catch (const std::exception& e) {
                std::string reason(ConverterObject->GetStep());
                if (reason.empty()) reason = e.what();
                TLog::Global().Debug(fmt::format("MaybeExceptReason: {} , DataIndex: {}. ", reason,
                                                 ConverterObject->GetLoopCount()));
                ReportFailure(e, "GridDataConverter.Execute");
                Failed.push_back(name);
                RecordItem("Failed");
                continue;
            }
        }
        try {
            Session->AfterConvertOne(i);
        } catch (const std::exception& e) {
            TLog::Global().Debug("ConvertSession.AfterConvertOne(" + std::to_string(i) +
                                 "): " + e.what());
        }
        itemReads.Keep();
        TConvertStatus& status = ConverterObject->Status();
        TotalRecordsValue += status.Converted;
        bool complete = !ConverterObject->IsStopped() && status.ErrorCount == 0;
        const char* outcome = complete ? "Success" : "Partly";
        (complete ? Succeeded : Failed).push_back(name);
        ReportItemStatus(outcome);
        RecordItem(outcome);
    }
    // Items after the last one that ran did not finish the output they share with it.
    try {
        ConverterObject->FinishSharedOutput();
    } catch (const std::exception& e) {
        ReportFailure(e, "GridDataConverter.FinishSharedOutput");
        Succeeded.erase(std::remove(Succeeded.begin(), Succeeded.end(), lastConverted),
                        Succeeded.end());
        if (std::find(Failed.begin(), Failed.end(), lastConverted) == Failed.end())
            Failed.push_back(lastConverted);
        // The shared output was dropped: no item of it has one.
        std::string shared = Results.empty() ? std::string() : Results.back().Output;
        for (TItemResult& result : Results)
            if (!shared.empty() && result.Output == shared) {
                result.Status = "Failed";
                result.Output.clear();
            }
    }
    // What the kept items did stays; a failed item's part was undone with it.
    if (run) run->Finish(true);
    Report("Total Convert Records: " + std::to_string(TotalRecordsValue));
    Report("End Convert");
    if (ItemCountValue > 1) {
        std::string word =
            TConvertSessionObjectFactory::ItemWord(Session->ConvertType().SourceType);
        auto failed = static_cast<int32_t>(Failed.size());
        Report("Total " + std::to_string(ItemCountValue) + " " + word);
        Report("Converted " + std::to_string(begun) + " " + word);
        Report("Succeeded " + std::to_string(begun - failed) + " " + word);
        Report("Failed (partly) " + std::to_string(failed) + " " + word);
        if (failed > 0) {
            Report("Failed (partly) " + word + ":");
            for (const std::string& name : Failed) Report(name);
        }
    }
    if (BatchOutputer) BatchOutputer->Finish(TotalRecordsValue);
}

void TConvertSessionExecutor::ReportFailure(const std::exception& error, const std::string& where) {
    Outputer->Output("Convert Failed");
    Outputer->Output("ConvertSessionExecutor.Convert " + where + " Exception");
    Outputer->Output(ErrorLogText(error));
    if (const auto* io = dynamic_cast<const EInOutError*>(&error); io && io->IsFileInUseOrDenied())
        Outputer->Output("Please close data file if it is opened in other application.");
    ReportItemStatus("Failed");
    TLog::Global().Error("In " + where + ", " + ErrorLogText(error));
}

void TConvertSessionExecutor::ReportItemStatus(const std::string& status) {
    if (!BatchOutputer) return;
    BatchOutputer->BeginItem(Session->SourceItemName());
    BatchOutputer->SetItemStatus(status);
    if (status != "Failed") BatchOutputer->SetItemRows(ConverterObject->Status().Converted);
    BatchOutputer->SetItemDest(Session->DestItemName());
}

void TConvertSessionExecutor::RecordItem(const std::string& status) {
    TItemResult result;
    try {
        result.Source = Session->SourceItemName();
    } catch (const std::exception&) {
        // An item that could not be configured may not name itself either.
    }
    TDataWriter* writer = Session->DestSet().DestOptions().DataWriter();
    // A failed item's own output was dropped; a shared one is judged at its end.
    if (const auto* file = dynamic_cast<const TFileWriter*>(writer);
        file && (status != "Failed" || Session->DestSet().DestOptions().ShareDest()))
        result.Output = file->GetExpandedFileName();
    // A failed item's rows went with its output (or it never ran): none count.
    if (status != "Failed") {
        result.Rows = ConverterObject->Status().Converted;
        result.FailedRows = ConverterObject->Status().ErrorCount;
    }
    result.Status = status;
    Results.push_back(std::move(result));
}

void TConvertSessionExecutor::ClearStop() {
    StoppedValue = false;
    ConverterObject->ClearStop();
}

void TConvertSessionExecutor::Stop() {
    StoppedValue = true;
    ConverterObject->Stop();
    Outputer->Output("Stopped");
}

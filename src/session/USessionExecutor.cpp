#include "session/USessionExecutor.h"

#include <fmt/format.h>

#include <algorithm>
#include <condition_variable>
#include <optional>
#include <set>
#include <string_view>
#include <thread>

#include "db/UDBConvertObjectFactory.h"
#include "db/UDBObjectFactory.h"
#include "db/UReadTransaction.h"
#include "db/UUniConnection.h"
#include "engine/UDataConvertModel.h"
#include "platform/UErrorReport.h"
#include "platform/UExceptions.h"
#include "platform/UFileUtil.h"
#include "platform/UInterrupt.h"
#include "platform/ULog.h"
#include "platform/UOutputFile.h"
#include "platform/UScratchFile.h"
#include "platform/UStrUtil.h"
#include "platform/UUserFolders.h"
#include "session/UConvertSession.h"
#include "session/UFileDestOptions.h"
#include "session/UHeldLines.h"
#include "session/USessionObjectFactory.h"
#include "session/UTableSourceOptions.h"
#include "writers/UFileWriter.h"

TConvertSessionExecutor::TConvertSessionExecutor()
    : ConverterObject(std::make_unique<TGridDataConverter>()) {}

std::string MaskSessionText(const std::string& text) {
    std::string result;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string_view line(text.data() + from, end - from);
        size_t eq = line.find('=');
        size_t valueEnd = line.find_last_not_of("\r\n") + 1;
        if (eq == std::string_view::npos || eq >= valueEnd || line.front() == '[' ||
            line.front() == ';') {
            result += line;
        } else {
            std::string value(line.substr(eq + 1, valueEnd - eq - 1));
            std::string key = StrUtil::Trim(std::string(line.substr(0, eq)));
            // SavePassword and SSHSavePassword are the flags to keep one.
            if (StrUtil::EndsText(key, "password") && !StrUtil::EndsText(key, "savepassword")) {
                if (!value.empty()) value = "***";
            } else {
                std::string sql = DecodeSqlLineBreaks(value);
                std::string masked = MaskSqlPasswords(sql);
                if (masked != sql) value = EncodeSqlLineBreaks(masked);
            }
            result.append(line.substr(0, eq + 1)).append(value).append(line.substr(valueEnd));
        }
        from = end;
    }
    return result;
}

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
        TLog::Global().Debug(MaskSessionText(FileUtil::ReadAllBytes(fileName)));
    } catch (const std::exception& e) {
        TLog::Global().Debug(std::string("Cannot dump session file: ") + e.what());
    }
}

bool TConvertSessionExecutor::Execute() {
    // The report at the end names this run's errors, not those of an earlier one.
    TExceptionStat::Clear();
    RunErrorValue.clear();
    if (!DumpSubfolder.empty()) DumpSession();
    bool result = true;
    try {
        ItemCountValue = Session->ItemCount();
        if (BatchOutputer) {
            BatchOutputer->Start();
            BatchOutputer->SetItemCount(ItemCountValue);
        }
        BindOutputer();
        DoConvert();
    } catch (const std::exception& e) {
        result = false;
        RunErrorValue = e.what();
        try {
            if (Outputer) Outputer->Output(ErrorLogText(e));
        } catch (const std::exception&) {
            // The outputer itself failed; the log line below still records the error.
        }
        TLog::Global().Error("In TConvertSessionExecutor.Execute, " + ErrorLogText(e));
    }
    TExceptionStat::ShowIfErrors("Convert Has Exception.",
                                 Failed.empty() ? std::string() : Failed.front(), FailureReason());
    return result;
}

std::string TConvertSessionExecutor::FailureReason() const {
    if (Failed.empty()) return RunErrorValue;
    // The first item that did not succeed is the one the report names; rows that failed
    // (a partly converted item) are told by their own logged lines.
    for (const TItemResult& item : Results)
        if (item.Status != "Success") return item.Status == "Failed" ? item.Error : "";
    return {};
}

void TConvertSessionExecutor::BindOutputer() {
    ConvertOutputer = dynamic_cast<TConvertOutputer*>(Outputer);
    if (!ConvertOutputer) throw EVellmarError("Cast Error: TConvertOutputer");
    ConvertOutputer->Status = &ConverterObject->Status();
    ConvertOutputer->Bind();
}

void TConvertSessionExecutor::Report(const std::string& text) {
    Outputer->Output(text);
    TLog::Global().Debug(text);
}

// An item's part of the run's read transaction: undone unless the item kept its output.
class TConvertSessionExecutor::TItemReadScope {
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

// The items of a run spread over workers, each with a connection and a session of its own,
// all reading the run's snapshot. A worker takes the next item in item order, configures it
// and claims its output in turn, so the outputs are claimed in item order as in a run of
// one connection. What a worker's item says (output and log lines) is held and written by the
// run's own thread in item order, and the items are counted in that order. A worker whose
// connection is gone takes no more items; an item it could not begin goes back to the run's
// thread, which converts it on the run's own connection, as it does every item left when no
// worker is running any more.
class TConvertSessionExecutor::TWorker {
public:
    TWorker(const TConvertSession& main, const std::string& snapshot, int32_t itemCount)
        : Database(main.SourceDB().DBFactory->OpenSibling()),
          Readers(WorkerReaders(Database->GetConnection())),
          Session(main.CopyOn({Database.get(), Readers.get()})) {
        if (Session->ItemCount() != itemCount)
            throw EVellmarError("The copy of the session names other items than the run.");
        Session->SourceSet().ShareItemsCatalogue(main.SourceSet());
        Run = std::make_unique<TReadTransaction>(Database->GetConnection(), snapshot);
        Executor.SetSession(Session.get());
        Executor.Outputer = &Outputer;
        Executor.BindOutputer();
    }

    bool Connected() const { return Database->GetConnection().Connected(); }

    // Readers that count on the worker's own connection: a run of N workers then uses N + 1
    // connections in all.
    static std::unique_ptr<TDBConvertObjectFactory> WorkerReaders(TUniConnection& connection) {
        auto readers = std::make_unique<TDBConvertObjectFactory>(&connection);
        readers->CountAside = false;
        return readers;
    }

    // The lines of the unattended run's outputer, held.
    class THoldingOutputer : public TLogConvertOutputer {
    public:
        THeldLines* Lines = nullptr;
        void Output(const std::string& text) override {
            Lines->Add(nullptr, TLogLevel::Info, text);
        }
    };

    std::unique_ptr<TDBObjectFactory> Database;
    std::unique_ptr<TDBConvertObjectFactory> Readers;
    std::unique_ptr<TConvertSession> Session;
    THoldingOutputer Outputer;
    TConvertSessionExecutor Executor;
    std::unique_ptr<TReadTransaction> Run;  // ends first: it works on Database's connection
    std::thread Thread;
};

class TConvertSessionExecutor::TParallelItems {
public:
    TParallelItems(TConvertSessionExecutor& owner, TReadTransaction& run, int32_t itemCount)
        : Owner(owner), OwnRun(run), Slots(static_cast<size_t>(itemCount)) {}
    // Stops the workers and waits for them, also when the run's thread fails.
    ~TParallelItems() {
        Stop();
        for (const auto& worker : Workers)
            if (worker->Thread.joinable()) worker->Thread.join();
    }
    TParallelItems(const TParallelItems&) = delete;
    TParallelItems& operator=(const TParallelItems&) = delete;

    std::vector<std::unique_ptr<TWorker>> Workers;

    void Start() {
        Running = static_cast<int32_t>(Workers.size());
        for (const auto& worker : Workers)
            worker->Thread = std::thread([this, w = worker.get()] { Work(*w); });
    }

    // On the run's thread: writes the items' lines and counts them in item order as they
    // end, converting itself the items no worker can; returns how many items were begun.
    int32_t Collect() {
        int32_t begun = 0;
        for (size_t index = 0; index < Slots.size(); ++index) {
            std::unique_lock<std::mutex> lock(Lock);
            Changed.wait(
                lock, [&] { return Slots[index].Done || Slots[index].GivenBack || Running == 0; });
            TSlot slot = std::move(Slots[index]);
            bool untaken = !slot.Done && !slot.GivenBack;
            if (untaken) {
                // No worker is left to take it.
                if (Stopping || Owner.StoppedValue || Interrupt::Requested()) break;
                Next = std::max(Next, index + 1);
            }
            lock.unlock();
            Write(slot.Lines);
            if (!slot.Done) slot.Done = ConvertHere(index);
            Owner.Accept(std::move(*slot.Done));
            begun = static_cast<int32_t>(index) + 1;
        }
        return begun;
    }

    // Safe from any thread: no worker takes another item; the current ones end before
    // their next row.
    void Stop() {
        Stopping = true;
        for (const auto& worker : Workers) {
            worker->Executor.StoppedValue = true;
            worker->Executor.ConverterObject->Stop();
        }
    }

private:
    struct TSlot {
        std::optional<TItemDone> Done;
        bool GivenBack = false;  // its worker could not begin it
        THeldLines Lines;
    };

    // An item's turn to claim its output, after every item before it: the outputs are
    // claimed in item order. The turn passes on once taken, and at the latest when the item
    // ends without taking it, so no later item waits for ever; an item given back keeps it.
    class TClaimTurn {
    public:
        TClaimTurn(TParallelItems& items, size_t index) : Items(items), Index(index) {}
        ~TClaimTurn() {
            if (!Taken) Take([] { return false; });
        }
        TClaimTurn(const TClaimTurn&) = delete;
        TClaimTurn& operator=(const TClaimTurn&) = delete;

        template <class TClaim>
        bool Take(TClaim claim) {
            std::unique_lock<std::mutex> lock(Items.Lock);
            Items.Changed.wait(lock, [&] { return Items.ClaimTurn == Index; });
            Taken = true;
            struct TPass {
                TParallelItems& Items;
                ~TPass() {
                    ++Items.ClaimTurn;
                    Items.Changed.notify_all();
                }
            } pass{Items};
            return claim();
        }
        void Keep() { Taken = true; }

    private:
        TParallelItems& Items;
        size_t Index;
        bool Taken = false;
    };

    void Write(THeldLines& lines) {
        lines.Replay([this](const THeldLines::TLine& line) {
            if (line.Logger)
                line.Logger->Log(line.Level, line.Text);
            else
                Owner.Outputer->Output(line.Text);
        });
    }

    // Converts one item on the run's own connection and session, as a run of one
    // connection does.
    TItemDone ConvertHere(size_t index) {
        auto item = static_cast<int32_t>(index);
        TItemDone done;
        TClaimTurn turn(*this, index);
        std::optional<TItemReadScope> itemReads;
        if (!Owner.BeginItemReads(item, &OwnRun, itemReads, done)) return done;
        bool configured = Owner.ConfigureItem(item, done);
        configured =
            turn.Take([&] { return configured && Owner.ClaimOutput(item, Outputs, done); });
        if (configured) Owner.ConvertItem(item, *itemReads, done);
        return done;
    }

    // One item on a worker; false when the worker could not begin it (its connection is
    // gone): the item is given back with the lines that say why.
    bool ConvertOn(TWorker& worker, size_t index, TItemDone& done) {
        auto item = static_cast<int32_t>(index);
        TConvertSessionExecutor& executor = worker.Executor;
        TClaimTurn turn(*this, index);
        std::optional<TItemReadScope> itemReads;
        bool configured = executor.BeginItemReads(item, worker.Run.get(), itemReads, done) &&
                          executor.ConfigureItem(item, done);
        if (!configured && !worker.Connected()) {
            turn.Keep();
            return false;
        }
        configured =
            turn.Take([&] { return configured && executor.ClaimOutput(item, Outputs, done); });
        if (configured) executor.ConvertItem(item, *itemReads, done);
        return true;
    }

    void Work(TWorker& worker) {
        THeldLines lines;
        TThreadLogDiversion diversion(
            [&lines](TLogger& logger, TLogLevel level, const std::string& text) {
                lines.Add(&logger, level, text);
            });
        worker.Outputer.Lines = &lines;
        while (worker.Connected()) {
            size_t index = 0;
            {
                std::lock_guard<std::mutex> guard(Lock);
                if (Next >= Slots.size() || Stopping || Interrupt::Requested()) break;
                index = Next++;
            }
            TItemDone done;
            bool begun = ConvertOn(worker, index, done);
            if (!begun) {
                // What the attempt said is not what happens to the item.
                lines = THeldLines();
                lines.Add(nullptr, TLogLevel::Info,
                          "Jobs: a connection of the run was lost before " + ItemName(done, index) +
                              " began; the run's own connection converts it.");
            }
            {
                std::lock_guard<std::mutex> guard(Lock);
                if (begun)
                    Slots[index].Done = std::move(done);
                else
                    Slots[index].GivenBack = true;
                Slots[index].Lines = std::move(lines);
            }
            lines = THeldLines();
            Changed.notify_all();
        }
        {
            std::lock_guard<std::mutex> guard(Lock);
            --Running;
        }
        Changed.notify_all();
    }

    TConvertSessionExecutor& Owner;
    TReadTransaction& OwnRun;
    std::mutex Lock;  // guards what follows
    std::condition_variable Changed;
    size_t Next = 0;       // the next item to take
    size_t ClaimTurn = 0;  // the item whose output is claimed next
    int32_t Running = 0;
    std::set<std::string> Outputs;
    std::vector<TSlot> Slots;
    std::atomic<bool> Stopping = false;
};

// One item's table read in ranges of its blocks side by side. The run's converter reads the
// first range into the item's output on the run's own connection; each worker, on a
// connection of the run's snapshot, writes one further range into a part, and the converter
// joins the parts in range order after its own rows (TItemParts). A range whose worker
// failed (its connection lost) is read again on the run's own connection, in the same
// snapshot, so the item still gets exactly the rows of one reader.
class TConvertSessionExecutor::TSplitItem : public TItemParts {
public:
    TSplitItem(TConvertSessionExecutor& owner, int32_t index, TTableSourceOptions& source,
               int64_t blocks, std::vector<std::unique_ptr<TWorker>> workers)
        : Owner(owner), Index(index), Source(source), Workers(std::move(workers)) {
        size_t count = Workers.size() + 1;
        for (size_t k = 0; k < count; ++k) {
            auto range = std::make_unique<TRange>();
            range->Blocks.First = blocks * int64_t(k) / int64_t(count);
            range->Blocks.End = k + 1 == count ? -1 : blocks * int64_t(k + 1) / int64_t(count);
            Ranges.push_back(std::move(range));
        }
        Source.SetBlockRange(Ranges.front()->Blocks);
        Owner.Session->ConvertItem().Parts = this;
        {
            std::lock_guard<std::mutex> guard(Owner.ParallelLock);
            Owner.Split = this;
        }
        for (size_t w = 0; w < Workers.size(); ++w)
            Workers[w]->Thread = std::thread([this, w] { Work(*Workers[w], *Ranges[w + 1]); });
    }
    // Stops the workers and waits for them, also when the item failed.
    ~TSplitItem() override {
        {
            std::lock_guard<std::mutex> guard(Owner.ParallelLock);
            Owner.Split = nullptr;
        }
        Stop();
        for (const auto& worker : Workers)
            if (worker->Thread.joinable()) worker->Thread.join();
        Owner.Session->ConvertItem().Parts = nullptr;
        Source.SetBlockRange(std::nullopt);
    }
    TSplitItem(const TSplitItem&) = delete;
    TSplitItem& operator=(const TSplitItem&) = delete;

    size_t RangeCount() const { return Ranges.size(); }

    const TItemPart* NextPart() override {
        if (Taken + 1 >= Ranges.size()) return nullptr;
        TRange& range = *Ranges[++Taken];
        {
            std::unique_lock<std::mutex> lock(Lock);
            Changed.wait(lock, [&] { return range.Ended; });
        }
        // A part's row errors are told as the item's; its steps and end lines are not.
        range.Lines.Replay([](const THeldLines::TLine& line) {
            if (line.Logger && line.Level >= TLogLevel::Warn) line.Logger->Log(line.Level, line.Text);
        });
        if (range.Failed) {
            if (Owner.StoppedValue) throw EStopped();
            Interrupt::ThrowIfRequested();
            ReadHere(range);
        }
        return &range.Part;
    }

    void Abandon() override { Stop(); }

    // Safe from any thread: the workers end before their next row.
    void Stop() {
        for (const auto& worker : Workers) {
            worker->Executor.StoppedValue = true;
            worker->Executor.ConverterObject->Stop();
        }
    }

private:
    struct TRange {
        TTableSourceOptions::TBlockRange Blocks;
        std::unique_ptr<TScratchFile> Data = std::make_unique<TScratchFile>();
        std::unique_ptr<TScratchFile> Bad = std::make_unique<TScratchFile>();
        TItemPart Part;
        // Set by the range's worker, under Lock:
        bool Ended = false;
        bool Failed = false;
        std::string Error;
        THeldLines Lines;
    };

    static std::string BlocksText(const TTableSourceOptions::TBlockRange& blocks) {
        return "blocks " + std::to_string(blocks.First) + " to " +
               (blocks.End < 0 ? std::string("the end") : std::to_string(blocks.End - 1));
    }

    void Work(TWorker& worker, TRange& range) {
        THeldLines lines;
        bool failed = false;
        std::string error;
        {
            TThreadLogDiversion diversion(
                [&lines](TLogger& logger, TLogLevel level, const std::string& text) {
                    lines.Add(&logger, level, text);
                });
            worker.Outputer.Lines = &lines;
            try {
                ConvertRange(*worker.Session, *worker.Executor.ConverterObject, range);
            } catch (const std::exception& e) {
                failed = true;
                error = ErrorLogText(e);
            }
        }
        std::lock_guard<std::mutex> guard(Lock);
        range.Lines = std::move(lines);
        range.Failed = failed;
        range.Error = std::move(error);
        range.Ended = true;
        Changed.notify_all();
    }

    // Converts the item's range `range` on `session`, a copy of the run's, into its part.
    void ConvertRange(TConvertSession& session, TGridDataConverter& converter, TRange& range) {
        session.ConfigOne(Index);
        auto* source = dynamic_cast<TTableSourceOptions*>(&session.SourceSet().SourceOptions());
        if (!source) throw EVellmarError("The copy of the session reads no table.");
        source->SetBlockRange(range.Blocks);
        range.Part = TItemPart{};
        range.Part.Data = range.Data.get();
        range.Part.Bad = range.Bad.get();
        TConvertItem& item = session.ConvertItem();
        item.Part = &range.Part;
        struct TUnset {
            TConvertItem& Item;
            ~TUnset() { Item.Part = nullptr; }
        } unset{item};
        if (!session.PrepareItem()) throw EVellmarError("The copy of the session cannot convert.");
        converter.Execute();
    }

    // The range again, on the run's own connection, into fresh parts.
    void ReadHere(TRange& range) {
        Owner.Report("Jobs: " + BlocksText(range.Blocks) + " of " + Owner.Session->SourceItemName() +
                     " could not be read beside the others (" + range.Error +
                     "); the run's own connection reads them.");
        range.Data = std::make_unique<TScratchFile>();
        range.Bad = std::make_unique<TScratchFile>();
        TDBObjectFactory* database = Owner.Session->SourceDB().DBFactory;
        std::unique_ptr<TDBConvertObjectFactory> readers =
            TWorker::WorkerReaders(database->GetConnection());
        std::unique_ptr<TConvertSession> session = Owner.Session->CopyOn({database, readers.get()});
        TGridDataConverter converter;
        converter.SetItem(&session->ConvertItem());
        converter.SetProcessMessages([this, &converter] {
            if (Owner.StoppedValue) converter.Stop();
        });
        ConvertRange(*session, converter, range);
    }

    TConvertSessionExecutor& Owner;
    int32_t Index;
    TTableSourceOptions& Source;
    std::vector<std::unique_ptr<TWorker>> Workers;
    std::vector<std::unique_ptr<TRange>> Ranges;
    size_t Taken = 0;  // the ranges the converter has taken, its own first
    std::mutex Lock;
    std::condition_variable Changed;
};

std::string TConvertSessionExecutor::WhyNotParallel(const TReadTransaction* run) {
    if (!Session->SourceDB().DBFactory) return "the session reads no database";
    if (!run || run->SnapshotId().empty()) return "the snapshot cannot be shared";
    if (Session->ItemMap().ItemsShareOutput()) return "the items share one output";
    return {};
}

int32_t TConvertSessionExecutor::ConvertInTurn(TReadTransaction* run) {
    int32_t begun = 0;
    std::set<std::string> outputs;
    for (int32_t i = 0; i < ItemCountValue && !StoppedValue && !Interrupt::Requested(); ++i) {
        begun = i + 1;
        TItemDone done;
        std::optional<TItemReadScope> itemReads;
        if (BeginItemReads(i, run, itemReads, done) && ConfigureItem(i, done) &&
            ClaimOutput(i, outputs, done))
            ConvertItem(i, *itemReads, done);
        Accept(std::move(done));
    }
    return begun;
}

bool TConvertSessionExecutor::BeginItemReads(int32_t index, TReadTransaction* run,
                                             std::optional<TItemReadScope>& reads,
                                             TItemDone& done) {
    try {
        reads.emplace(run);
        return true;
    } catch (const std::exception& e) {
        // The run's transaction is gone with its connection: the item cannot read.
        try {
            done.Selected = true;
            Session->ConfigOne(index);
            done.Name = Session->SourceSet().SourceOptions().SourceDescription();
        } catch (const std::exception&) {
            // Configuring may need the connection too; the item is then named by its index.
        }
        done.Error = ReportFailure(e, "ConvertSession.BeginItem(" + std::to_string(index) + ")");
        Refuse(index, done);
        return false;
    }
}

bool TConvertSessionExecutor::ConfigureItem(int32_t index, TItemDone& done) {
    bool configured = true;
    done.Selected = true;
    try {
        Session->ConfigOne(index);
    } catch (const std::exception& e) {
        configured = false;
        done.Error = ReportFailure(e, ConfigureStep(index));
    }
    try {
        done.Name = Session->SourceSet().SourceOptions().SourceDescription();
    } catch (const std::exception&) {
        // An item that could not be configured may not describe itself either.
    }
    if (!configured) Refuse(index, done);
    return configured;
}

bool TConvertSessionExecutor::ClaimOutput(int32_t index, std::set<std::string>& outputs,
                                          TItemDone& done) {
    if (Session->DestSet().DestOptions().ShareDest()) return true;
    // Two names can make one file name ("a/b" and "a_b"): the second item would replace
    // the first one's output.
    std::string output = Session->DestItemName();
    if (output.empty() || outputs.insert(output).second) return true;
    done.Error =
        ReportFailure(EVellmarError("The output \"" + output +
                                    "\" was already written by an earlier item of this session."),
                      ConfigureStep(index));
    Refuse(index, done);
    return false;
}

std::string TConvertSessionExecutor::ConfigureStep(int32_t index) {
    return "ConvertSession.ConfigOne(" + std::to_string(index) + ")";
}

std::string TConvertSessionExecutor::ItemName(const TItemDone& done, size_t index) {
    return done.Name.empty() ? "Item on index: " + std::to_string(index) : done.Name;
}

void TConvertSessionExecutor::Refuse(int32_t index, TItemDone& done) {
    done.Name = ItemName(done, static_cast<size_t>(index));
    done.Result = ItemResult(done, "Failed");
}

std::unique_ptr<TConvertSessionExecutor::TSplitItem> TConvertSessionExecutor::SplitItem(
    int32_t index) {
    if (Jobs < 2 || !SplitRun || SplitRun->SnapshotId().empty()) return nullptr;
    auto* source = dynamic_cast<TTableSourceOptions*>(&Session->SourceSet().SourceOptions());
    auto* dest = dynamic_cast<TFileDestOptions*>(&Session->DestSet().DestOptions());
    // The items of a shared output are read one by one: their copies cannot run apart.
    if (!source || !dest || dest->ShareDest() || Session->ConvertItem().RequestedRowRange())
        return nullptr;
    std::optional<int64_t> blocks = source->SplittableBlocks(SplitTableSize);
    if (!blocks || *blocks < 2) return nullptr;
    const std::string table = Session->SourceItemName();
    if (!dest->FormatOptions().WritesParts()) {
        Report("Jobs: " + table + " is read on one connection: its output format is written in "
               "one piece.");
        return nullptr;
    }
    auto wanted = static_cast<int32_t>(std::min<int64_t>(Jobs, *blocks)) - 1;
    std::vector<std::unique_ptr<TWorker>> workers;
    std::string failure;
    for (int32_t n = 0; n < wanted; ++n) {
        try {
            workers.push_back(std::make_unique<TWorker>(*Session, SplitRun->SnapshotId(),
                                                        ItemCountValue));
        } catch (const std::exception& e) {
            failure = ErrorLogText(e);
            break;
        }
    }
    if (workers.empty()) {
        Report("Jobs: " + table + " is read on one connection: a connection for its ranges could "
               "not be opened: " + failure);
        return nullptr;
    }
    auto split = std::make_unique<TSplitItem>(*this, index, *source, *blocks, std::move(workers));
    Report(fmt::format("Jobs: {} is read in {} ranges of its {} blocks side by side.", table,
                       split->RangeCount(), *blocks));
    return split;
}

void TConvertSessionExecutor::ConvertItem(int32_t index, TItemReadScope& itemReads,
                                          TItemDone& done) {
    if (Session->PrepareItem()) {
        try {
            std::unique_ptr<TSplitItem> split = SplitItem(index);
            ConverterObject->Execute();
        } catch (const std::exception& e) {
            std::string reason(ConverterObject->GetStep());
            if (reason.empty()) reason = e.what();
            TLog::Global().Debug(fmt::format("MaybeExceptReason: {} , DataIndex: {}. ", reason,
                                             ConverterObject->GetLoopCount()));
            done.Error = ReportFailure(e, "GridDataConverter.Execute");
            ReportOutputNotWritten();
            done.Result = ItemResult(done, "Failed");
            return;
        }
    }
    try {
        Session->AfterConvertOne(index);
    } catch (const std::exception& e) {
        TLog::Global().Debug("ConvertSession.AfterConvertOne(" + std::to_string(index) +
                             "): " + e.what());
    }
    itemReads.Keep();
    const TConvertStatus& status = ConverterObject->Status();
    // A stopped item failed before its output was put in place: what ends here is complete.
    bool complete = status.ErrorCount == 0;
    done.Result = ItemResult(done, complete ? "Success" : "Partly");
}

void TConvertSessionExecutor::Accept(TItemDone done) {
    ReportItemStatus(done.Result);
    Counted.push_back(done.Name);
    TotalRecordsValue += done.Result.Rows;
    (done.Result.Status == "Success" ? Succeeded : Failed).push_back(done.Name);
    Results.push_back(std::move(done.Result));
}

int32_t TConvertSessionExecutor::ConvertSpread(TReadTransaction& run,
                                              std::optional<int64_t> connectionsLeft,
                                              std::string& whyNot) {
    int32_t wanted = std::min(Jobs, ItemCountValue);
    // Asking for more connections than the server has left only collects refusals.
    if (const auto left = connectionsLeft; left && *left < wanted) {
        Report(fmt::format("Jobs: the server takes {} more connections; {} of {} workers.",
                           std::max<int64_t>(*left, 0), std::max<int64_t>(*left, 0), wanted));
        wanted = static_cast<int32_t>(std::max<int64_t>(*left, 0));
    }
    TParallelItems parallel(*this, run, ItemCountValue);
    std::string failure;
    for (int32_t n = 0; n < wanted; ++n) {
        try {
            parallel.Workers.push_back(
                std::make_unique<TWorker>(*Session, run.SnapshotId(), ItemCountValue));
        } catch (const std::exception& e) {
            failure = ErrorLogText(e);
            break;
        }
    }
    auto opened = static_cast<int32_t>(parallel.Workers.size());
    if (opened < 2) {
        whyNot = "a connection for them could not be opened: " + failure;
        return -1;
    }
    if (opened < wanted)
        Report(fmt::format("Jobs: {} of {} connections opened: {}", opened, wanted, failure));
    // Stop reaches the workers while they run; they are stopped and joined before this
    // ends, after Stop can no longer reach them.
    struct TStopReach {
        TConvertSessionExecutor& Executor;
        TStopReach(TConvertSessionExecutor& executor, TParallelItems& items) : Executor(executor) {
            std::lock_guard<std::mutex> guard(Executor.ParallelLock);
            Executor.Parallel = &items;
            if (Executor.StoppedValue) items.Stop();
        }
        ~TStopReach() {
            std::lock_guard<std::mutex> guard(Executor.ParallelLock);
            Executor.Parallel = nullptr;
        }
    } reach(*this, parallel);
    parallel.Start();
    return parallel.Collect();
}

void TConvertSessionExecutor::DoConvert() {
    TotalRecordsValue = 0;
    Failed.clear();
    Succeeded.clear();
    Counted.clear();
    Results.clear();
    Snapshot.clear();
    Report("Start Convert");
    OutputFile::TOutputRun outputs;
    // Asked before the run's transaction: its snapshot's export stays the connection's last
    // statement while the workers run.
    const bool spread = Jobs > 1 && ItemCountValue > 1;
    std::optional<int64_t> connectionsLeft;
    if (spread) connectionsLeft = ConnectionsLeft(Session->SourceDB().DBFactory->GetConnection());
    // Every item reads in one transaction: one snapshot for a run that only reads.
    // What the items need of the catalogue is read first in it, in its snapshot.
    std::function<void()> catalogue;
    if (ItemCountValue > 1) catalogue = [this] { Session->SourceSet().ReadItemsCatalogue(); };
    struct TForget {
        TSourceSetOptions& Set;
        ~TForget() { Set.ForgetItemsCatalogue(); }
    } forget{Session->SourceSet()};
    std::unique_ptr<TReadTransaction> run =
        Session->SourceSet().SourceOptions().BeginReadTransaction(ItemCountValue, catalogue);
    if (run) Snapshot = run->SnapshotId();
    int32_t begun = -1;
    if (spread) {
        std::string whyNot = WhyNotParallel(run.get());
        if (whyNot.empty()) begun = ConvertSpread(*run, connectionsLeft, whyNot);
        if (!whyNot.empty()) Report("Jobs: the items run one after another: " + whyNot + ".");
    }
    if (begun < 0) {
        // A table may be split over connections only while no worker converts items.
        SplitRun = Jobs > 1 ? run.get() : nullptr;
        try {
            begun = ConvertInTurn(run.get());
        } catch (...) {
            SplitRun = nullptr;
            throw;
        }
        SplitRun = nullptr;
    }
    // The record of the run names every item, also those that never began.
    for (int32_t i = begun; i < ItemCountValue; ++i) {
        TItemResult result;
        result.Source = "Item on index: " + std::to_string(i);
        try {
            Session->ConfigOne(i);
            result.Source = Session->SourceItemName();
        } catch (const std::exception&) {
            // Selecting may need the connection the run lost; the index names it then.
        }
        result.Status = "Failed";
        Results.push_back(std::move(result));
    }
    // Items after the last one that ran did not finish the output they share with it.
    try {
        ConverterObject->FinishSharedOutput();
    } catch (const std::exception& e) {
        std::string error = ReportFailure(e, "GridDataConverter.FinishSharedOutput");
        // The output every item wrote into was dropped: none has an output or rows.
        Failed = Counted;
        Succeeded.clear();
        TotalRecordsValue = 0;
        for (TItemResult& result : Results) {
            result.Status = "Failed";
            result.Error = error;
            result.Output.clear();
            result.Rows = result.FailedRows = 0;
        }
    }
    // What the kept items did stays; a failed item's part was undone with it. A snapshot
    // that only read has nothing to keep: its end failing (the connection lost once every
    // item was done) takes nothing from the items.
    if (run && run->Mode() == TReadTransaction::TMode::Snapshot) {
        try {
            run->Finish(true);
        } catch (const std::exception& e) {
            TLog::Global().Info("The run's snapshot could not be ended: " + ErrorLogText(e));
        }
    } else if (run) {
        run->Finish(true);
    }
    // Before the run says it is done (and a manifest says what it wrote).
    outputs.Sync();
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

std::string TConvertSessionExecutor::ReportFailure(const std::exception& error,
                                                   const std::string& where) {
    Outputer->Output("Convert Failed");
    Outputer->Output("ConvertSessionExecutor.Convert " + where + " Exception");
    Outputer->Output(ErrorLogText(error));
    if (const auto* io = dynamic_cast<const EInOutError*>(&error); io && io->IsFileInUseOrDenied())
        Outputer->Output("Please close data file if it is opened in other application.");
    // A Stop the user asked for is no error of the run.
    TLogLevel level = dynamic_cast<const EStopped*>(&error) ? TLogLevel::Info : TLogLevel::Error;
    TLog::Global().Log(level, "In " + where + ", " + ErrorLogText(error));
    return error.what();
}

void TConvertSessionExecutor::ReportOutputNotWritten() {
    TDestOptions& dest = Session->DestSet().DestOptions();
    const auto* file = dynamic_cast<const TFileWriter*>(dest.DataWriter());
    // A shared output is judged at its end.
    if (!file || dest.ShareDest()) return;
    std::string name = file->GetExpandedFileName();
    if (name.empty() || OutputFile::IsWrittenThrough(name)) return;
    Outputer->Output("The output \"" + name + "\" was not written" +
                     (FileUtil::FileExists(name) ? "; the previous one is kept." : "."));
}

void TConvertSessionExecutor::ReportItemStatus(const TItemResult& result) {
    if (!BatchOutputer) return;
    BatchOutputer->BeginItem(result.Source);
    BatchOutputer->SetItemStatus(result.Status);
    if (result.Status != "Failed") BatchOutputer->SetItemRows(result.Rows);
    BatchOutputer->SetItemDest(result.DestName);
}

TItemResult TConvertSessionExecutor::ItemResult(const TItemDone& done, const std::string& status) {
    TItemResult result;
    // An item that was never selected would name the one before it.
    result.Source = done.Name;
    try {
        if (done.Selected) {
            result.Source = Session->SourceItemName();
            result.DestName = Session->DestItemName();
        }
    } catch (const std::exception&) {
        // Nor may one whose selection failed early.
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
    } else {
        result.Error = done.Error;
    }
    result.Status = status;
    return result;
}

void TConvertSessionExecutor::ClearStop() {
    StoppedValue = false;
    ConverterObject->ClearStop();
}

void TConvertSessionExecutor::Stop() {
    StoppedValue = true;
    ConverterObject->Stop();
    {
        std::lock_guard<std::mutex> guard(ParallelLock);
        if (Parallel) Parallel->Stop();
        if (Split) Split->Stop();
    }
    Outputer->Output("Stopped");
}

#include "db/UReadAhead.h"

#include <libpq-fe.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <system_error>

#include "db/UUniConnection.h"
#include "platform/UBackgroundWork.h"

namespace {
// Rows handed over at once: few enough that the taker starts soon, enough that the lock is
// taken rarely.
constexpr size_t kBatchRows = 256;
// The thread waits while this much is queued; the taker's own share is at most as much.
constexpr size_t kMaxQueuedBytes = size_t{2} << 20;
// How long the taker waits for a whole batch before it asks for the rows that have come: a
// stream fills a batch far sooner, and a server that has gone quiet keeps no row back for
// longer. Handing over rows one by one would cost more than reading them.
constexpr std::chrono::milliseconds kPatience{2};
}  // namespace

bool TReadAhead::Worthwhile() {
    return BackgroundWork::Cores() > 1;
}

std::unique_ptr<TReadAhead> TReadAhead::Start(TUniConnection& connection) {
    int wakeFd = ::eventfd(0, EFD_CLOEXEC);
    if (wakeFd < 0) return nullptr;
    std::unique_ptr<TReadAhead> readAhead(new TReadAhead(connection, wakeFd));
    try {
        readAhead->thread_ = std::thread([reader = readAhead.get()] { reader->Read(); });
    } catch (const std::system_error& e) {
        TLog::Global().Debug(std::string("The rows are read without a read-ahead: ") + e.what());
        return nullptr;  // the destructor joins no thread
    }
    return readAhead;
}

TReadAhead::TReadAhead(TUniConnection& connection, int wakeFd)
    : connection_(connection), wakeFd_(wakeFd) {
    connection_.yieldFd_ = wakeFd_;
}

TReadAhead::~TReadAhead() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    room_.notify_all();
    Wake();
    if (thread_.joinable()) thread_.join();
    connection_.yieldFd_ = -1;
    ::close(wakeFd_);
    Clear(queue_);
    taken_.erase(taken_.begin(), taken_.begin() + static_cast<std::ptrdiff_t>(takenPos_));
    Clear(taken_);
    for (auto* rows : {&given_, &freeing_, &spent_})
        for (pg_result* row : *rows) PQclear(row);
    for (const TLine& line : lines_) line.Logger->Log(line.Level, line.Text);
}

void TReadAhead::Wake() {
    const uint64_t one = 1;
    // An eventfd's count does not overflow from these: the write cannot fail.
    [[maybe_unused]] ssize_t written = ::write(wakeFd_, &one, sizeof one);
}

bool TReadAhead::Woken() {
    uint64_t count = 0;
    // First the wake is taken, then the reason looked at: a stop's wake is never lost.
    [[maybe_unused]] ssize_t read = ::read(wakeFd_, &count, sizeof count);
    std::lock_guard<std::mutex> guard(lock_);
    return !stopping_;
}

void TReadAhead::Clear(std::vector<TItem>& items) {
    for (TItem& item : items) PQclear(item.Result);
    items.clear();
}

TReadAhead::TItem TReadAhead::Take() {
    if (takenPos_ == taken_.size()) {
        taken_.clear();
        takenPos_ = 0;
        {
            std::unique_lock<std::mutex> guard(lock_);
            auto queued = [this] { return !queue_.empty(); };
            if (!ready_.wait_for(guard, kPatience, queued)) {
                Wake();
                ready_.wait(guard, queued);
            }
            taken_.swap(queue_);
            queuedBytes_ = 0;
            given_.insert(given_.end(), spent_.begin(), spent_.end());
        }
        spent_.clear();
        room_.notify_one();
    }
    return taken_[takenPos_++];
}

bool TReadAhead::Publish(std::vector<TItem>& batch, size_t bytes, bool last) {
    if (batch.empty()) return true;
    {
        std::unique_lock<std::mutex> guard(lock_);
        if (!last)
            room_.wait(guard, [this] { return stopping_ || queuedBytes_ < kMaxQueuedBytes; });
        if (!stopping_) {
            queue_.insert(queue_.end(), batch.begin(), batch.end());
            queuedBytes_ += bytes;
            batch.clear();
        }
        freeing_.swap(given_);
    }
    for (pg_result* row : freeing_) PQclear(row);
    freeing_.clear();
    if (!batch.empty()) {
        Clear(batch);
        return false;
    }
    ready_.notify_one();
    return true;
}

void TReadAhead::Read() {
    // The lines go out on the taker's thread once it has joined this one, where the caller's
    // own reading would have logged them (and a worker's diversion holds them).
    TThreadLogDiversion diversion(
        [this](TLogger& logger, TLogLevel level, const std::string& text) {
            lines_.push_back({&logger, level, text});
        });
    std::vector<TItem> batch;
    batch.reserve(kBatchRows + 1);
    size_t bytes = 0;
    bool wanted = false;  // the taker waits: the next row goes at once
    for (;;) {
        try {
            if (batch.size() >= kBatchRows || (wanted && !batch.empty())) {
                if (!Publish(batch, bytes, false)) return;
                bytes = 0;
                wanted = false;
            }
            pg_result* result = connection_.NextResult();
            const bool row = PQresultStatus(result) == PGRES_SINGLE_TUPLE;
            batch.push_back({result, nullptr, row});
            if (!row) break;
            bytes += PQresultMemorySize(result);
        } catch (const TUniConnection::TYielded&) {
            // Woken while waiting for the server: the taker waits for the rows that came, or
            // the read-ahead is to end.
            if (!Woken()) return Clear(batch);
            wanted = true;
        } catch (...) {
            batch.push_back({nullptr, std::current_exception(), false});
            break;
        }
    }
    Publish(batch, bytes, true);
}

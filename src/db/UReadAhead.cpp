#include "db/UReadAhead.h"

#include <libpq-fe.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "db/UUniConnection.h"
#include "platform/UBackgroundWork.h"

namespace {
// Rows handed over at once: few enough that the taker starts soon, enough that the lock is
// taken rarely.
constexpr size_t kBatchRows = 256;
// The thread waits while this much is queued; the taker's own share is at most as much.
constexpr size_t kMaxQueuedBytes = size_t{2} << 20;
}  // namespace

bool TReadAhead::Worthwhile() {
    static const bool worthwhile = [] {
        const char* setting = std::getenv("VELLMAR_READ_AHEAD");
        return BackgroundWork::Cores() > 1 && !(setting && std::strcmp(setting, "0") == 0);
    }();
    return worthwhile;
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
    const uint64_t one = 1;
    // The thread waiting for the server wakes on it; an eventfd write of 1 cannot fail here.
    [[maybe_unused]] ssize_t written = ::write(wakeFd_, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    connection_.yieldFd_ = -1;
    ::close(wakeFd_);
    Clear(queue_);
    taken_.erase(taken_.begin(), taken_.begin() + static_cast<std::ptrdiff_t>(takenPos_));
    Clear(taken_);
    for (const TLine& line : lines_) line.Logger->Log(line.Level, line.Text);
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
            ready_.wait(guard, [this] { return !queue_.empty(); });
            taken_.swap(queue_);
            queuedBytes_ = 0;
        }
        room_.notify_one();
    }
    return taken_[takenPos_++];
}

bool TReadAhead::Publish(std::vector<TItem>& batch, size_t bytes, bool last) {
    {
        std::unique_lock<std::mutex> guard(lock_);
        if (!last)
            room_.wait(guard, [this] { return stopping_ || queuedBytes_ < kMaxQueuedBytes; });
        if (!stopping_) {
            queue_.insert(queue_.end(), batch.begin(), batch.end());
            queuedBytes_ += bytes;
            batch.clear();
        }
    }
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
    TThreadLogDiversion diversion([this](TLogger& logger, TLogLevel level, const std::string& text) {
        lines_.push_back({&logger, level, text});
    });
    std::vector<TItem> batch;
    batch.reserve(kBatchRows + 1);
    size_t bytes = 0;
    try {
        for (;;) {
            // Before a wait for the server, what has arrived goes to the taker.
            if (batch.size() >= kBatchRows ||
                (!batch.empty() && PQisBusy(connection_.Handle()))) {
                if (!Publish(batch, bytes, false)) return;
                bytes = 0;
            }
            pg_result* result = connection_.NextResult();
            const bool row = PQresultStatus(result) == PGRES_SINGLE_TUPLE;
            batch.push_back({result, nullptr, row});
            if (!row) break;
            bytes += PQresultMemorySize(result);
        }
    } catch (const TUniConnection::TYielded&) {
        Clear(batch);
        return;
    } catch (...) {
        batch.push_back({nullptr, std::current_exception(), false});
    }
    Publish(batch, bytes, true);
}

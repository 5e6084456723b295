#include "platform/UParallelDeflate.h"

#include <zlib.h>
#ifdef VELLMAR_FAST_DEFLATE
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/UBackgroundWork.h"
#include "platform/UExceptions.h"

namespace {
constexpr size_t kWindowBytes = 32 * 1024;  // how far back a deflate match may reach
// Without a level given: on sheet XML and CSV the fast deflate's level 3 comes within 6% of
// zlib's level 6 in size at a sixth of its time.
constexpr int kDefaultLevel = 3;

// Gives the memory of a string back: assigning an empty string keeps the capacity.
void Release(std::string& bytes) {
    std::string().swap(bytes);
}

// Runs `step` until the block is complete, growing `output` whenever it fills up;
// `step(at, room)` compresses into the room there and returns the bytes it wrote.
template <typename TStep, typename TComplete>
void Produce(std::string& output, TStep step, TComplete complete) {
    size_t produced = 0;
    for (;;) {
        if (produced == output.size()) output.resize(output.size() * 2);
        produced += step(output.data() + produced, output.size() - produced);
        if (produced < output.size() && complete()) break;
    }
    output.resize(produced);
}

// zlib, for the levels above the fast deflate's (every level in a build without it). Its
// state is kept per worker thread from block to block: making one costs about as much as
// compressing a few KiB.
class TZlibBlocks {
public:
    ~TZlibBlocks() {
        if (ready_) deflateEnd(&z_);
    }
    void Compress(int level, std::string& dictionary, std::string& input, bool last,
                  std::string& output) {
        z_stream& z = For(level);
        if (!dictionary.empty() &&
            deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data()),
                                 static_cast<uInt>(dictionary.size())) != Z_OK)
            throw EVellmarError("deflate compression failed.");
        z.next_in = reinterpret_cast<Bytef*>(input.data());
        z.avail_in = static_cast<uInt>(input.size());
        // The bound covers a whole stream; a block that ends on a byte boundary adds an empty
        // stored block of 5 bytes.
        output.resize(deflateBound(&z, z.avail_in) + 16);
        int result = Z_OK;
        Produce(
            output,
            [&](char* at, size_t room) {
                z.next_out = reinterpret_cast<Bytef*>(at);
                z.avail_out = static_cast<uInt>(room);
                result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
                if (result == Z_STREAM_ERROR) throw EVellmarError("deflate compression failed.");
                return room - z.avail_out;
            },
            [&] { return last ? result == Z_STREAM_END : z.avail_in == 0; });
    }

private:
    z_stream& For(int level) {
        if (ready_ && level_ != level) {
            deflateEnd(&z_);
            ready_ = false;
        }
        if (ready_) {
            deflateReset(&z_);
            return z_;
        }
        std::memset(&z_, 0, sizeof z_);
        if (deflateInit2(&z_, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw EVellmarError("Can not start deflate compression.");
        ready_ = true;
        level_ = level;
        return z_;
    }

    z_stream z_{};
    bool ready_ = false;
    int level_ = 0;
};

thread_local TZlibBlocks zlibBlocks;

#ifdef VELLMAR_FAST_DEFLATE
// Levels 1 to 3 use the fast deflate's levels of the same number: on sheet XML and CSV each
// comes out smaller than zlib's at that level, in a quarter of its time or less. Its
// level 0 is left out: with no stored blocks to fall back on it swells what does not
// compress.
constexpr int kFastLevels = 3;

class TFastBlocks {
public:
    void Compress(int level, std::string& dictionary, std::string& input, bool last,
                  std::string& output) {
        if (!stream_) {
            stream_ = std::make_unique<isal_zstream>();
            isal_deflate_init(stream_.get());
        } else {
            isal_deflate_reset(stream_.get());
        }
        isal_zstream& s = *stream_;
        levelBuffer_.resize(LevelBufferSize(level));
        s.level = static_cast<uint32_t>(level);
        s.level_buf = levelBuffer_.data();
        s.level_buf_size = static_cast<uint32_t>(levelBuffer_.size());
        s.flush = SYNC_FLUSH;
        s.end_of_stream = last ? 1 : 0;
        s.gzip_flag = IGZIP_DEFLATE;
        // The level must be set first: the dictionary is hashed for it.
        if (!dictionary.empty() &&
            isal_deflate_set_dict(&s, reinterpret_cast<uint8_t*>(dictionary.data()),
                                  static_cast<uint32_t>(dictionary.size())) != COMP_OK)
            throw EVellmarError("deflate compression failed.");
        s.next_in = reinterpret_cast<uint8_t*>(input.data());
        s.avail_in = static_cast<uint32_t>(input.size());
        // What does not compress goes into stored blocks of 5 bytes' header per 64 KiB.
        output.resize(input.size() + input.size() / 64 + 1024);
        // Complete once all input is in and the block ends where it should: on a byte boundary
        // ready for the next block, or as the stream's end.
        const isal_zstate_state done = last ? ZSTATE_END : ZSTATE_NEW_HDR;
        Produce(
            output,
            [&](char* at, size_t room) {
                s.next_out = reinterpret_cast<uint8_t*>(at);
                s.avail_out = static_cast<uint32_t>(room);
                uint32_t before = s.avail_in;
                if (isal_deflate(&s) != COMP_OK) throw EVellmarError("deflate compression failed.");
                size_t written = room - s.avail_out;
                // Room left, nothing taken, nothing written and still not done: it never will be.
                if (written == 0 && s.avail_in == before && s.internal_state.state != done)
                    throw EVellmarError("deflate compression failed.");
                return written;
            },
            [&] { return s.avail_in == 0 && s.internal_state.state == done; });
    }

private:
    static size_t LevelBufferSize(int level) {
        return level == 1   ? ISAL_DEF_LVL1_DEFAULT
               : level == 2 ? ISAL_DEF_LVL2_DEFAULT
                            : ISAL_DEF_LVL3_DEFAULT;
    }

    std::unique_ptr<isal_zstream> stream_;  // large: kept on the heap, made once a thread
    std::vector<uint8_t> levelBuffer_;
};

thread_local TFastBlocks fastBlocks;
#endif

// The CRC-32 of zip and gzip; the fast deflate's library computes it several times faster.
uint32_t BlockCrc(const std::string& input) {
#ifdef VELLMAR_FAST_DEFLATE
    return crc32_gzip_refl(0, reinterpret_cast<const unsigned char*>(input.data()), input.size());
#else
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(input.data()), static_cast<uInt>(input.size())));
#endif
}

// One block, byte-aligned at its end, or the stream's end with `last`.
void CompressBlock(int level, std::string& dictionary, std::string& input, bool last,
                   std::string& output) {
#ifdef VELLMAR_FAST_DEFLATE
    if (level <= kFastLevels) {
        fastBlocks.Compress(level, dictionary, input, last, output);
        return;
    }
#endif
    zlibBlocks.Compress(level, dictionary, input, last, output);
}
}  // namespace

struct TParallelDeflater::TJob {
    int Level = 0;
    bool Last = false;
    std::string Input, Dictionary, Output;
    size_t InputSize = 0;
    uint32_t Crc = 0;
    // Set under Mutex once Output (or Failure) is complete.
    bool Done = false;
    std::string Failure;
    std::mutex Mutex;
    std::condition_variable Finished;

    void Run() {
        std::string failure;
        try {
            Compress();
        } catch (const std::exception& e) {
            failure = e.what();
        }
        // Their memory goes now, not when the writer gets to this block.
        Release(Input);
        Release(Dictionary);
        std::lock_guard lock(Mutex);
        Failure = std::move(failure);
        Done = true;
        Finished.notify_all();
    }

    void Compress() {
        Crc = BlockCrc(Input);
        CompressBlock(Level, Dictionary, Input, Last, Output);
    }
};

TParallelDeflater::TParallelDeflater(int level) : level_(level ? level : kDefaultLevel) {
    if (level_ < 1 || level_ > 9)
        throw EVellmarError("Deflate level " + std::to_string(level) +
                            " is out of range: use 1 to 9 (0 for the default).");
    pending_.reserve(kBlockBytes + kBlockBytes / 8);
}

// Blocks still under way own what they work on; they finish on their own.
TParallelDeflater::~TParallelDeflater() = default;

void TParallelDeflater::Write(std::string_view bytes, const TDeflateSink& sink) {
    while (!bytes.empty()) {
        size_t room = pending_.size() < kBlockBytes ? kBlockBytes - pending_.size() : 0;
        size_t taken = std::min(room, bytes.size());
        pending_.append(bytes.substr(0, taken));
        bytes.remove_prefix(taken);
        Gathered(sink);
    }
}

void TParallelDeflater::Flush(const TDeflateSink& sink, bool release) {
    if (!pending_.empty()) Submit(false, sink);
    Collect(true, sink);
    if (release) {
        Release(pending_);
        Release(window_);
    }
}

void TParallelDeflater::Finish(const TDeflateSink& sink) {
    if (finished_) return;
    Submit(true, sink);
    Collect(true, sink);
    finished_ = true;
    Release(pending_);
    Release(window_);
}

void TParallelDeflater::Submit(bool last, const TDeflateSink& sink) {
    if (finished_) throw EVellmarError("deflate compression was already ended.");
    // Enough blocks wait or run to keep every core busy; more would only hold memory.
    while (jobs_.size() > BackgroundWork::Cores()) {
        size_t before = jobs_.size();
        Collect(false, sink);
        if (jobs_.size() == before) {
            std::unique_lock lock(jobs_.front()->Mutex);
            jobs_.front()->Finished.wait(lock, [&] { return jobs_.front()->Done; });
        }
    }
    auto job = std::make_shared<TJob>();
    job->Level = level_;
    job->Last = last;
    job->Dictionary = window_;
    job->InputSize = pending_.size();
    size_ += pending_.size();
    if (pending_.size() >= kWindowBytes) {
        window_.assign(pending_, pending_.size() - kWindowBytes, kWindowBytes);
    } else {
        window_ += pending_;
        if (window_.size() > kWindowBytes) window_.erase(0, window_.size() - kWindowBytes);
    }
    job->Input = std::move(pending_);
    pending_.clear();
    if (!last) pending_.reserve(kBlockBytes + kBlockBytes / 8);
    jobs_.push_back(job);
    BackgroundWork::Run([job] { job->Run(); });
    Collect(false, sink);
}

void TParallelDeflater::Collect(bool all, const TDeflateSink& sink) {
    while (!jobs_.empty()) {
        std::shared_ptr<TJob> job = jobs_.front();
        {
            std::unique_lock lock(job->Mutex);
            if (!job->Done && !all) return;
            job->Finished.wait(lock, [&] { return job->Done; });
        }
        jobs_.pop_front();
        if (!job->Failure.empty()) {
            // A stream with a block missing cannot be completed.
            finished_ = true;
            jobs_.clear();
            throw EVellmarError(job->Failure);
        }
        crc_ = static_cast<uint32_t>(
            crc32_combine(crc_, job->Crc, static_cast<z_off_t>(job->InputSize)));
        if (!job->Output.empty()) sink(job->Output);
    }
}

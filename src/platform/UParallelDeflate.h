#pragma once
// One raw deflate stream made on every core: the bytes are cut into blocks of about
// kBlockBytes, each compressed on a background worker, primed with the 32 KiB before it so
// that matches reach back over the cut as they would in one stream, and ended on a byte
// boundary so that the compressed blocks join, in order, into one valid stream. The
// compressed bytes differ from those of one stream; what they inflate to does not. Levels 1
// to 3 are the fast deflate's (libisal; zlib's in a build without it), 4 to 9 zlib's.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// Where the compressed bytes go, in order; called on the thread that writes.
using TDeflateSink = std::function<void(std::string_view)>;

class TParallelDeflater {
public:
    // Rows of a sheet or lines of a text: large enough that priming each block costs little,
    // small enough that a file of a few MiB keeps several cores busy.
    static constexpr size_t kBlockBytes = 256 * 1024;

    // `level` is 1 to 9 (0: the default, 3). Raises EVellmarError when out of range.
    explicit TParallelDeflater(int level);
    ~TParallelDeflater();
    TParallelDeflater(const TParallelDeflater&) = delete;
    TParallelDeflater& operator=(const TParallelDeflater&) = delete;

    // The block being gathered: a writer may append to it itself (a row at a time) and then
    // call Gathered. It may grow past kBlockBytes by what was appended last.
    std::string& Pending() { return pending_; }
    // Hands the pending block to a worker once it is full, and the blocks compressed by now to
    // `sink`. Waits while as many blocks are under way as the process has cores, and one more.
    void Gathered(const TDeflateSink& sink) {
        if (pending_.size() >= kBlockBytes) Submit(false, sink);
    }
    // Appends bytes of any length.
    void Write(std::string_view bytes, const TDeflateSink& sink);
    // Ends what was written on a byte boundary, not as the end of the stream, and hands all of
    // it to `sink`; writing may go on. With `release` the buffers are let go as well (a later
    // block is not primed: its matches start afresh, which inflating does not notice).
    void Flush(const TDeflateSink& sink, bool release = false);
    // Ends the stream and hands the rest to `sink`. Nothing may be written afterwards.
    void Finish(const TDeflateSink& sink);

    // What went in: its CRC-32 (as zip and gzip keep it), complete after Flush or Finish,
    // and its length.
    uint32_t Crc() const { return crc_; }
    uint64_t Size() const { return size_; }

private:
    struct TJob;
    void Submit(bool last, const TDeflateSink& sink);
    // Hands on the finished blocks at the front; with `all`, waits for every one.
    void Collect(bool all, const TDeflateSink& sink);

    int level_;
    std::string pending_;
    std::string window_;  // the last 32 KiB before `pending_`, to prime its block with
    std::deque<std::shared_ptr<TJob>> jobs_;  // under way, in stream order
    uint32_t crc_ = 0;                        // of the blocks handed on
    uint64_t size_ = 0;
    bool finished_ = false;
};

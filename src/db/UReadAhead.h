#pragma once
// Reads a statement's results ahead on a thread of its own while the caller works on the
// rows before them, so that the client library's reading, parsing and allocating of rows
// overlaps the writing of the rows already read.
//
// The thread owns the connection from its start until it has ended: it takes the results
// through TUniConnection::NextResult (whose waits watch the stop signal, the termination
// signal and the read time-out as they would on the caller's thread) into a bounded queue,
// up to the statement's last result or the failure of a wait, and then ends. Take hands them
// out in the same order, the failure where NextResult would have raised it.
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ULog.h"

struct pg_result;
class TUniConnection;

class TReadAhead {
public:
    // A row, or the statement's last result (null once it has ended), or a failure.
    struct TItem {
        pg_result* Result = nullptr;  // the taker clears it
        std::exception_ptr Error;
        bool Row = false;  // single-row result; anything else is the last item
    };

    // Whether a second thread can help here: more than one usable core.
    static bool Worthwhile();
    // Starts reading the rest of the statement running on `connection`, which the caller
    // leaves alone until the read-ahead is destroyed; null when no thread can be started.
    static std::unique_ptr<TReadAhead> Start(TUniConnection& connection);

    // Asks the thread to give the connection back and joins it: results not taken are
    // dropped, and the lines the thread logged are logged on this thread. The connection is
    // then where the caller's own reading would have left it.
    ~TReadAhead();
    TReadAhead(const TReadAhead&) = delete;
    TReadAhead& operator=(const TReadAhead&) = delete;

    // The next item, waiting for it. No call may follow the last item.
    TItem Take();
    // A row taken that is done with: the thread frees it, as it made it. Memory freed on
    // another thread than the one that allocated it makes the two contend for the allocator.
    void Give(pg_result* row) { spent_.push_back(row); }

private:
    struct TLine {
        TLogger* Logger;
        TLogLevel Level;
        std::string Text;
    };

    TReadAhead(TUniConnection& connection, int wakeFd);
    void Read();
    // Hands the batch to the taker, waiting while the queue is full (not for the last item);
    // false once asked to stop, the batch then dropped.
    bool Publish(std::vector<TItem>& batch, size_t bytes, bool last);
    static void Clear(std::vector<TItem>& items);
    // Wakes the thread from its wait for the server (wakeFd_): to end it, or for the rows
    // it holds when the taker waits.
    void Wake();
    // The thread takes the wake; false when it is to end.
    bool Woken();

    TUniConnection& connection_;
    const int wakeFd_;
    std::thread thread_;
    std::vector<TLine> lines_;  // the thread's until joined

    std::mutex lock_;
    std::condition_variable ready_;  // items queued, for the taker
    std::condition_variable room_;   // the queue emptied, for the thread
    std::vector<TItem> queue_;
    size_t queuedBytes_ = 0;
    std::vector<pg_result*> given_;  // rows given back, for the thread to free
    bool stopping_ = false;

    std::vector<pg_result*> freeing_;  // the thread's: rows given back, freed out of the lock

    // The taker's own: the items taken from the queue at once, handed out one by one, and
    // the rows given back since it last took.
    std::vector<TItem> taken_;
    size_t takenPos_ = 0;
    std::vector<pg_result*> spent_;
};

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

    // Whether a second thread can help here: more than one usable core, and the environment
    // variable VELLMAR_READ_AHEAD is not "0" (for measuring without it).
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

    TUniConnection& connection_;
    const int wakeFd_;
    std::thread thread_;
    std::vector<TLine> lines_;  // the thread's until joined

    std::mutex lock_;
    std::condition_variable ready_;  // items queued, for the taker
    std::condition_variable room_;   // the queue emptied, for the thread
    std::vector<TItem> queue_;
    size_t queuedBytes_ = 0;
    bool stopping_ = false;

    // The taker's own: the items taken from the queue at once, handed out one by one.
    std::vector<TItem> taken_;
    size_t takenPos_ = 0;
};

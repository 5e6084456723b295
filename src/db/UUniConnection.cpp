#include "db/UUniConnection.h"

#include <fmt/format.h>
#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <iterator>
#include <thread>

#include "db/UDBUtil.h"
#include "db/UReadTransaction.h"
#include "platform/UIniFile.h"
#include "platform/UInterrupt.h"
#include "platform/ULog.h"
#include "platform/UStopSignal.h"

namespace {

bool IsIdentifierChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// The library's message without the line break it ends with.
std::string LibraryMessage(const pg_conn* conn) {
    return StrUtil::Trim(conn ? PQerrorMessage(conn) : "out of memory");
}

// The end of the quoted text that starts at `open` (the opening quote), just past the
// closing quote; a doubled quote stands for itself, and with `backslashes` a backslash
// escapes the next character.
size_t EndOfQuoted(const std::string& text, size_t open, char quote, bool backslashes) {
    size_t i = open + 1;
    while (i < text.size()) {
        if (backslashes && text[i] == '\\') {
            i += 2;
        } else if (text[i] == quote) {
            if (i + 1 < text.size() && text[i + 1] == quote)
                i += 2;
            else
                return i + 1;
        } else {
            ++i;
        }
    }
    return text.size();
}

// The dollar-quote tag ("$body$", "$$") starting at `pos`, or empty when none starts there.
std::string DollarTag(const std::string& text, size_t pos) {
    if (text[pos] != '$' || (pos > 0 && IsIdentifierChar(text[pos - 1]))) return {};
    size_t i = pos + 1;
    if (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) return {};
    while (i < text.size() && text[i] != '$' &&
           (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_' ||
            static_cast<unsigned char>(text[i]) >= 0x80))
        ++i;
    if (i >= text.size() || text[i] != '$') return {};
    return text.substr(pos, i - pos + 1);
}

// Where the lexical element starting at `i` ends when it is a quoted text, a quoted
// name, a dollar-quoted body or a comment; `i` itself otherwise.
size_t SkipQuotedOrComment(const std::string& text, size_t i) {
    char c = text[i];
    if (c == '\'') {
        bool escapes = i > 0 && (text[i - 1] == 'E' || text[i - 1] == 'e') &&
                       (i < 2 || !IsIdentifierChar(text[i - 2]));
        return EndOfQuoted(text, i, '\'', escapes);
    }
    if (c == '"') return EndOfQuoted(text, i, '"', false);
    if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
        size_t end = text.find('\n', i);
        return end == std::string::npos ? text.size() : end + 1;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
        int depth = 0;
        while (i < text.size()) {
            if (text.compare(i, 2, "/*") == 0) {
                ++depth;
                i += 2;
            } else if (text.compare(i, 2, "*/") == 0) {
                i += 2;
                if (--depth == 0) return i;
            } else {
                ++i;
            }
        }
        return text.size();
    }
    if (c == '$') {
        std::string tag = DollarTag(text, i);
        if (tag.empty()) return i;
        size_t end = text.find(tag, i + tag.size());
        return end == std::string::npos ? text.size() : end + tag.size();
    }
    return i;
}

// Hands every word of the statement outside quoted texts, quoted names and comments to
// `visit`, lower-cased, with its position and the depth of parentheses it stands at, until
// `visit` answers false.
template <class Visit>
void VisitWords(const std::string& sql, Visit visit) {
    int depth = 0;
    size_t i = 0;
    while (i < sql.size()) {
        size_t skipped = SkipQuotedOrComment(sql, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        char c = sql[i];
        if (c == '(' || c == ')') depth += c == '(' ? 1 : -1;
        if (!IsIdentifierChar(c) || std::isdigit(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        size_t start = i;
        while (i < sql.size() && IsIdentifierChar(sql[i])) ++i;
        if (!visit(StrUtil::ToLower(sql.substr(start, i - start)), start, depth)) return;
    }
}

}  // namespace

bool IsPlainReadStatement(const std::string& sql) {
    if (TUniScript::SplitStatements(sql).size() != 1) return false;
    // Words that make a statement more than a read: data changes (also inside WITH),
    // SELECT ... INTO, row locks, sequence and large-object functions, advisory locks.
    static const char* const kWriting[] = {
        "insert", "update", "delete", "merge", "into", "share", "nextval", "setval",
        "lo_import", "lo_export", "lo_create", "lo_unlink", "lo_put", "lo_from_bytea",
        "set_config", "dblink_exec", "copy"};
    static const char* const kReading[] = {"select", "with", "values", "table"};
    bool first = true;
    bool reads = true;
    VisitWords(sql, [&](const std::string& word, size_t, int) {
        auto is = [&word](const char* candidate) { return word == candidate; };
        if (first) {
            first = false;
            if (std::none_of(std::begin(kReading), std::end(kReading), is)) return reads = false;
        }
        reads = std::none_of(std::begin(kWriting), std::end(kWriting), is) &&
                !StrUtil::StartsText(word, "pg_advisory") &&
                !StrUtil::StartsText(word, "pg_try_advisory");
        return reads;
    });
    return !first && reads;
}

std::string WithoutFinalOrderBy(const std::string& sql) {
    static const char* const kOrderDependent[] = {"limit", "offset", "fetch", "for"};
    size_t orderAt = std::string::npos;    // where the final ORDER BY starts
    size_t lastOrder = std::string::npos;  // the top-level word before was ORDER, here
    bool dependent = false;
    VisitWords(sql, [&](const std::string& word, size_t start, int depth) {
        if (depth != 0) return true;
        auto is = [&word](const char* candidate) { return word == candidate; };
        if (lastOrder != std::string::npos && word == "by") orderAt = lastOrder;
        lastOrder = word == "order" ? start : std::string::npos;
        dependent = orderAt != std::string::npos &&
                    std::any_of(std::begin(kOrderDependent), std::end(kOrderDependent), is);
        return !dependent;
    });
    return orderAt == std::string::npos || dependent ? sql : sql.substr(0, orderAt);
}

std::string EDatabaseError::Details() const {
    std::string text;
    if (!detail_.empty()) text = "DETAIL: " + detail_;
    if (!hint_.empty()) text += (text.empty() ? "HINT: " : " HINT: ") + hint_;
    return text;
}

std::string MaskSqlPasswords(const std::string& sql) {
    static const std::string kWord = "password";
    std::string result;
    size_t i = 0;
    while (i < sql.size()) {
        size_t skipped = SkipQuotedOrComment(sql, i);
        if (skipped != i) {
            result.append(sql, i, skipped - i);
            i = skipped;
            continue;
        }
        bool atWord = (i == 0 || !IsIdentifierChar(sql[i - 1])) &&
                      StrUtil::SameText(std::string_view(sql).substr(i, kWord.size()), kWord) &&
                      (i + kWord.size() >= sql.size() || !IsIdentifierChar(sql[i + kWord.size()]));
        if (!atWord) {
            result += sql[i++];
            continue;
        }
        size_t j = i + kWord.size();
        while (j < sql.size() && std::isspace(static_cast<unsigned char>(sql[j]))) ++j;
        bool escapes = j < sql.size() && (sql[j] == 'E' || sql[j] == 'e');
        size_t quote = escapes ? j + 1 : j;
        if (quote >= sql.size() || sql[quote] != '\'') {
            result.append(sql, i, j - i);
            i = j;
            continue;
        }
        result.append(sql, i, quote - i);
        result += "'***'";
        i = EndOfQuoted(sql, quote, '\'', escapes);
    }
    return result;
}

void LogStatement(const std::string& sql) {
    TLog::Global().Debug(MaskSqlPasswords(sql));
}

// ---------------------------------------------------------------------------------------

namespace {

using TClock = std::chrono::steady_clock;

enum class TPollEnd { Ready, Request, TimedOut, Failed };

constexpr TClock::time_point kNoDeadline = TClock::time_point::max();

// Waits until `socket` has one of `events`, or (with `watchRequests`) the stop signal or a
// termination signal asks the run to end, or the deadline passes.
TPollEnd PollSocket(int socket, short events, const TStopSignal* stop, bool watchRequests,
                    TClock::time_point deadline) {
    for (;;) {
        // poll(2) leaves out descriptors below 0.
        pollfd fds[] = {{socket, events, 0},
                        {watchRequests && stop ? stop->WaitFd() : -1, POLLIN, 0},
                        {watchRequests ? Interrupt::WaitFd() : -1, POLLIN, 0}};
        int timeout = -1;
        if (deadline != kNoDeadline) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now());
            timeout = static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
        }
        int ready = ::poll(fds, std::size(fds), timeout);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return TPollEnd::Failed;
        }
        if (fds[0].revents) return TPollEnd::Ready;
        if (ready > 0) return TPollEnd::Request;
        return TPollEnd::TimedOut;
    }
}

// "5 seconds", "0.5 seconds", "1 second".
std::string Seconds(std::chrono::milliseconds duration) {
    if (duration == std::chrono::seconds(1)) return "1 second";
    return fmt::format("{:g} seconds", static_cast<double>(duration.count()) / 1000);
}

// What the thread sending a cancel request tells the one waiting for it.
struct TCancelOutcome {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    bool taken = false;
    std::string error;
};

}  // namespace

TUniConnection::TUniConnection(TObject* owner) : TComponent(owner) {}

TUniConnection::~TUniConnection() {
    Disconnect();
}

bool TUniConnection::UseUnicode() const {
    auto it = SpecificOptions.find("UseUnicode");
    return it != SpecificOptions.end() && StrToBoolDef(it->second, false);
}

std::optional<std::chrono::seconds> TUniConnection::ParseReadTimeout(const std::string& text) {
    long long value = 0;
    if (!TIniFile::TryParseInteger(text, value) || value < 0 || value > kMaxReadTimeoutSeconds)
        return std::nullopt;
    return std::chrono::seconds(value);
}

std::string TUniConnection::ReadTimeoutRule() {
    return "a whole number of seconds from 0 (none) to " + std::to_string(kMaxReadTimeoutSeconds);
}

std::string TUniConnection::ServerName() const {
    return fmt::format("{}:{}", Server.empty() ? "localhost" : Server,
                       Port > 0 ? Port : kDefaultPort);
}

void TUniConnection::Connect() {
    Disconnect();
    lost_.clear();
    std::deque<std::string> texts;  // keeps the values alive; a deque never moves them
    std::vector<const char*> keys;
    std::vector<const char*> values;
    auto add = [&](const char* key, std::string value) {
        if (value.empty()) return;  // libpq's defaults and environment apply
        keys.push_back(key);
        values.push_back(texts.emplace_back(std::move(value)).c_str());
    };
    add("host", Server);
    add("port", std::to_string(Port > 0 ? Port : kDefaultPort));
    add("dbname", Database);
    add("user", Username);
    add("password", Password);
    add("application_name", "Vellmar");
    // TLS as the logon asked; an option left empty stays libpq's (PGSSLMODE, its defaults).
    for (const char* key : {"sslmode", "sslrootcert", "sslcert", "sslkey", "sslcrl"}) {
        auto option = SpecificOptions.find(key);
        if (option != SpecificOptions.end()) add(key, option->second);
    }
    // A peer that is gone without a word (a host switched off, a dropped route) is found
    // within about a minute: probes after 20 s of silence, 4 of them 5 s apart, and data the
    // peer has not acknowledged for 60 s ends the connection. Ignored on local sockets.
    add("keepalives", "1");
    add("keepalives_idle", "20");
    add("keepalives_interval", "5");
    add("keepalives_count", "4");
    add("tcp_user_timeout", "60000");
    // Dates in the ISO form and floats exact (the shortest exact form from server 12 on,
    // enough digits to be exact before), whatever the server's configuration says.
    add("options", "-c DateStyle=ISO,YMD -c extra_float_digits=3");
    // Everything the program handles is UTF-8; the server converts from any encoding.
    add("client_encoding", "UTF8");
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // expand_dbname 0: a database name is only ever a name, never connection settings.
    std::unique_ptr<pg_conn, void (*)(pg_conn*)> conn(
        PQconnectStartParams(keys.data(), values.data(), 0), PQfinish);
    if (!conn || PQstatus(conn.get()) == CONNECTION_BAD)
        throw EDatabaseError(LibraryMessage(conn.get()));
    // The library leaves the time-out of a connection made step by step to its caller.
    const auto deadline = TClock::now() + std::chrono::seconds(kConnectTimeout);
    for (PostgresPollingStatusType step = PGRES_POLLING_WRITING; step != PGRES_POLLING_OK;) {
        if (step == PGRES_POLLING_FAILED) throw EDatabaseError(LibraryMessage(conn.get()));
        short events = step == PGRES_POLLING_READING ? POLLIN : POLLOUT;
        // The socket may change from step to step (another address of the host).
        switch (PollSocket(PQsocket(conn.get()), events, stopSignal_.get(), true, deadline)) {
            case TPollEnd::Ready:
                step = PQconnectPoll(conn.get());
                break;
            case TPollEnd::Request:
                RaiseUnlessReady(PendingRequest());
                break;
            case TPollEnd::TimedOut:
                throw EDatabaseError(
                    fmt::format("No answer from the server {} within {} seconds "
                                "(connect time-out).",
                                ServerName(), kConnectTimeout));
            case TPollEnd::Failed:
                throw EDatabaseError(std::strerror(errno));
        }
    }
    // Sending never blocks either: the waits go through WaitForServer.
    if (PQsetnonblocking(conn.get(), 1) != 0) throw EDatabaseError(LibraryMessage(conn.get()));
    conn_ = conn.release();
    actedOnRequest_ = false;
    cancelSent_ = false;
    std::lock_guard<std::mutex> lock(cancelLock_);
    cancel_.reset(PQgetCancel(conn_), PQfreeCancel);
}

void TUniConnection::CopySettings(const TUniConnection& from) {
    ProviderName = from.ProviderName;
    Server = from.Server;
    Port = from.Port;
    Username = from.Username;
    Password = from.Password;
    Database = from.Database;
    SpecificOptions = from.SpecificOptions;
    stopSignal_ = from.stopSignal_;
    readTimeout_ = from.readTimeout_;
}

std::unique_ptr<TUniConnection> TUniConnection::OpenSibling() const {
    auto sibling = std::make_unique<TUniConnection>();
    sibling->CopySettings(*this);
    sibling->Connect();
    return sibling;
}

void TUniConnection::Disconnect() {
    {
        std::lock_guard<std::mutex> lock(cancelLock_);
        cancel_.reset();
    }
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
}

void TUniConnection::Lose(const std::string& reason) {
    TLog::Global().Debug(reason);
    Disconnect();
    lost_ = reason;
}

bool TUniConnection::RequestCancel() {
    std::shared_ptr<pg_cancel> cancel;
    {
        std::lock_guard<std::mutex> lock(cancelLock_);
        cancel = cancel_;
    }
    if (!cancel) return true;
    // The library's request waits until the server has taken it, and a server whose network
    // froze never says so: it waits on a thread of its own, which this one gives up after
    // the grace.
    auto outcome = std::make_shared<TCancelOutcome>();
    std::thread([cancel, outcome] {
        char error[256] = "";
        bool taken = PQcancel(cancel.get(), error, sizeof error) != 0;
        std::lock_guard<std::mutex> lock(outcome->lock);
        outcome->finished = true;
        outcome->taken = taken;
        outcome->error = error;
        outcome->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(outcome->lock);
    if (!outcome->done.wait_for(lock, kCancelGrace, [&] { return outcome->finished; })) {
        TLog::Global().Debug(fmt::format("The server {} did not take the cancel request within {}.",
                                         ServerName(), Seconds(kCancelGrace)));
        return false;
    }
    if (!outcome->taken) TLog::Global().Debug("The cancel request failed: " + outcome->error);
    return outcome->taken;
}

void TUniConnection::CancelStatement() {
    // The request the run made is answered by this cancel: the waits that follow clean up.
    if (PendingRequest() != TWaitEnd::Ready) actedOnRequest_ = true;
    if (cancelSent_ || !conn_) return;
    cancelSent_ = true;
    if (!RequestCancel())
        Lose(
            fmt::format("The server {} did not take the cancel request within {}; the "
                        "connection is closed.",
                        ServerName(), Seconds(kCancelGrace)));
}

TUniConnection::TWaitEnd TUniConnection::PendingRequest() const {
    if (stopSignal_ && stopSignal_->Requested()) return TWaitEnd::Stopped;
    if (Interrupt::Requested()) return TWaitEnd::Interrupted;
    return TWaitEnd::Ready;
}

void TUniConnection::RaiseUnlessReady(TWaitEnd end) const {
    switch (end) {
        case TWaitEnd::Ready:
            return;
        case TWaitEnd::Stopped:
            throw EStopped();
        case TWaitEnd::Interrupted:
            throw EInterrupted(Interrupt::Requested());
        case TWaitEnd::Lost:
            throw EDatabaseError(lost_.empty() ? "Connection is not opened." : lost_);
    }
}

TUniConnection::TWaitEnd TUniConnection::Await(bool write) {
    TClock::time_point deadline = kNoDeadline;
    std::chrono::milliseconds limit{0};
    bool timed = false;     // the deadline is set for this phase of the wait
    bool settling = false;  // the deadline is the grace after a cancel
    for (;;) {
        if (!conn_) return TWaitEnd::Lost;
        TWaitEnd request = PendingRequest();
        if (request == TWaitEnd::Ready) {
            actedOnRequest_ = false;
        } else if (!actedOnRequest_) {
            CancelStatement();
            if (!conn_ || !cleaningUp_) return request;
        }
        // After a cancel only the grace is left, whatever the read time-out says.
        const bool grace = request != TWaitEnd::Ready || cancelSent_;
        if (!timed || grace != settling) {
            timed = true;
            settling = grace;
            limit = readTimeout_;
            if (grace && (limit.count() == 0 || limit > kCancelGrace)) limit = kCancelGrace;
            deadline = limit.count() > 0 ? TClock::now() + limit : kNoDeadline;
        }
        // A connection the library has given up has no socket: it reports why itself.
        if (PQsocket(conn_) < 0) return TWaitEnd::Ready;
        short events = static_cast<short>(POLLIN | (write ? POLLOUT : 0));
        switch (PollSocket(PQsocket(conn_), events, stopSignal_.get(), request == TWaitEnd::Ready,
                           deadline)) {
            case TPollEnd::Ready:
                return TWaitEnd::Ready;
            case TPollEnd::Request:
                continue;  // acted on above
            case TPollEnd::Failed:
                Lose(std::strerror(errno));
                return TWaitEnd::Lost;
            case TPollEnd::TimedOut:
                break;
        }
        if (settling) {
            Lose(
                fmt::format("No answer from the server {} within {} after the cancel request; "
                            "the connection is closed.",
                            ServerName(), Seconds(limit)));
        } else {
            std::string reason =
                fmt::format("No answer from the server {} within {} (read time-out).", ServerName(),
                            Seconds(limit));
            // Spares the server a statement no one waits for, when it can still hear.
            RequestCancel();
            Lose(reason);
        }
        return TWaitEnd::Lost;
    }
}

void TUniConnection::WaitForServer(bool write) {
    RaiseUnlessReady(Await(write));
}

void TUniConnection::Send(const std::string& sql, const std::function<bool(pg_conn*)>& send) {
    pg_conn* conn = Handle();
    cancelSent_ = false;
    if (!send(conn)) throw EDatabaseError(LibraryMessage(conn), {}, sql);
    Flush(sql);
}

void TUniConnection::Flush(const std::string& sql) {
    // The library queues what the socket does not take at once; the rest goes out here.
    pg_conn* conn = Handle();
    for (;;) {
        int pending = PQflush(conn);
        if (pending == 0) return;
        if (pending < 0) throw EDatabaseError(LibraryMessage(conn), {}, sql);
        WaitForServer(true);
        // The server may be sending while it reads; what it sent is taken in.
        if (!PQconsumeInput(conn)) throw EDatabaseError(LibraryMessage(conn), {}, sql);
    }
}

pg_result* TUniConnection::NextResult() {
    for (;;) {
        pg_conn* conn = Handle();
        while (PQisBusy(conn)) {
            WaitForServer();
            // On failure the library has the error ready as the next result.
            if (!PQconsumeInput(conn)) break;
        }
        pg_result* result = PQgetResult(conn);
        ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_COPY_IN && status != PGRES_COPY_OUT) return result;
        PQclear(result);
        if (status == PGRES_COPY_IN) {
            while (PQputCopyEnd(conn, "COPY from the client is not supported.") == 0)
                WaitForServer(true);
            Flush({});
            continue;
        }
        for (;;) {
            char* buffer = nullptr;
            int length = PQgetCopyData(conn, &buffer, 1);
            if (length > 0) {
                PQfreemem(buffer);
            } else if (length == 0) {
                WaitForServer();
                if (!PQconsumeInput(conn)) break;
            } else {
                break;  // the end, or an error the next result tells
            }
        }
    }
}

void TUniConnection::DiscardResults() noexcept {
    bool wasCleaningUp = cleaningUp_;
    cleaningUp_ = true;
    try {
        while (pg_result* result = NextResult()) PQclear(result);
    } catch (const std::exception& e) {
        TLog::Global().Debug(std::string("The rest of the results are lost: ") + e.what());
    }
    cleaningUp_ = wasCleaningUp;
}

bool TUniConnection::Connected() const {
    return conn_ && PQstatus(conn_) == CONNECTION_OK;
}

std::string TUniConnection::ServerVersion() const {
    const char* version = Connected() ? PQparameterStatus(conn_, "server_version") : nullptr;
    return version ? version : "";
}

int TUniConnection::ServerVersionNumber() const {
    return Connected() ? PQserverVersion(conn_) : 0;
}

std::string TUniConnection::ClientEncoding() const {
    return Connected() ? pg_encoding_to_char(PQclientEncoding(conn_)) : "";
}

bool TUniConnection::InTransaction() const {
    if (!Connected()) return false;
    auto status = PQtransactionStatus(conn_);
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
}

void TUniConnection::InSavepoint(const std::string& name, const std::function<void()>& work) {
    if (!InTransaction()) return work();
    ExecSQL("SAVEPOINT " + name);
    try {
        work();
    } catch (...) {
        ExecSQL("ROLLBACK TO SAVEPOINT " + name);
        ExecSQL("RELEASE SAVEPOINT " + name);
        throw;
    }
    ExecSQL("RELEASE SAVEPOINT " + name);
}

pg_conn* TUniConnection::Handle() const {
    if (!conn_) RaiseUnlessReady(TWaitEnd::Lost);
    return conn_;
}

long long TUniConnection::ExecSQL(const std::string& sql) {
    TUniQuery query(*this);
    query.SQL = sql;
    if (query.Execute())
        while (!query.Eof()) query.Next();
    return query.RowsAffected();
}

// ---------------------------------------------------------------------------------------

bool TUniField::IsNull() const {
    return !query_->row_ || PQgetisnull(query_->row_, 0, index_);
}

std::string_view TUniField::ServerText() const {
    // A NULL value reads as an empty text of length 0.
    if (!query_->row_) return {};
    return std::string_view(PQgetvalue(query_->row_, 0, index_),
                            static_cast<size_t>(PQgetlength(query_->row_, 0, index_)));
}

std::string TUniField::AsString() const {
    std::string scratch;
    return std::string(Text(scratch));
}

std::string_view TUniField::Text(std::string& scratch) const {
    // No kind renders an empty server text (NULL included) as anything but empty, so the row
    // loop needs no separate NULL test here.
    std::string_view text = ServerText();
    return text.empty() ? text : RenderFieldValue(dataType_, text, scratch);
}

std::string TUniField::AsBytes() const {
    return IsNull() ? std::string() : FieldContent(dataType_, ServerText());
}

TUniQuery::TUniQuery(TUniConnection& connection) : connection_(connection) {}

TUniQuery::~TUniQuery() {
    Close();
}

const TUniField& TUniQuery::FieldByName(const std::string& name) const {
    for (const TUniField& field : fields_)
        if (StrUtil::SameText(field.FieldName(), name)) return field;
    throw EVellmarError("Field '" + name + "' not found");
}

std::vector<TResultField> TUniQuery::ResultFields() const {
    std::vector<TResultField> fields;
    for (const TUniField& field : fields_)
        fields.push_back({field.FieldName(), field.DataType(), IsJsonTypeOid(field.TypeOid())});
    return fields;
}

void TUniQuery::Open() {
    if (!Execute()) throw EDatabaseError("The statement returns no rows.", {}, SQL);
}

bool TUniQuery::Execute() {
    Close();
    pg_conn* conn = connection_.Handle();
    runningSql_ = SQL;
    // Cancelling drops what the statement did: harmless outside a transaction and in a
    // read-only snapshot (which then goes back to the item's start); elsewhere the rest of
    // the rows are read instead.
    TReadTransaction* run = connection_.ReadTransaction();
    cancelOnClose_ = PQtransactionStatus(conn) == PQTRANS_IDLE ||
                     (run && run->Mode() == TReadTransaction::TMode::Snapshot);
    LogStatement(SQL);
    std::vector<const char*> values;
    values.reserve(Params.size());
    for (const std::string& param : Params) values.push_back(param.c_str());
    // The extended protocol takes one statement only; scripts are split first.
    Send([&](pg_conn* sending) {
        if (!PQsendQueryParams(sending, SQL.c_str(), static_cast<int>(values.size()), nullptr,
                               values.data(), nullptr, nullptr, 0))
            return false;
        PQsetSingleRowMode(sending);
        return true;
    });
    keeping_ = KeepFirstRows > 0;
    passedKept_ = false;
    eof_ = !FetchRow();
    active_ = !fields_.empty();
    return active_;
}

void TUniQuery::Describe() {
    Close();
    runningSql_ = SQL;
    cancelOnClose_ = false;
    LogStatement(SQL);
    // Each step's one result, then the end of the step.
    auto step = [this](const std::function<int(pg_conn*)>& send) {
        Send([&](pg_conn* sending) { return send(sending) != 0; });
        pg_result* result = TakeResult();
        if (PQresultStatus(result) != PGRES_COMMAND_OK) RaiseResultError(result);
        Drain();
        return result;
    };
    PQclear(
        step([this](pg_conn* conn) { return PQsendPrepare(conn, "", SQL.c_str(), 0, nullptr); }));
    pg_result* description = step([](pg_conn* conn) { return PQsendDescribePrepared(conn, ""); });
    DescribeFields(description);
    PQclear(description);
}

void TUniQuery::Next() {
    if (eof_) return;
    eof_ = !FetchRow();
}

bool TUniQuery::Rewind() {
    if (passedKept_) return false;
    if (!kept_.empty()) {
        keptPos_ = 0;
        row_ = kept_.front();
        recNo_ = 1;
        eof_ = false;
    }
    return true;
}

void TUniQuery::ReleaseKept() {
    for (pg_result* row : kept_) PQclear(row);
    kept_.clear();
    keptPos_ = 0;
}

bool TUniQuery::FetchRow() {
    if (!kept_.empty() && row_ && keptPos_ + 1 < kept_.size()) {
        row_ = kept_[++keptPos_];
        ++recNo_;
        return true;
    }
    if (kept_.empty()) {
        if (row_) {
            PQclear(row_);
            passedKept_ = true;
        }
    } else if (row_ && !keeping_) {
        // Reading past the kept rows: they can no longer be gone back to.
        ReleaseKept();
        passedKept_ = true;
    }
    row_ = nullptr;
    if (!running_) return false;
    pg_result* result = TakeResult();
    switch (PQresultStatus(result)) {
        case PGRES_SINGLE_TUPLE:
            if (fields_.empty()) DescribeFields(result);
            row_ = result;
            ++recNo_;
            if (keeping_) {
                kept_.push_back(result);
                keptPos_ = kept_.size() - 1;
                keeping_ = kept_.size() < KeepFirstRows;
            }
            return true;
        case PGRES_TUPLES_OK:
            if (fields_.empty()) DescribeFields(result);
            keeping_ = false;
            Finish(result);
            return false;
        case PGRES_COMMAND_OK:
        case PGRES_EMPTY_QUERY:
            Finish(result);
            return false;
        default:
            RaiseResultError(result);
    }
}

void TUniQuery::DescribeFields(pg_result* result) {
    int count = PQnfields(result);
    fields_.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        TUniField& field = fields_[static_cast<size_t>(i)];
        field.query_ = this;
        field.index_ = i;
        field.name_ = PQfname(result, i);
        field.typeOid_ = PQftype(result, i);
        field.typeModifier_ = PQfmod(result, i);
        field.tableOid_ = PQftable(result, i);
        field.tableColumn_ = PQftablecol(result, i);
        field.dataType_ =
            FieldTypeOf(field.typeOid_, field.typeModifier_, connection_.UseUnicode());
    }
}

void TUniQuery::Finish(pg_result* result) {
    commandTag_ = PQcmdStatus(result);
    std::string tuples = PQcmdTuples(result);
    rowsAffected_ = tuples.empty() ? 0 : std::stoll(tuples);
    PQclear(result);
    Drain();
}

void TUniQuery::Send(const std::function<bool(pg_conn*)>& send) {
    try {
        connection_.Send(SQL, [&](pg_conn* conn) { return running_ = send(conn); });
    } catch (...) {
        Drain();
        throw;
    }
}

pg_result* TUniQuery::TakeResult() {
    try {
        return connection_.NextResult();
    } catch (...) {
        // A stop, a signal or a time-out: what the statement still sends is read before the
        // next statement of the connection (the items' cleanup) can go.
        Drain();
        eof_ = true;
        throw;
    }
}

bool TUniQuery::DrainArrived() {
    pg_conn* conn = connection_.Handle();
    if (!PQconsumeInput(conn)) return false;
    while (!PQisBusy(conn)) {
        pg_result* result = PQgetResult(conn);
        if (!result) {
            running_ = false;
            return true;
        }
        ExecStatusType status = PQresultStatus(result);
        PQclear(result);
        // A COPY left part-way (a stop during it) ends only through DiscardResults.
        if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT) return false;
    }
    return false;
}

void TUniQuery::Drain() {
    if (!running_) return;
    running_ = false;
    connection_.DiscardResults();
}

void TUniQuery::RaiseResultError(pg_result* result) {
    std::string message, sqlState, detail, hint;
    if (result) {
        auto field = [result](int code) {
            const char* text = PQresultErrorField(result, code);
            return std::string(text ? text : "");
        };
        message = field(PG_DIAG_MESSAGE_PRIMARY);
        if (message.empty()) message = StrUtil::Trim(PQresultErrorMessage(result));
        sqlState = field(PG_DIAG_SQLSTATE);
        detail = field(PG_DIAG_MESSAGE_DETAIL);
        hint = field(PG_DIAG_MESSAGE_HINT);
        PQclear(result);
    }
    if (message.empty()) message = LibraryMessage(connection_.Handle());
    Drain();
    eof_ = true;
    throw EDatabaseError(message, sqlState, runningSql_, detail, hint);
}

void TUniQuery::Close() {
    if (row_ && kept_.empty()) PQclear(row_);
    row_ = nullptr;
    ReleaseKept();
    keeping_ = false;
    passedKept_ = false;
    // A connection a time-out or a stop closed has nothing left to read.
    if (running_ && !connection_.Connected()) running_ = false;
    const bool wasRunning = running_;
    if (running_ && cancelOnClose_ && !DrainArrived())
        connection_.CancelStatement();  // spares reading the rest
    Drain();
    // Cancelled here or by a stop: the statement's transaction is to be mended.
    if (wasRunning && connection_.StatementCancelled() && connection_.Connected() &&
        PQtransactionStatus(connection_.Handle()) == PQTRANS_INERROR) {
        try {
            if (TReadTransaction* run = connection_.ReadTransaction()) run->RecoverFromCancel();
        } catch (const std::exception& e) {
            // The next statement reports the connection's state.
            TLog::Global().Debug(std::string("Recovering from a cancelled read: ") + e.what());
        }
    }
    fields_.clear();
    active_ = false;
    eof_ = true;
    recNo_ = 0;
}

// ---------------------------------------------------------------------------------------

std::vector<std::string> TUniScript::SplitStatements(const std::string& script) {
    std::vector<std::string> statements;
    size_t start = 0;
    size_t i = 0;
    auto take = [&](size_t end) {
        std::string statement = StrUtil::Trim(std::string_view(script).substr(start, end - start));
        if (!statement.empty()) statements.push_back(std::move(statement));
    };
    while (i < script.size()) {
        size_t skipped = SkipQuotedOrComment(script, i);
        if (skipped != i) {
            i = skipped;
        } else if (script[i] == ';') {
            take(i);
            start = ++i;
        } else {
            ++i;
        }
    }
    take(script.size());
    return statements;
}

std::vector<TUniScript::TStatementResult> TUniScript::Execute() {
    std::vector<TStatementResult> results;
    for (const std::string& statement : SplitStatements(SQL))
        results.push_back(ExecuteStatement(statement));
    return results;
}

TUniScript::TStatementResult TUniScript::ExecuteStatement(const std::string& statement) {
    try {
        TUniQuery query(connection_);
        query.SQL = statement;
        bool rows = query.Execute();
        while (!query.Eof()) query.Next();
        return {statement, query.CommandTag(), query.RowsAffected(), rows};
    } catch (const std::exception& error) {
        if (OnError) OnError(statement, error);
        throw;
    }
}

#pragma once
// The connection to a PostgreSQL server over libpq, standing in for the data-access
// pack: the provider component, the connection with its settings, queries that stream
// their rows forward one at a time, and scripts of several statements.
//
// Every statement sent is logged at debug level on "Global" through LogStatement, which
// masks password literals first.
//
// No call waits for the server without a way out: every wait (connecting, sending, each
// result) goes through TUniConnection::WaitForServer, which ends on the run's stop signal, on
// a termination signal and on the read time-out.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "db/UFieldTypes.h"
#include "platform/UExceptions.h"
#include "platform/UObject.h"
#include "platform/UStrUtil.h"

struct pg_cancel;
struct pg_conn;
struct pg_result;
class TReadAhead;
class TReadTransaction;
class TStopSignal;

// A failure reported by the server or the client library. The message is theirs,
// unchanged; the SQLSTATE and the statement are kept beside it.
class EDatabaseError : public EVellmarError {
public:
    EDatabaseError(const std::string& message, std::string sqlState = {},
                   std::string statement = {}, std::string detail = {}, std::string hint = {})
        : EVellmarError(message),
          sqlState_(std::move(sqlState)),
          statement_(std::move(statement)),
          detail_(std::move(detail)),
          hint_(std::move(hint)) {}
    const std::string& SqlState() const { return sqlState_; }
    const std::string& Statement() const { return statement_; }
    // The server's DETAIL and HINT fields (empty when it sent none).
    const std::string& Detail() const { return detail_; }
    const std::string& Hint() const { return hint_; }
    // "DETAIL: ..." and "HINT: ..." as far as the server sent them.
    std::string Details() const override;

private:
    std::string sqlState_;
    std::string statement_;
    std::string detail_;
    std::string hint_;
};

// Whether the text is one statement that only reads: it starts with SELECT, WITH, VALUES or
// TABLE and names nothing that writes, locks or advances a sequence (INSERT, UPDATE,
// DELETE, MERGE, SELECT ... INTO, FOR SHARE, nextval, ...). Quoted texts, quoted names and
// comments do not count. A function that writes is not seen; a read-only transaction
// refuses it.
bool IsPlainReadStatement(const std::string& sql);
// The statement without its final ORDER BY at the top level when nothing after it (LIMIT,
// OFFSET, FETCH, FOR ...) depends on the order: the same rows, so the same count, without
// the sort. Otherwise the statement unchanged.
std::string WithoutFinalOrderBy(const std::string& sql);

// Where the lexical element starting at `i` ends when it is a quoted text, a quoted name, a
// dollar-quoted body or a comment; `i` itself otherwise.
size_t SkipQuotedOrComment(const std::string& text, size_t i);

// The statement with every string constant that follows PASSWORD (or a name ending in it,
// as in OPTIONS (password '...')) replaced by '***' in its own form, and the password of a
// connection string inside any constant (password=..., user:secret@ of a URI) by ***.
// A dollar-quoted constant is read as a body of statements (DO, CREATE FUNCTION), whose own
// constants are too. Quoted names, comments and other constants stay as they are.
std::string MaskSqlPasswords(const std::string& sql);
// A server's message about the statement with every password the statement holds (as
// MaskSqlPasswords finds them) and every connection-string password as ***.
std::string MaskStatementSecrets(const std::string& message, const std::string& statement);
// The connection parameters' text with the value of every password parameter
// (password=, sslpassword=, quoted or not) and the secret of a URI's user part as ***.
std::string MaskConnectionSecrets(const std::string& text);
// Logs a statement about to be sent, masked, at debug level on "Global".
void LogStatement(const std::string& sql);

// The provider component of a database kind; the connection is told its name.
class TUniProvider : public TComponent {
public:
    using TComponent::TComponent;
    virtual std::string ProviderName() const = 0;
};

class TPostgreSQLUniProvider : public TUniProvider {
public:
    using TUniProvider::TUniProvider;
    std::string ProviderName() const override { return "PostgreSQL"; }
};

class TUniConnection;
// The first field of the statement's first row as a whole number, read in a savepoint (see
// TUniConnection::InSavepoint), so a failing statement leaves a transaction usable; nothing
// for no row or NULL. Raises EDatabaseError when the statement fails.
std::optional<int64_t> IntegerInSavepoint(TUniConnection& connection,
                                          const std::string& savepoint, const std::string& sql,
                                          const std::vector<std::string>& params = {});
// How many more connections the server takes from this connection's user into its database
// now: the least of what max_connections (less the slots reserved for superusers) and, for
// a user who is no superuser, the role's and the database's connection limits leave. Nothing when the server does not say.
std::optional<int64_t> ConnectionsLeft(TUniConnection& connection);

class TUniConnection : public TComponent {
public:
    static constexpr int kDefaultPort = 5432;
    // Seconds a connection attempt may take, so an unreachable server never hangs a run.
    static constexpr int kConnectTimeout = 15;
    // How long a stopped or interrupted connection waits for the server to take the cancel
    // request and then to end the statement; past it the connection is closed.
    static constexpr std::chrono::seconds kCancelGrace{3};
    static constexpr long long kMaxReadTimeoutSeconds = 86400;
    // The read time-out a text gives (parameter read_timeout, session key ReadTimeout): a
    // whole number of seconds from 0 (none) to kMaxReadTimeoutSeconds.
    static std::optional<std::chrono::seconds> ParseReadTimeout(const std::string& text);
    static std::string ReadTimeoutRule();

    explicit TUniConnection(TObject* owner = nullptr);
    ~TUniConnection() override;
    TUniConnection(const TUniConnection&) = delete;
    TUniConnection& operator=(const TUniConnection&) = delete;

    std::string ProviderName;
    std::string Server;
    // The server as the connection's name and messages show it when Server is not one a person
    // would recognise: through the SSH tunnel Server is the folder of the tunnel's local socket,
    // and this is the SSH host. Empty: Server itself.
    std::string ShownServer;
    const std::string& DisplayedServer() const {
        return ShownServer.empty() ? Server : ShownServer;
    }
    int Port = kDefaultPort;  // 0 or less: the default port
    std::string Username;
    // Empty: libpq's own sources supply it (PGPASSWORD, the password file).
    std::string Password;
    std::string Database;
    // Provider-specific options by name, letter case ignored: "UseUnicode" ("True" makes
    // character columns the wide kinds), and "SSLMode", "SSLRootCert", "SSLCert", "SSLKey"
    // and "SSLCrl", handed to libpq as its TLS parameters when not empty. Text always
    // arrives as UTF-8, whatever the database's encoding; the writers encode it for their
    // files.
    std::map<std::string, std::string, StrUtil::LessText> SpecificOptions;

    // Opens the connection (closing an earlier one first), with TCP keepalives that find a
    // dead peer within about a minute; raises EDatabaseError with the library's message, and
    // EStopped or EInterrupted when asked to stop while it connects.
    void Connect();
    // Takes the settings of another connection (not its state), its stop signal and read
    // time-out included.
    void CopySettings(const TUniConnection& from);
    // A second connection to the same database with the same settings, opened.
    std::unique_ptr<TUniConnection> OpenSibling() const;
    void Disconnect();
    // Asks the server to stop the statement running on this connection and waits until it
    // took the request, at most kCancelGrace; false when it did not take it by then (the
    // request may still arrive). Safe from another thread while one works on the
    // connection: the request travels on a connection of its own. Nothing happens when the
    // connection is closed or no statement runs.
    bool RequestCancel();
    // False once the server has closed the connection and a statement noticed it.
    bool Connected() const;
    // The server's version text ("15.4 (Debian 15.4-1)"); empty when closed.
    std::string ServerVersion() const;
    // The session's TimeZone setting, in which the server writes zoned time stamps; empty
    // when not connected.
    std::string TimeZone() const;
    // The server's version as a number (150004 for 15.4); 0 when closed.
    int ServerVersionNumber() const;
    // The session's client encoding ("UTF8"); empty when closed.
    std::string ClientEncoding() const;

    // The stop signal of the run using the connection (not owned; null for none). A request
    // ends the wait for the server at once: the statement is cancelled and EStopped raised.
    // Shared: the connections opened from this one keep it, and may outlive the run.
    void SetStopSignal(std::shared_ptr<const TStopSignal> signal) {
        stopSignal_ = std::move(signal);
    }
    const std::shared_ptr<const TStopSignal>& StopSignal() const { return stopSignal_; }
    // The longest the connection waits for the server to send anything; 0 waits for as long
    // as the server takes. Past it the statement is cancelled, the connection closed and an
    // error raised that names the time-out.
    void SetReadTimeout(std::chrono::milliseconds timeout) { readTimeout_ = timeout; }
    std::chrono::milliseconds ReadTimeout() const { return readTimeout_; }

    // The one wait for the server: returns once the connection's socket is readable
    // (`write`: or writable). A stop request or a termination signal (Interrupt) cancels the
    // statement and raises EStopped or EInterrupted; once the connection has acted on the
    // request, its waits no longer raise for it but end within kCancelGrace, so the
    // statements that clean up still run on a server that answers and nothing hangs on one
    // that does not. Past the read time-out, or the grace, the connection is closed and the
    // error raised; every later use of the connection raises it again.
    void WaitForServer(bool write = false);
    // Sends a statement: `send` queues it (a PQsend... call, true on success), then all of
    // it goes out. Raises the library's message when it cannot be queued.
    void Send(const std::string& sql, const std::function<bool(pg_conn*)>& send);
    // The next result of the statement sent, waiting for it; null once the statement has
    // ended. COPY is not served: data from the server is dropped and data to it refused.
    pg_result* NextResult();
    // Reads and drops what is left of the statement's results; never raises. A stop, a
    // signal or a time-out on the way leaves the connection closed.
    void DiscardResults() noexcept;
    // Cancels the statement sent last, once (on the connection's own thread); when the server
    // does not take the request the connection is closed.
    void CancelStatement();
    // The statement sent last was cancelled by CancelStatement or by a stop.
    bool StatementCancelled() const { return cancelSent_; }

    // Runs one statement and discards any rows; returns the number of rows affected.
    long long ExecSQL(const std::string& sql);
    // Runs statements without parameters, separated by ";", in one round trip (the simple
    // protocol); discards any rows. Raises the error of the first one that fails; the server
    // runs none after it.
    void ExecStatements(const std::string& sql);

    void StartTransaction() { ExecSQL("BEGIN"); }
    void Commit() { ExecSQL("COMMIT"); }
    void Rollback() { ExecSQL("ROLLBACK"); }
    bool InTransaction() const;
    // Runs `work`; inside a transaction within a savepoint of that name, so that a failing
    // statement leaves the transaction usable. The failure propagates.
    void InSavepoint(const std::string& name, const std::function<void()>& work);
    // Runs `work` in a read-only transaction that is rolled back whatever happened (inside a
    // transaction: a read-only savepoint rolled back to), so nothing it runs can stay.
    void InRolledBackReadOnly(const std::function<void()>& work);

    // The read transaction of the run in progress on this connection (set and cleared by
    // TReadTransaction itself); null outside a run.
    TReadTransaction* ReadTransaction() const { return readTransaction_; }

    // The open libpq connection; raises "Connection is not opened." when there is none, and
    // the reason when a time-out or a stop closed it.
    pg_conn* Handle() const;
    bool UseUnicode() const;

private:
    // The password the "PasswordCommand" option's program prints, empty without one; raises
    // EDatabaseError when the program fails.
    std::string CommandPassword() const;
    friend class TReadTransaction;
    friend class TReadAhead;
    // Yielded: the read-ahead reading on the connection is asked to give it back (yieldFd_).
    enum class TWaitEnd { Ready, Stopped, Interrupted, Lost, Yielded };
    // Raised out of a wait that yielded; only the read-ahead's thread sees it.
    struct TYielded {};
    TWaitEnd Await(bool write);
    // The run's request to end (Stopped, Interrupted), or Ready for none.
    TWaitEnd PendingRequest() const;
    void RaiseUnlessReady(TWaitEnd end) const;
    // Sends what the library holds for the server; `sql` goes into an error.
    void Flush(const std::string& sql);
    // Closes the connection for good: Handle raises `reason` until the next Connect.
    void Lose(const std::string& reason);
    // "host:port" as the connection was told.
    std::string ServerName() const;

    pg_conn* conn_ = nullptr;
    TReadTransaction* readTransaction_ = nullptr;
    std::mutex cancelLock_;  // guards cancel_ against a request from another thread
    // Shared with the threads that send cancel requests, which may outlive a wait for them.
    std::shared_ptr<pg_cancel> cancel_;
    std::shared_ptr<const TStopSignal> stopSignal_;
    std::chrono::milliseconds readTimeout_{0};
    std::string lost_;             // why the connection was closed, if a wait closed it
    bool actedOnRequest_ = false;  // the pending stop or signal cancelled a statement here
    bool cancelSent_ = false;      // for the statement sent last
    bool cleaningUp_ = false;      // in DiscardResults: a request does not raise
    // Readable once the read-ahead owning the connection is to give it back; -1 for none.
    int yieldFd_ = -1;
};

class TUniQuery;

// One column of a query result with the value of the current row.
class TUniField {
public:
    const std::string& FieldName() const { return name_; }
    TFieldType DataType() const { return dataType_; }
    unsigned int TypeOid() const { return typeOid_; }
    int TypeModifier() const { return typeModifier_; }
    // The table the column comes from (its OID, 0 for a computed column) and the
    // column's number in it (0 when none), for reading the column's catalogue entry.
    unsigned int TableOid() const { return tableOid_; }
    int TableColumn() const { return tableColumn_; }

    bool IsNull() const;
    // The value rendered as text for its kind; empty for NULL.
    std::string AsString() const;
    // The same without copying where it can (the row loop's form): a view of the row's
    // text or of `scratch`, valid until the query moves or `scratch` changes.
    std::string_view Text(std::string& scratch) const;
    // The value's content: the bytes of a binary value, the text of any other; empty for NULL.
    std::string AsBytes() const;
    // The server's text form of the value, before rendering; valid until the query moves.
    std::string_view ServerText() const;

private:
    friend class TUniQuery;
    const TUniQuery* query_ = nullptr;
    int index_ = 0;
    std::string name_;
    TFieldType dataType_ = TFieldType::Unknown;
    unsigned int typeOid_ = 0;
    int typeModifier_ = -1;
    unsigned int tableOid_ = 0;
    int tableColumn_ = 0;
};

// One statement on a connection. Open streams the rows of a row-returning statement
// forward only, one row in memory at a time; Execute runs any statement and, when it
// returns rows, leaves them open the same way.
class TUniQuery {
public:
    explicit TUniQuery(TUniConnection& connection);
    ~TUniQuery();
    TUniQuery(const TUniQuery&) = delete;
    TUniQuery& operator=(const TUniQuery&) = delete;

    std::string SQL;
    // Values of the parameters $1, $2, ... of SQL, sent apart from the statement text (so
    // a value can never change the statement); empty for a statement without parameters.
    std::vector<std::string> Params;
    // The first rows of the next execution that stay in memory, so Rewind can go back to
    // them; 0 keeps none.
    size_t KeepFirstRows = 0;
    // The rows of a long result may be read ahead on a second thread (see TReadAhead), which
    // owns the connection until the rows end or Close: for a caller that uses the connection
    // for nothing else meanwhile. What comes out, rows and errors alike, is the same.
    bool ReadAhead = false;

    // Runs SQL, which must return rows, and moves to the first row.
    void Open();
    // Runs SQL; true when it returns rows (then open on the first row).
    bool Execute();
    // The columns SQL would return, without running it (no rows; FieldCount 0 for a
    // statement that returns none).
    void Describe();
    // Stops reading: rows not read yet are dropped and the statement is cancelled.
    void Close();

    bool Active() const { return active_; }
    bool Eof() const { return eof_; }
    void Next();
    // Back to the first row of the execution without running it again: true when no row
    // past the kept ones has been read (or the result had no rows).
    bool Rewind();
    // The number of the current row, from 1; 0 before the first row.
    long long RecNo() const { return recNo_; }

    int FieldCount() const { return static_cast<int>(fields_.size()); }
    const TUniField& Fields(int index) const { return fields_.at(index); }
    // Raises "Field '" + name + "' not found" when no column has that name.
    const TUniField& FieldByName(const std::string& name) const;
    // The columns of the open or described result.
    std::vector<TResultField> ResultFields() const;
    // The row count of the finished statement (rows affected, or rows returned).
    long long RowsAffected() const { return rowsAffected_; }
    // The server's command tag of the finished statement ("INSERT 0 3", "SELECT 2").
    const std::string& CommandTag() const { return commandTag_; }

private:
    friend class TUniField;
    void DescribeFields(pg_result* result);
    // Takes the next result of the running statement; false when it has ended.
    bool FetchRow();
    void Finish(pg_result* result);
    // Sends SQL through the connection (see TUniConnection::Send); the statement runs from
    // then on.
    void Send(const std::function<bool(pg_conn*)>& send);
    // The statement's next result (see TUniConnection::NextResult); when the wait for it
    // fails, the rest is drained first.
    pg_result* TakeResult();
    void Drain();
    // Reads what has already arrived; true when the statement has ended with it.
    bool DrainArrived();
    void ReleaseKept();
    [[noreturn]] void RaiseResultError(pg_result* result);

    TUniConnection& connection_;
    pg_result* row_ = nullptr;  // the current row (single-row mode)
    // The first rows of the execution, while they can still be gone back to; row_ is one of
    // them when there are any.
    std::vector<pg_result*> kept_;
    size_t keptPos_ = 0;
    bool keeping_ = false;     // rows read now are kept
    bool passedKept_ = false;  // a row past the kept ones was read: no going back
    std::vector<TUniField> fields_;
    bool active_ = false;
    bool running_ = false;  // results of the statement are still to be read
    bool cancelOnClose_ = false;
    bool eof_ = true;
    long long rowsAffected_ = 0;
    long long recNo_ = 0;
    std::string commandTag_;
    std::string runningSql_;
    std::unique_ptr<TReadAhead> readAhead_;  // while it reads this execution's rows
};

// Several statements run in order, each on its own, the first failure stopping the run
// and raising the server's message.
class TUniScript {
public:
    struct TStatementResult {
        std::string sql;
        std::string commandTag;
        long long rowsAffected = 0;
        bool returnedRows = false;
    };

    // Told of a failing statement and its error before the error propagates.
    using TErrorHandler = std::function<void(const std::string& statement, const std::exception&)>;

    explicit TUniScript(TUniConnection& connection) : connection_(connection) {}

    std::string SQL;
    TErrorHandler OnError;

    std::vector<TStatementResult> Execute();
    // Runs one statement of the script to its end (rows are read and dropped).
    TStatementResult ExecuteStatement(const std::string& statement);

    // Splits a script at the semicolons that end statements; quoted texts, quoted
    // names, dollar-quoted bodies and comments are kept whole. Empty statements are
    // left out; each statement is trimmed and has no final semicolon.
    static std::vector<std::string> SplitStatements(const std::string& script);

private:
    TUniConnection& connection_;
};

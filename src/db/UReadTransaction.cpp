#include "db/UReadTransaction.h"

#include <algorithm>
#include <cctype>

#include "db/UUniConnection.h"
#include "platform/UExceptions.h"
#include "platform/UInterrupt.h"
#include "platform/ULog.h"
#include "platform/UStopSignal.h"

namespace {
const char* const kBeginSnapshot = "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY";
// Servers before 9.6 have no such setting.
constexpr int kIdleTimeoutSince = 90600;

// The settings of the run's sessions, made before the transaction begins, so no moment of
// the run goes without them:
// - a server's idle_in_transaction_session_timeout would end the run's transaction while the
//   program writes what it has read, or while other connections export: it is off;
// - a sequential scan of a large table starts wherever another scan of it has got to
//   (synchronized scans), so the rows of a table without an order would come in another
//   order on every run: each scan starts at the table's first page.
void SetRunSession(TUniConnection& connection) {
    if (connection.ServerVersionNumber() >= kIdleTimeoutSince)
        connection.ExecSQL("SET idle_in_transaction_session_timeout = 0");
    connection.ExecSQL("SET synchronize_seqscans = off");
}

// The connection may serve the window again: the server's own settings apply to it.
void ResetRunSession(TUniConnection& connection) {
    if (connection.ServerVersionNumber() >= kIdleTimeoutSince)
        connection.ExecSQL("RESET idle_in_transaction_session_timeout");
    connection.ExecSQL("RESET synchronize_seqscans");
}
}  // namespace

void BeginInSnapshot(TUniConnection& connection, const std::string& snapshot) {
    SetRunSession(connection);
    connection.ExecSQL(kBeginSnapshot);
    connection.ExecSQL("SET TRANSACTION SNAPSHOT '" + snapshot + "'");
}

TReadTransaction::TReadTransaction(TUniConnection& connection, TMode mode, bool restartable,
                                   const std::function<void()>& firstReads)
    : Connection(connection), Mode_(mode), Restartable_(restartable) {
    Begin(firstReads);
    Connection.readTransaction_ = this;
}

TReadTransaction::TReadTransaction(TUniConnection& connection, const std::string& importedSnapshot)
    : Connection(connection), Mode_(TMode::Snapshot), Restartable_(false) {
    Import(importedSnapshot);
    Connection.readTransaction_ = this;
}

void TReadTransaction::Import(const std::string& snapshot) {
    // Set before the statements, since BEGIN may succeed and the snapshot import fail; End would
    // otherwise skip the ROLLBACK.
    Open = true;
    try {
        BeginInSnapshot(Connection, snapshot);
    } catch (...) {
        End("ROLLBACK");
        throw;
    }
    Snapshot = snapshot;
}

TReadTransaction::~TReadTransaction() {
    if (Connection.readTransaction_ == this) Connection.readTransaction_ = nullptr;
    try {
        End("ROLLBACK");
    } catch (const std::exception& e) {
        TLog::Global().Debug(std::string("Ending the read transaction: ") + e.what());
    }
}

void TReadTransaction::Begin(const std::function<void()>& firstReads) {
    Snapshot.clear();
    SetRunSession(Connection);
    const char* begin = Mode_ == TMode::Ordinary ? "BEGIN" : kBeginSnapshot;
    Connection.ExecSQL(begin);
    Open = true;
    if (firstReads) {
        try {
            firstReads();
        } catch (const std::exception& e) {
            if (dynamic_cast<const EStopped*>(&e) || dynamic_cast<const EInterrupted*>(&e)) throw;
            TLog::Global().Debug(std::string("The first reads of the run failed: ") + e.what());
            Connection.ExecSQL("ROLLBACK");
            Connection.ExecSQL(begin);
        }
    }
    if (Mode_ == TMode::Ordinary) return;
    // Exported first: a subtransaction (savepoint) cannot export it.
    try {
        TUniQuery query(Connection);
        query.SQL = "select pg_export_snapshot()";
        query.Open();
        std::string id = query.Fields(0).AsString();
        query.Close();
        // The name goes into a statement of another connection: only the server's own form.
        bool plain = !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) || c == '-';
        });
        if (plain) Snapshot = id;
    } catch (const std::exception& e) {
        TLog::Global().Debug(std::string("The snapshot cannot be shared: ") + e.what());
        Connection.ExecSQL("ROLLBACK");
        Connection.ExecSQL(kBeginSnapshot);
    }
}

void TReadTransaction::End(const char* statement) {
    if (!Open) return;
    Open = false;
    ItemKept = false;
    if (!Connection.Connected()) return;
    Connection.ExecSQL(statement);
    ResetRunSession(Connection);
}

void TReadTransaction::BeginItem() {
    EndItem(true);
    // The kept savepoint of the item before goes in the same round trip.
    Connection.ExecStatements(ItemKept ? "RELEASE SAVEPOINT vellmar_item; SAVEPOINT vellmar_item"
                                       : "SAVEPOINT vellmar_item");
    ItemKept = false;
    InItem = true;
}

void TReadTransaction::EndItem(bool succeeded) {
    if (!InItem || !Open) return;
    InItem = false;
    // What a kept item did stays with its savepoint released, which the next item's savepoint
    // or the transaction's end does: a round trip less for each item.
    if (succeeded) {
        ItemKept = true;
        return;
    }
    Connection.ExecStatements("ROLLBACK TO SAVEPOINT vellmar_item; RELEASE SAVEPOINT vellmar_item");
}

void TReadTransaction::RecoverFromCancel() {
    // InItem stays true because the savepoint survives, and EndItem still releases it later.
    if (InItem && Open && Mode_ == TMode::Snapshot)
        Connection.ExecSQL("ROLLBACK TO SAVEPOINT vellmar_item");
}

void TReadTransaction::RestartOrdinary() {
    InItem = false;
    End("ROLLBACK");
    Mode_ = TMode::Ordinary;
    Restartable_ = false;
    Begin();
    // The ROLLBACK removed any earlier savepoint; EndItem needs this new one.
    Connection.ExecSQL("SAVEPOINT vellmar_item");
    InItem = true;
}

void TReadTransaction::Finish(bool commit) {
    Connection.readTransaction_ = nullptr;
    InItem = false;
    End(commit ? "COMMIT" : "ROLLBACK");
}

const std::string& TReadTransaction::SnapshotId() const {
    return Snapshot;
}

#pragma once
// The transaction a run reads in. Every item of a run that only reads sees one snapshot
// (REPEATABLE READ READ ONLY), so the files of a many-table export are consistent with
// each other and a count matches the rows; a statement with side effects runs in an
// ordinary transaction instead, once, committed only when its export succeeded.
#include <functional>
#include <memory>
#include <string>

class TUniConnection;

// Begins a REPEATABLE READ READ ONLY transaction on the connection that reads the snapshot
// another connection exported (TReadTransaction::SnapshotId), which must still be open. The
// connection takes the settings of the run's sessions first, as TReadTransaction's does
// (idle transactions kept open, no synchronized scans).
void BeginInSnapshot(TUniConnection& connection, const std::string& snapshot);

class TReadTransaction {
public:
    enum class TMode {
        Snapshot,  // REPEATABLE READ READ ONLY: one snapshot, nothing written
        Ordinary,  // the server's default isolation, writes allowed
    };

    // Begins the transaction; the connection knows it as its read transaction until it ends.
    // `restartable`: nothing but one statement is read in it, so a Snapshot transaction the
    // server refuses a write in may begin again as an Ordinary one. `firstReads` run first
    // in it (they take the snapshot), before its snapshot is exported: they need no savepoint,
    // as a failure there loses nothing; the transaction then begins again without them.
    TReadTransaction(TUniConnection& connection, TMode mode, bool restartable,
                     const std::function<void()>& firstReads = {});
    // A Snapshot transaction that reads the snapshot of another connection's run, so that
    // several connections read one state of the database; it shares that snapshot's name.
    TReadTransaction(TUniConnection& connection, const std::string& importedSnapshot);
    // Rolls back when not finished.
    ~TReadTransaction();
    TReadTransaction(const TReadTransaction&) = delete;
    TReadTransaction& operator=(const TReadTransaction&) = delete;

    TMode Mode() const { return Mode_; }
    bool Restartable() const { return Restartable_; }
    // Rolls back and begins again in Ordinary mode (see restartable).
    void RestartOrdinary();
    // Commits (`commit`) or rolls back; afterwards the connection has no read transaction.
    void Finish(bool commit);

    // One item of the run: what it does is undone when it fails (EndItem(false)), so a
    // failed statement never spoils the transaction for the items after it.
    void BeginItem();
    void EndItem(bool succeeded);
    // After a read was cancelled part-way in Snapshot mode: back to the item's start, which
    // loses nothing as nothing was written, and the transaction is usable again.
    void RecoverFromCancel();

    // The snapshot's name for other connections (SET TRANSACTION SNAPSHOT); empty outside
    // Snapshot mode or when the server would not export it.
    const std::string& SnapshotId() const;

private:
    void Begin(const std::function<void()>& firstReads = {});
    void Import(const std::string& snapshot);
    void End(const char* statement);

    TUniConnection& Connection;
    TMode Mode_;
    bool Restartable_;
    bool Open = false;
    bool InItem = false;
    // The item before ended kept: its savepoint is still to be released.
    bool ItemKept = false;
    std::string Snapshot;
};

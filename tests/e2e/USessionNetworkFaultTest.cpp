// Network and server faults during runs of the real program: a network that freezes between
// the program and the server (a proxy stopped with SIGSTOP), and the server's
// idle_in_transaction_session_timeout. A run never hangs, says what happened, and keeps the
// previous output of an item it could not finish.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "db/UUniConnection.h"
#include "e2e/USessionExportFixture.h"
#include "support/UTestSupport.h"
#include "support/UWorkbookDump.h"

namespace fs = std::filesystem;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

namespace {

// Copies everything between the two ends of each accepted connection until one end closes.
// Runs in the child process after fork: system calls and fixed arrays only.
[[noreturn]] void Forward(int listener, int targetPort) {
    constexpr int kMaxPairs = 32;
    int ends[kMaxPairs][2];
    int pairs = 0;
    static char buffer[65536];
    for (;;) {
        pollfd fds[1 + 2 * kMaxPairs];
        fds[0] = {listener, POLLIN, 0};
        for (int i = 0; i < pairs; ++i)
            for (int side = 0; side < 2; ++side) fds[1 + 2 * i + side] = {ends[i][side], POLLIN, 0};
        if (::poll(fds, static_cast<nfds_t>(1 + 2 * pairs), -1) < 0) continue;
        for (int i = pairs - 1; i >= 0; --i) {
            bool closed = false;
            for (int side = 0; side < 2 && !closed; ++side) {
                if (!fds[1 + 2 * i + side].revents) continue;
                ssize_t got = ::read(ends[i][side], buffer, sizeof buffer);
                closed = got <= 0;
                for (ssize_t sent = 0; !closed && sent < got;) {
                    ssize_t n = ::send(ends[i][1 - side], buffer + sent,
                                       static_cast<size_t>(got - sent), MSG_NOSIGNAL);
                    closed = n <= 0;
                    sent += n;
                }
            }
            if (!closed) continue;
            ::close(ends[i][0]);
            ::close(ends[i][1]);
            --pairs;
            ends[i][0] = ends[pairs][0];
            ends[i][1] = ends[pairs][1];
        }
        if ((fds[0].revents & POLLIN) && pairs < kMaxPairs) {
            int client = ::accept(listener, nullptr, nullptr);
            int server = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(static_cast<uint16_t>(targetPort));
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (client >= 0 &&
                ::connect(server, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
                ends[pairs][0] = client;
                ends[pairs][1] = server;
                ++pairs;
            } else {
                ::close(client);
                ::close(server);
            }
        }
    }
}

// A TCP proxy in a child process from a free port of 127.0.0.1 to 127.0.0.1:targetPort.
// Frozen (SIGSTOP), it keeps every connection open and the kernel still takes the packets
// and answers keepalives, but nothing passes: a network that froze.
class TFreezableProxy {
public:
    explicit TFreezableProxy(int targetPort) {
        int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 64) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::close(listener);
            return;
        }
        port_ = ntohs(address.sin_port);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
            Forward(listener, targetPort);
        }
        ::close(listener);
    }
    ~TFreezableProxy() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    TFreezableProxy(const TFreezableProxy&) = delete;
    TFreezableProxy& operator=(const TFreezableProxy&) = delete;

    bool Running() const { return pid_ > 0; }
    int Port() const { return port_; }
    void Freeze() { ::kill(pid_, SIGSTOP); }

private:
    int pid_ = -1;
    int port_ = 0;
};

// Whether the program has ended, without reaping it (the caller still waits for its code).
bool Ended(const TestSupport::TStartedProgram& program) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(program.pid), &info, WEXITED | WNOHANG | WNOWAIT) ==
               0 &&
           info.si_pid != 0;
}

class SessionNetworkPg : public SessionExportPg {
protected:
    void SetUp() override {
        SessionExportPg::SetUp();
        if (IsSkipped()) return;
        out_ = dir_ + "out.csv";
    }

    // Starts the program with its logon through the proxy's port.
    TestSupport::TStartedProgram StartThrough(const TFreezableProxy& proxy,
                                              std::vector<std::string> args,
                                              TestSupport::TRunOptions options) {
        std::vector<std::string> all = {
            "server=127.0.0.1", "port=" + std::to_string(proxy.Port()), "database=" + database_,
            "username=" + Env("PGUSER", "postgres"), "password=" + Env("PGPASSWORD")};
        all.insert(all.end(), args.begin(), args.end());
        all.push_back("logfile=" + dir_ + "run.log");
        options.env.push_back("VELLMAR_HOME=" + home_);
        return TestSupport::StartVellmar(all, options);
    }

    // A query into out.csv whose 3000th row waits for the test's gate; the count the reader
    // takes beside it never reaches the gate, and the comment marks the statement.
    std::string GatedSession() {
        std::string sql =
            "select g, repeat('x', 100) as pad, case when g = 3000 and "
            "current_query() not like 'select count(1)%' then "
            "length(pg_advisory_lock_shared(" +
            std::to_string(GateLock()) +
            ")::text) end as gate from generate_series(1, 5000) g /* " + schema_ + " */";
        std::vector<std::string> keys = {"ConvertType=QueryToSelectFile", "SourceType=Query",
                                         "DestType=Csv", "Sql=" + sql, "DataFile=" + out_};
        for (const std::string& key : CsvKeys()) keys.push_back(key);
        WriteSession(dir_ + "q.ulq", keys);
        return dir_ + "q.ulq";
    }

    // True once the export has begun its new output and waits at the gate; false when the
    // program ended first.
    bool WaitAtGate(TUniConnection& connection, const TestSupport::TStartedProgram& program) {
        TUniQuery query(connection);
        query.SQL =
            "select count(*) from pg_stat_activity where wait_event_type = 'Lock' and "
            "query like '%/* " +
            schema_ + " */%'";
        const std::string temporary = "." + fs::path(out_).filename().string() + ".";
        for (;;) {
            bool begun = false;
            for (const auto& entry : fs::directory_iterator(dir_))
                begun = begun || entry.path().filename().string().rfind(temporary, 0) == 0;
            if (begun) {
                query.Open();
                bool waiting = query.Fields(0).AsString() != "0";
                query.Close();
                if (waiting) return true;
            }
            if (Ended(program)) return false;
            usleep(20 * 1000);
        }
    }

    std::string out_;
};

}  // namespace

// A network that freezes while a statement streams ends the run with the read time-out, and
// without one a termination signal still ends it at once: no wait for the server outlasts
// it. Either way the item fails and the previous output stays.
TEST_F(SessionNetworkPg, AFrozenNetworkEndsTheRunByTheReadTimeOutOrASignal) {
    struct TCase {
        const char* name;
        std::vector<std::string> params;
        bool signal;
        std::string logged;
    };
    const std::vector<TCase> cases = {
        {"read time-out", {"read_timeout=5"}, false, "within 5 seconds (read time-out)."},
        {"SIGTERM", {}, true, "The run was interrupted by SIGTERM."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(out_, "previous\r\n");
        WriteFile(out_ + ".bak", "older\r\n");
        fs::remove(dir_ + "run.log");
        TFreezableProxy proxy(std::stoi(Env("PGPORT")));
        ASSERT_TRUE(proxy.Running());
        std::vector<std::string> args = {"session=" + GatedSession()};
        args.insert(args.end(), c.params.begin(), c.params.end());
        TestSupport::TRunOptions options;
        options.timeoutSeconds = 120;
        auto gate = HoldGate();
        auto program = StartThrough(proxy, args, options);
        ASSERT_TRUE(WaitAtGate(*gate, program))
            << TestSupport::WaitProgram(program).err << ReadFile(dir_ + "run.log");
        proxy.Freeze();
        gate.reset();  // the rest of the rows leave the server but never arrive
        if (c.signal) {
            ::kill(program.pid, SIGTERM);
            // Nothing but the signal can end the run: no read time-out, and the frozen
            // proxy's kernel answers the keepalives.
            bool ended = false;
            for (int tries = 0; tries < 1500 && !ended; ++tries) {
                ended = Ended(program);
                if (!ended) usleep(20 * 1000);
            }
            EXPECT_TRUE(ended) << "the run did not end within 30 s of SIGTERM";
        }
        auto result = TestSupport::WaitProgram(program);
        std::string log = ReadFile(dir_ + "run.log");
        EXPECT_NE(result.exitCode, 0) << result.err << log;
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        if (!c.signal) {
            EXPECT_NE(log.find("No answer from the server 127.0.0.1:" +
                               std::to_string(proxy.Port()) + " within 5 seconds"),
                      std::string::npos)
                << log;
        }
        EXPECT_EQ(ReadFile(out_), "previous\r\n");
        EXPECT_EQ(ReadFile(out_ + ".bak"), "older\r\n");
    }
}

// The server's idle_in_transaction_session_timeout never ends the run's transactions: with
// one connection while the run waits for its output (a FIFO no one reads yet), and with
// four while the main connection holds the snapshot for the others. Every file is written
// and the run succeeds.
class SessionIdleTimeoutPg : public SessionExportPg {
protected:
    void SetUp() override {
        SessionExportPg::SetUp();
        if (IsSkipped()) return;
        // A database of the test's own, so the setting reaches no other test.
        database_ = "idle_" + std::to_string(getpid());
        Psql("create database " + database_);
        PsqlOn(
            "create schema s;"
            "create table s.a as select g from generate_series(1, 3) g;"
            "create table s.b as select g, 'b' || g as t from generate_series(1, 5) g;"
            "create table s.c as select g from generate_series(1, 7) g;"
            "create view s.slow as select g, length(pg_sleep(2)::text) as w "
            "  from generate_series(1, 2) g;");
        Psql("alter database " + database_ + " set idle_in_transaction_session_timeout = '1s'");
    }
    void TearDown() override {
        if (database_ != Env("PGDATABASE", "postgres"))
            Psql("drop database if exists " + database_ + " with (force)");
        SessionExportPg::TearDown();
    }
    void PsqlOn(const std::string& sql) {
        auto result = TestSupport::RunProgram(
            "/usr/bin/psql", {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", database_, "-c", sql});
        ASSERT_EQ(result.exitCode, 0) << result.err;
    }
    std::vector<std::string> Tables(const std::string& items) {
        std::vector<std::string> keys = {"ConvertType=TableSetToSelectFileSet",
                                         "SourceType=TableSet",
                                         "DestType=CsvSet",
                                         "SourceSchema=s",
                                         "SelectedItems=" + items,
                                         "DataFolder=" + dir_ + "out",
                                         "FileExt=csv"};
        for (const std::string& key : CsvKeys()) keys.push_back(key);
        return keys;
    }
    std::string Records(const std::string& file) {
        return TestSupport::RunPython(kCsvRecords, {dir_ + "out/" + file});
    }

    // Waits until a backend of the run has been idle in its transaction for three times the
    // server's limit (by the server's clock), or until the run's backends are gone.
    void AwaitIdleBeyondTheLimit() {
        auto connection = TestConnection();
        TUniQuery query(*connection);
        query.SQL =
            "select count(*) filter (where state = 'idle in transaction' and "
            "clock_timestamp() - state_change > interval '3 seconds'), count(*) "
            "from pg_stat_activity where datname = current_database() and "
            "application_name = 'Vellmar' and pid <> pg_backend_pid()";
        bool seen = false;
        for (int tries = 0; tries < 3000; ++tries) {
            query.Open();
            bool idleLong = query.Fields(0).AsString() != "0";
            bool any = query.Fields(1).AsString() != "0";
            query.Close();
            if (idleLong || (seen && !any)) return;
            seen = seen || any;
            usleep(20 * 1000);
        }
        ADD_FAILURE() << "the run's backends were never idle in their transaction";
    }
};

TEST_F(SessionIdleTimeoutPg, TheRunsTransactionsOutlastTheServersIdleTimeOut) {
    // One connection: the run waits to open b.csv, a FIFO, while its transaction is idle.
    fs::create_directories(dir_ + "out");
    ASSERT_EQ(::mkfifo((dir_ + "out/b.csv").c_str(), 0600), 0);
    WriteSession(dir_ + "serial.ula", Tables("a,b,c"));
    TestSupport::TRunOptions options;
    options.timeoutSeconds = 120;
    options.env.push_back("VELLMAR_HOME=" + home_);
    std::vector<std::string> args = Logon();
    args.push_back("session=" + dir_ + "serial.ula");
    args.push_back("logfile=" + dir_ + "run.log");
    auto program = TestSupport::StartVellmar(args, options);
    AwaitIdleBeyondTheLimit();
    std::ifstream fifo(dir_ + "out/b.csv", std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(fifo)), std::istreambuf_iterator<char>());
    auto serial = TestSupport::WaitProgram(program);
    EXPECT_EQ(serial.exitCode, 0) << serial.err << ReadFile(dir_ + "run.log");
    EXPECT_EQ(b,
              "\"g\",\"t\"\r\n\"1\",\"b1\"\r\n\"2\",\"b2\"\r\n\"3\",\"b3\"\r\n\"4\",\"b4\"\r\n"
              "\"5\",\"b5\"\r\n");
    EXPECT_EQ(Records("a.csv"), "g\n1\n2\n3\n");
    EXPECT_EQ(Records("c.csv"), "g\n1\n2\n3\n4\n5\n6\n7\n");

    // Four connections: the main one holds the snapshot, idle, while a slow view is read.
    fs::remove_all(dir_ + "out");
    WriteSession(dir_ + "jobs.ula", Tables("a,slow,b,c"));
    fs::remove(dir_ + "run.log");
    auto jobs = Run({"session=" + dir_ + "jobs.ula", "jobs=4"});
    EXPECT_EQ(jobs.exitCode, 0) << jobs.err << ReadFile(dir_ + "run.log");
    EXPECT_EQ(Records("slow.csv"), "g|w\n1|0\n2|0\n");
    EXPECT_EQ(Records("a.csv"), "g\n1\n2\n3\n");
    EXPECT_EQ(Records("b.csv"), "g|t\n1|b1\n2|b2\n3|b3\n4|b4\n5|b5\n");
    EXPECT_EQ(Records("c.csv"), "g\n1\n2\n3\n4\n5\n6\n7\n");
}

// The read time-out takes a whole number of seconds: a bad parameter stops the program before
// the logon, a bad session key stops the session naming its file, and the parameter stands
// instead of the key.
TEST_F(SessionNetworkPg, WrongReadTimeOutsAreRefusedAndTheParameterOverridesTheKey) {
    struct TCase {
        std::string sessionKey;
        std::string param;
        int exitCode;
        std::string message;
    };
    const std::string rule = "it must be a whole number of seconds from 0 (none) to 86400.";
    const std::vector<TCase> cases = {
        {"", "read_timeout=-1", 2, "Parameter \"read_timeout\" is \"-1\"; " + rule},
        {"", "read_timeout=86401", 2, "Parameter \"read_timeout\" is \"86401\"; " + rule},
        {"", "read_timeout=5s", 2, "Parameter \"read_timeout\" is \"5s\"; " + rule},
        {"ReadTimeout=soon", "", 4, "the key ReadTimeout is \"soon\"; " + rule},
        {"ReadTimeout=soon", "read_timeout=30", 0, ""},
        {"ReadTimeout=0", "", 0, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.sessionKey + " " + c.param);
        fs::remove(out_);
        std::vector<std::string> keys = {"ConvertType=QueryToSelectFile", "SourceType=Query",
                                         "DestType=Csv", "Sql=select 1 as one", "DataFile=" + out_};
        for (const std::string& key : CsvKeys()) keys.push_back(key);
        if (!c.sessionKey.empty()) keys.push_back(c.sessionKey);
        WriteSession(dir_ + "one.ulq", keys);
        std::vector<std::string> args = {"session=" + dir_ + "one.ulq"};
        if (!c.param.empty()) args.push_back(c.param);
        auto result = Run(args);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(fs::exists(out_), c.exitCode == 0);
    }
}

// Outputs in a folder every user may write (sticky, as /tmp), through the real program run as
// root: what a second, unprivileged user put at the output's name or at the names of the
// files made beside it (temporary, lock, backup, log) never makes the run write anywhere
// else, and the run says why it refused. Outputs are never more readable than the user made
// them, nor the file being written.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "e2e/USessionExportFixture.h"
#include "support/UTestSupport.h"

namespace fs = std::filesystem;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

namespace {

unsigned ModeOf(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

unsigned CurrentUmask() {
    mode_t previous = ::umask(022);
    ::umask(previous);
    return previous;
}

}  // namespace

class OutputFolderSafetyPg : public SessionExportPg {
protected:
    void SetUp() override {
        SessionExportPg::SetUp();
        if (IsSkipped()) return;
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root: the test makes a second, unprivileged user";
        user_ = "vlmo" + std::to_string(getpid());
        auto added = TestSupport::RunProgram(
            "/usr/sbin/useradd", {"--no-create-home", "--shell", "/usr/sbin/nologin", user_});
        ASSERT_EQ(added.exitCode, 0) << added.err;
        struct passwd* entry = ::getpwnam(user_.c_str());
        ASSERT_NE(entry, nullptr);
        uid_ = entry->pw_uid;
        shared_ = dir_ + "shared/";
        fs::create_directories(shared_);
        ASSERT_EQ(::chmod(shared_.c_str(), 01777), 0);
        // Root's own file outside the shared folder: what a planted link points to.
        victim_ = dir_ + "root-only.conf";
        WriteFile(victim_, "root's own\n");
        ASSERT_EQ(::chmod(victim_.c_str(), 0600), 0);
    }
    void TearDown() override {
        if (!user_.empty()) TestSupport::RunProgram("/usr/sbin/userdel", {user_});
        SessionExportPg::TearDown();
    }

    // What the second user plants: a link to root's file, or a file of its own.
    void PlantLink(const std::string& name) {
        fs::create_symlink(victim_, shared_ + name);
        ASSERT_EQ(::lchown((shared_ + name).c_str(), uid_, uid_), 0);
    }
    void PlantFile(const std::string& name) {
        WriteFile(shared_ + name, "");
        ASSERT_EQ(::chown((shared_ + name).c_str(), uid_, uid_), 0);
    }
    void ExpectVictimUntouched() {
        EXPECT_EQ(ReadFile(victim_), "root's own\n");
        EXPECT_EQ(ModeOf(victim_), 0600u);
    }

    std::string Session(const std::string& sql, const std::string& out,
                        const std::string& type = "Csv") {
        std::vector<std::string> keys = {"ConvertType=QueryToSelectFile", "SourceType=Query",
                                         "DestType=" + type, "Sql=" + sql, "DataFile=" + out};
        std::vector<std::string> csv = CsvKeys();
        keys.insert(keys.end(), csv.begin(), csv.end());
        keys.push_back("SheetName=Data");
        std::string session = dir_ + "q.ulq";
        WriteSession(session, keys);
        return session;
    }
    std::string Log() const {
        return fs::exists(dir_ + "run.log") ? ReadFile(dir_ + "run.log") : std::string();
    }

    std::string user_, shared_, victim_;
    uid_t uid_ = 0;
};

// Each planted name makes the run refuse its output, with a message saying why, and leaves
// root's file and everything outside the shared folder as they were.
TEST_F(OutputFolderSafetyPg, PlantedLinksAndSquattedNamesAreRefused) {
    struct TCase {
        const char* output;
        const char* type;
        bool previousOutput;
        const char* planted;
        bool link;
        const char* says;
    } cases[] = {
        {"report.csv", "Csv", false, "report.csv", true, "is a link of another user"},
        {"report.csv", "Csv", false, ".report.csv.lock", true, "is another user's file or a link"},
        {"report.csv", "Csv", false, ".report.csv.lock", false, "is another user's file or a link"},
        {"report.csv", "Csv", true, ".report.csv.bak.tmp", true, "is there already"},
        {"report.xlsx", "Excel", false, "report.xlsx.tmp~", true, "is there already"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.output) + " with " + c.planted);
        fs::remove_all(shared_);
        fs::create_directories(shared_);
        ASSERT_EQ(::chmod(shared_.c_str(), 01777), 0);
        fs::remove(dir_ + "run.log");
        if (c.previousOutput) WriteFile(shared_ + c.output, "previous\r\n");
        if (c.link)
            PlantLink(c.planted);
        else
            PlantFile(c.planted);

        auto result = Run({"session=" + Session("select 1 as a", shared_ + c.output, c.type)});
        EXPECT_NE(result.exitCode, 0) << result.err << Log();
        EXPECT_NE((result.err + result.out + Log()).find(c.says), std::string::npos)
            << result.err << result.out << Log();
        ExpectVictimUntouched();
        if (c.previousOutput) {
            EXPECT_EQ(ReadFile(shared_ + c.output), "previous\r\n");
        }
    }
}

// A link planted at the backup's name is replaced by the backup, never written through; and a
// link at the log file's name is refused like one at an output's.
TEST_F(OutputFolderSafetyPg, BackupReplacesAPlantedLinkAndALogLinkIsRefused) {
    WriteFile(shared_ + "report.csv", "previous\r\n");
    PlantLink("report.csv.bak");
    auto result = Run({"session=" + Session("select 1 as a", shared_ + "report.csv")});
    EXPECT_EQ(result.exitCode, 0) << result.err << Log();
    EXPECT_FALSE(fs::is_symlink(shared_ + "report.csv.bak"));
    EXPECT_EQ(ReadFile(shared_ + "report.csv.bak"), "previous\r\n");
    ExpectVictimUntouched();

    PlantLink("run.log");
    std::vector<std::string> args = Logon();
    args.push_back("session=" + Session("select 1 as a", shared_ + "other.csv"));
    args.push_back("logfile=" + shared_ + "run.log");
    TestSupport::TRunOptions options;
    options.env.push_back("VELLMAR_HOME=" + home_);
    auto logged = TestSupport::WaitProgram(TestSupport::StartVellmar(args, options));
    EXPECT_NE(logged.exitCode, 0) << logged.err;
    EXPECT_NE((logged.err + logged.out).find("is a link of another user"), std::string::npos)
        << logged.err << logged.out;
    ExpectVictimUntouched();
}

// A 0600 output stays 0600 after a new export, and the file being written is 0600 while the
// run waits in the middle of its rows; a new output gets 0666 less the umask.
TEST_F(OutputFolderSafetyPg, ModesAreKeptAndTheFileBeingWrittenIsPrivate) {
    const std::string out = shared_ + "private.csv";
    WriteFile(out, "previous\r\n");
    ASSERT_EQ(::chmod(out.c_str(), 0600), 0);
    const std::string gated =
        "select g, case when g = 500 and current_query() not like 'select count(1)%' then "
        "length(pg_advisory_lock_shared(" +
        std::to_string(GateLock()) + ")::text) end as gate from generate_series(1, 1000) g";
    auto gate = HoldGate();
    auto program = StartRun({"session=" + Session(gated, out)});
    std::string temporary;
    for (int i = 0; i < 3000 && temporary.empty(); ++i) {
        for (const auto& entry : fs::directory_iterator(shared_)) {
            std::string name = entry.path().filename().string();
            if (name.starts_with(".private.csv.") && name.ends_with(".tmp") &&
                name != ".private.csv.bak.tmp")
                temporary = entry.path().string();
        }
        if (temporary.empty()) usleep(20 * 1000);
    }
    ASSERT_FALSE(temporary.empty()) << Log();
    EXPECT_EQ(ModeOf(temporary), 0600u);
    gate.reset();
    auto result = TestSupport::WaitProgram(program);
    ASSERT_EQ(result.exitCode, 0) << result.err << Log();
    EXPECT_EQ(ModeOf(out), 0600u);
    EXPECT_EQ(ModeOf(out + ".bak"), 0600u);
    EXPECT_NE(ReadFile(out).find("\"999\""), std::string::npos);

    const std::string fresh = shared_ + "fresh.csv";
    auto made = Run({"session=" + Session("select 1 as a", fresh)});
    ASSERT_EQ(made.exitCode, 0) << made.err << Log();
    EXPECT_EQ(ModeOf(fresh), 0666u & ~CurrentUmask());
}

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "platform/UExceptions.h"
#include "platform/UOutputFile.h"
#include "support/UTestSupport.h"
#include "support/UWorkbookDump.h"

namespace fs = std::filesystem;

namespace {
std::set<std::string> Names(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
    return names;
}
void Write(TOutputFile& file, const std::string& text) {
    file.Write(text);
}
}  // namespace

TEST(OutputFile, ReplacedOnlyWhenCommittedWithThePreviousOneAsBackup) {
    std::string dir = TestSupport::ScratchDir() + "outputs/";
    fs::create_directories(dir);
    std::string out = dir + "out.csv";
    {
        TOutputFile file;
        file.Open(out);
        Write(file, "first");
        EXPECT_EQ(Names(dir).count("out.csv"), 0u);  // nothing under the name until complete
        file.Commit();
    }
    EXPECT_EQ(TestSupport::ReadFile(out), "first");
    EXPECT_EQ(Names(dir), (std::set<std::string>{"out.csv"}));
    // What killed runs left beside the output goes when the next run takes it over; files
    // that merely look alike stay.
    for (const char* name : {".out.csv.4242.tmp", ".out.csv.bak.tmp", ".out.csv.x1.tmp"})
        TestSupport::WriteFile(dir + name, "left");
    {
        TOutputFile file;
        file.Open(out);
        Write(file, "dropped");
        EXPECT_TRUE(file.Abort());
    }
    EXPECT_EQ(Names(dir), (std::set<std::string>{"out.csv", ".out.csv.x1.tmp"}));
    fs::remove(dir + ".out.csv.x1.tmp");
    {
        TOutputFile file;
        file.Open(out);
        Write(file, "second");
        // Another writer of the same output is refused while this one is open.
        TOutputFile other;
        try {
            other.Open(out);
            ADD_FAILURE() << "opened twice";
        } catch (const EVellmarError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "The output \"" + out + "\" is being written by another run.");
        }
        file.Commit();
    }
    EXPECT_EQ(TestSupport::ReadFile(out), "second");
    EXPECT_EQ(TestSupport::ReadFile(out + ".bak"), "first");
    EXPECT_EQ(Names(dir), (std::set<std::string>{"out.csv", "out.csv.bak"}));

    // Through a link the file it names is replaced; the link stays a link.
    fs::create_symlink(out, dir + "link.csv");
    {
        TOutputFile file;
        file.Open(dir + "link.csv");
        Write(file, "third");
        file.Commit();
    }
    EXPECT_TRUE(fs::is_symlink(dir + "link.csv"));
    EXPECT_EQ(TestSupport::ReadFile(out), "third");
    EXPECT_EQ(TestSupport::ReadFile(out + ".bak"), "second");
    EXPECT_EQ(Names(dir), (std::set<std::string>{"link.csv", "out.csv", "out.csv.bak"}));
}

// A write the file refuses fails with the output's name and leaves nothing that could be
// completed; a check that refuses the replacement (a Stop) keeps the previous output.
// A run of many outputs: what killed runs left beside each output still goes, the outputs
// are locked for other processes while written (and only then), and nothing of the locks
// stays after the run.
TEST(OutputFile, TheOutputsOfARunAreLockedOneByOneAndLeaveNothingBeside) {
    std::string dir = TestSupport::ScratchDir() + "run-outputs/";
    fs::create_directories(dir);
    for (const char* name : {".a.csv.4242.tmp", ".b.csv.bak.tmp", ".b.csv.x1.tmp"})
        TestSupport::WriteFile(dir + name, "left");
    // Whether another process can take the lock of the output named.
    auto lockable = [&](const std::string& output) {
        std::string answer = TestSupport::RunPython(
            "import fcntl, os, sys\n"
            "try:\n"
            "    fd = os.open(sys.argv[1], os.O_RDWR)\n"
            "except FileNotFoundError:\n"
            "    print('free'); sys.exit()\n"
            "try:\n"
            "    fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB); print('free')\n"
            "except BlockingIOError:\n"
            "    print('held')\n",
            {dir + "." + output + ".lock"});
        return answer == "free\n";
    };
    {
        OutputFile::TOutputRun run;
        for (const char* name : {"a.csv", "b.csv", "c.csv"}) {
            SCOPED_TRACE(name);
            TOutputFile file;
            file.Open(dir + name);
            Write(file, name);
            EXPECT_FALSE(lockable(name));
            TOutputFile again;
            EXPECT_THROW(again.Open(dir + name), EVellmarError);
            file.Commit();
        }
        // The run's outputs are free again once written, the last one at the run's end.
        EXPECT_TRUE(lockable("a.csv"));
        EXPECT_TRUE(lockable("b.csv"));
        // Taken again in the run, as by another one.
        TOutputFile file;
        file.Open(dir + "a.csv");
        EXPECT_FALSE(lockable("a.csv"));
        Write(file, "again");
        file.Commit();
    }
    EXPECT_TRUE(lockable("c.csv"));
    EXPECT_EQ(TestSupport::ReadFile(dir + "a.csv"), "again");
    EXPECT_EQ(TestSupport::ReadFile(dir + "c.csv"), "c.csv");
    EXPECT_EQ(Names(dir),
              (std::set<std::string>{"a.csv", "a.csv.bak", "b.csv", "c.csv", ".b.csv.x1.tmp"}));
}

TEST(OutputFile, AFailedWriteOrARefusedReplacementKeepsThePreviousOutput) {
    std::string bytes(1 << 20, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919) >> 3);
    for (TCompressionKind kind : {TCompressionKind::None, TCompressionKind::Gzip}) {
        SCOPED_TRACE(CompressionName(kind));
        TOutputFile file;
        file.Open("/dev/full", {kind, 0});
        // A compressor may keep the bytes until the end of its stream.
        try {
            file.Write(bytes);
        } catch (const EOutputError& e) {
            EXPECT_EQ(e.ErrorCode(), ENOSPC);
        }
        try {
            file.Commit();
            ADD_FAILURE() << "completed";
        } catch (const EOutputError& e) {
            EXPECT_EQ(e.Path(), "/dev/full");
        }
        EXPECT_FALSE(file.IsOpen());
    }

    std::string dir = TestSupport::ScratchDir() + "refused/";
    fs::create_directories(dir);
    TestSupport::WriteFile(dir + "out.csv", "previous");
    TestSupport::WriteFile(dir + "out.csv.bak", "older");
    TOutputFile file;
    file.Open(dir + "out.csv");
    Write(file, "new");
    EXPECT_EQ(TestSupport::MessageOf([&] {
                  file.Commit([] { throw EVellmarError("The run was stopped."); });
              }),
              "The run was stopped.");
    EXPECT_EQ(TestSupport::ReadFile(dir + "out.csv"), "previous");
    EXPECT_EQ(TestSupport::ReadFile(dir + "out.csv.bak"), "older");
    EXPECT_EQ(Names(dir), (std::set<std::string>{"out.csv", "out.csv.bak"}));
}

// Links are judged one by one under the kernel's rule: in a sticky world-writable folder only
// a link of the running user (or the folder's owner) is followed, also when another link
// leads there; a refused output leaves nothing behind and writes nothing through the link.
TEST(OutputFile, LinksOfOtherUsersInAStickySharedFolderAreNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to own a link as another user";
    std::string dir = TestSupport::ScratchDir();
    std::string shared = dir + "shared/";
    fs::create_directories(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(::chown(shared.c_str(), 65534, 65534), 0);  // not root's: its owner's links are trusted
    std::string target = dir + "target.csv";
    TestSupport::WriteFile(target, "kept");

    fs::create_symlink(target, shared + "planted.csv");
    ASSERT_EQ(::lchown((shared + "planted.csv").c_str(), 1234, 1234), 0);
    fs::create_symlink(shared + "planted.csv", dir + "own.csv");  // root's, outside
    fs::create_symlink(target, shared + "mine.csv");              // root's, inside
    for (const char* name : {"planted.csv", "../own.csv"}) {
        SCOPED_TRACE(name);
        TOutputFile file;
        try {
            file.Open(shared + name);
            ADD_FAILURE() << "followed";
        } catch (const EVellmarError& e) {
            EXPECT_NE(std::string(e.what()).find("is a link of another user"), std::string::npos)
                << e.what();
        }
    }
    EXPECT_EQ(TestSupport::ReadFile(target), "kept");
    EXPECT_EQ(Names(shared), (std::set<std::string>{"mine.csv", "planted.csv"}));

    TOutputFile file;
    file.Open(shared + "mine.csv");
    Write(file, "new");
    file.Commit();
    EXPECT_EQ(TestSupport::ReadFile(target), "new");
}

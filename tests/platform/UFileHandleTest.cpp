/*
 * Checks writing, closing and error reporting on scratch files and on the Linux device /dev/full,
 * where every write fails with ENOSPC. WriteAll has two forms: one returns the errno and reports
 * the count written, the other throws EInOutError with the name it was given.
 */
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/UExceptions.h"
#include "platform/UFileHandle.h"
#include "support/UTestSupport.h"

TEST(FileHandle, WritesEverythingOrTellsTheErrorAndHowFarItGot) {
    std::string path = TestSupport::ScratchDir() + "handle.txt";
    std::string bytes(3 * 1024 * 1024, 'x');  // more than one write may take
    {
        TFileHandle file(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
        file.WriteAll(bytes, path);
        file.Close(path);
        EXPECT_FALSE(file.IsOpen());
        file.Close(path);  // closing again does nothing
    }
    EXPECT_EQ(TestSupport::ReadFile(path), bytes);

    TFileHandle full("/dev/full", O_WRONLY | O_CLOEXEC);
    // 99 is more than the three bytes offered, so the 0 expected below shows that the failing call
    // set the count itself.
    size_t written = 99;
    EXPECT_EQ(full.WriteAll("abc", written), ENOSPC);
    EXPECT_EQ(written, 0u);
    try {
        // The second argument serves the message only: the handle is on /dev/full, yet the error
        // must quote report.csv.
        full.WriteAll("abc", "report.csv");
        ADD_FAILURE();
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode(), ENOSPC);
        EXPECT_NE(std::string(e.what()).find("\"report.csv\""), std::string::npos) << e.what();
    }

    // A handle that was never opened reports EBADF through the return value instead of throwing.
    TFileHandle closed;
    EXPECT_EQ(closed.WriteAll("abc", written), EBADF);
}

TEST(FileHandle, OpenFailuresNameThePathOrTheFileItStandsFor) {
    std::string missing = TestSupport::ScratchDir() + "no/such/folder/x.tmp~";
    // With an empty reported name the error must quote the path that was opened, otherwise the
    // name given in its place.
    for (const std::string& reported : {std::string(), std::string("x.csv")}) {
        try {
            TFileHandle file(missing, O_WRONLY | O_CREAT | O_CLOEXEC, 0644, reported);
            ADD_FAILURE();
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.ErrorCode(), ENOENT);
            std::string named = "\"" + (reported.empty() ? missing : reported) + "\"";
            EXPECT_NE(std::string(e.what()).find(named), std::string::npos) << e.what();
        }
    }
}

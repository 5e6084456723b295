#pragma once
// Exit codes of the program (documented in the README).
enum TExitCode : int {
    kExitSuccess = 0,           // the run did what it was asked
    kExitRunFailed = 1,         // the run failed; the log says why
    kExitStartFailed = 2,       // the program could not start (bad invocation, construction error)
    kExitLogonFailed = 3,       // the logon to the database failed
    kExitSessionFileError = 4,  // a session or workspace file is missing or invalid
    kExitItemFailed = 5,        // an item of a session failed or was converted partly
    kExitScriptFailed = 6,      // the SQL script failed
};

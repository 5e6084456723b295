#pragma once
// The manifest of a command-line run (manifest=FILE): a JSON file written when the run ends,
// naming the program, the times, the database and the snapshot read, and per item its
// source, output, rows, bytes, SHA-256 and status, so whatever consumes the files can check
// them. Written atomically; valid JSON however the items ended.
#include <chrono>
#include <string>
#include <vector>

#include "session/USessionExecutor.h"

class TRunManifest {
public:
    // The run starts now.
    explicit TRunManifest(std::string path);

    void SetDatabase(const std::string& server, const std::string& database);
    // The results of one session of the run.
    void AddSession(const std::string& sessionFile, const std::string& snapshot,
                    const std::vector<TItemResult>& items);
    // Writes the file with the run's exit code; raises EInOutError when it cannot.
    void Write(int exitCode) const;

    // The file's text as Write would write it now.
    std::string Text(int exitCode) const;

private:
    struct TSessionEntry {
        std::string File;
        std::string Snapshot;
        std::vector<TItemResult> Items;
    };

    std::string path_;
    std::chrono::system_clock::time_point started_;
    std::string server_, database_;
    std::vector<TSessionEntry> sessions_;
};

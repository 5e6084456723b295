#pragma once
// The lines one item of a side-by-side run says while it runs (output lines and log lines),
// held until the run writes them in item order. Beyond a few megabytes they go on in a
// temporary file, so an item with many failing rows cannot grow memory without limit.
#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ULog.h"

class THeldLines {
public:
    static constexpr size_t kMemoryLimit = size_t{4} << 20;

    struct TLine {
        TLogger* Logger = nullptr;  // none: an output line
        TLogLevel Level = TLogLevel::Info;
        std::string Text;
    };

    void Add(TLogger* logger, TLogLevel level, const std::string& text);
    // Hands every line to `sink` in the order they came, then holds none.
    void Replay(const std::function<void(const TLine&)>& sink);

private:
    struct TClose {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    void Clear();

    std::vector<TLine> Memory;
    size_t MemoryBytes = 0;
    std::unique_ptr<std::FILE, TClose> Spill;  // the lines after the first kMemoryLimit bytes
    long SpillBytes = 0;                       // the whole lines in it
    size_t LeftOut = 0;                        // lines the temporary file refused
    std::string SpillError;
};

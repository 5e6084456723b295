#pragma once
// A most-recently-used list of texts (file paths) kept under a key of the settings store:
// at most MaxCount entries, the most recent first, an entry added again moves to the top.
#include <string>
#include <vector>

class TRecentList {
public:
    static constexpr size_t kDefaultMaxCount = 10;

    explicit TRecentList(size_t maxCount = kDefaultMaxCount) : maxCount_(maxCount) {}

    // The settings-store key of the list ("Software\Korvanta\Vellmar\TableSessions").
    void SetKey(const std::string& key) { key_ = key; }
    const std::string& Key() const { return key_; }

    // Puts the entry at the top, removing an equal one further down.
    void Add(const std::string& item);
    // The entries, most recent first; empty without a key.
    std::vector<std::string> Items() const;

private:
    std::string key_;
    size_t maxCount_;
};

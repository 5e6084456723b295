#pragma once
// What the column-map page asks about date columns: the format of a column guessed from
// sample rows, and the list of formats to choose from. The base matcher matches nothing.
#include <functional>
#include <string>
#include <vector>

#include "engine/UDateFormatParser.h"

class TDateFormatMatcher {
public:
    virtual ~TDateFormatMatcher() = default;

    virtual TDateFormatParser* GetParser() { return nullptr; }
    virtual std::string DetectColumn(int /*index*/, const TSampleRows& /*rows*/) {
        return std::string();
    }
    virtual bool IsEnabled() { return false; }
    virtual bool AcceptsColumn(const std::string& /*name*/) { return false; }

    // The column's format, or the empty text when this matcher does not match it.
    std::string MatchColumn(const std::string& name, int index, const TSampleRows& rows);
    // The parser's format list; empty without a parser.
    std::vector<std::string> GetFormatList();
};

// The matcher of file exports: asks the date-format parser of the destination table structure.
class TFileDateFormatMatcher : public TDateFormatMatcher {
public:
    // Gives the structure's current parser; the structure replaces it when its kind changes.
    using TParserSource = std::function<TDateFormatParser*()>;
    explicit TFileDateFormatMatcher(TParserSource parserSource)
        : parserSource_(std::move(parserSource)) {}

    TDateFormatParser* GetParser() override { return parserSource_ ? parserSource_() : nullptr; }
    // The spelled format of the column; empty when nothing, a serial number or "yyyymm" is
    // detected.
    std::string DetectColumn(int index, const TSampleRows& rows) override;
    bool IsEnabled() override { return true; }
    bool AcceptsColumn(const std::string& /*name*/) override { return true; }

private:
    TParserSource parserSource_;
};

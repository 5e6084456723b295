#pragma once
// What the column-map page asks about date columns: the list of formats the user may choose
// from. The base matcher offers none.
#include <functional>
#include <string>
#include <vector>

#include "engine/UDateFormatParser.h"

class TDateFormatMatcher {
public:
    virtual ~TDateFormatMatcher() = default;

    virtual TDateFormatParser* GetParser() { return nullptr; }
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

private:
    TParserSource parserSource_;
};

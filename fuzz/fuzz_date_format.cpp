// The date-format detector and each kind's FormatValue and ParseDate. The first byte picks
// the kind, the second a format: a spelling of the kind, a catalogue format or "Detect Per
// Record"; from 0xF0 on the format is fuzzed too, as the text before the first line break.
// The rest is the value.
#include <array>
#include <memory>

#include "UFuzzSupport.h"
#include "engine/UDateFormatDetector.h"
#include "engine/UDateFormatParser.h"

using namespace FuzzSupport;

namespace {

const std::array<const char*, 9> kKinds = {"",       "Postgres", "MsSql",  "Mysql", "Oracle",
                                           "Sqlite", "DBF",      "Access", "DB2"};

// One parser per kind, kept across runs for speed; each run starts with ResetCaches.
TDateFormatParser& ParserOf(size_t kind) {
    static std::array<std::unique_ptr<TDateFormatParser>, kKinds.size()> parsers;
    if (!parsers[kind]) {
        RegisterDateFormatParsers();
        parsers[kind] = CreateDateFormatParser(kKinds[kind]);
    }
    return *parsers[kind];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t kind = data[0] % kKinds.size();
    TDateFormatParser& parser = ParserOf(kind);
    parser.ResetCaches();
    std::string_view rest = AsText(data + 2, size - 2);
    std::string format;
    if (data[1] < 0xF0) {
        static std::array<std::vector<std::string>, kKinds.size()> choices;
        if (choices[kind].empty()) choices[kind] = FuzzSupport::DateFormatChoices(parser);
        format = choices[kind][data[1] % choices[kind].size()];
    } else {
        size_t lineEnd = rest.find('\n');
        format = std::string(rest.substr(0, lineEnd));
        rest = lineEnd == std::string_view::npos ? std::string_view() : rest.substr(lineEnd + 1);
    }
    std::string value(rest);

    RefusedCleanly([&] { TDateFormatDetector().Detect(value); });
    RefusedCleanly([&] { parser.DetectFormat(value); });
    RefusedCleanly([&] { parser.DetectDBFormat(value); });
    RefusedCleanly([&] { parser.DetectSampleFormat({{value, format}, {format}}, 1); });
    RefusedCleanly([&] { parser.FormatValue(value, format); });
    RefusedCleanly([&] {
        std::string catalogueFormat = parser.FormatOfSpelling(format);
        parser.ParseDate(value, catalogueFormat.empty() ? format : catalogueFormat);
    });
    RefusedCleanly([&] {
        parser.ToDBFormat(format);
        parser.ResolveIsoFormat(format);
        for (TFieldType type : {TFieldType::DateTime, TFieldType::TimeStamp,
                                TFieldType::TimeStampOffset, TFieldType::Date, TFieldType::Time})
            parser.ToFunctionFormat(format, type);
        parser.IsNativeFormat(format);
    });
    return 0;
}

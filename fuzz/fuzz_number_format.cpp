// The number parser: every text is classified and written in every format for both targets;
// the first byte picks the regional decimal separator.
#include "UFuzzSupport.h"
#include "engine/UNumberFormatParser.h"

using namespace FuzzSupport;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const char* const kSeparators[] = {".", ",", "", "\xC2\xB7"};
    TNumberFormatParser parser;
    parser.LocaleDecimalSeparator = kSeparators[data[0] % 4];
    std::string text(AsText(data + 1, size - 1));
    TNumberFormat detected = TNumberFormat::nfUndefined;
    RefusedCleanly([&] { detected = parser.DetectFormat(text); });
    for (TNumberFormat format :
         {detected, TNumberFormat::nfUndefined, TNumberFormat::nfNethedland,
          TNumberFormat::nfBoolean, TNumberFormat::nfHex, TNumberFormat::nfDollar,
          TNumberFormat::nfNumberInt, TNumberFormat::nfNumberLong, TNumberFormat::nfNormal}) {
        for (const char* target : {TNumberFormatParser::kRegionalTarget, "TXT"})
            RefusedCleanly([&] { parser.FormatNumber(text, format, target); });
        NumberFormatName(format);
    }
    return 0;
}

#pragma once
// Classifies number texts (decimal comma, boolean words, hexadecimal, dollar amounts,
// NumberInt(...)/NumberLong(...) wrappers, plain) and writes them in plain or regional form.
#include <string>

enum class TNumberFormat {
    nfUndefined,
    nfNethedland,
    nfBoolean,
    nfHex,
    nfDollar,
    nfNumberInt,
    nfNumberLong,
    nfNormal
};

// "nfNethedland", "nfHex", ...: the names the debug log shows.
std::string NumberFormatName(TNumberFormat format);

class TNumberFormatParser {
public:
    // The target that asks for the regional form; every other target gets the plain form.
    static constexpr const char* kRegionalTarget = "DB";

    // Takes the regional decimal separator in force.
    TNumberFormatParser();

    std::string LocaleDecimalSeparator;

    TNumberFormat DetectFormat(const std::string& text) const;
    // Raises EConvertError for a hexadecimal text beyond 64 bits or with other characters.
    std::string FormatNumber(const std::string& text, TNumberFormat format,
                             const std::string& target) const;
};

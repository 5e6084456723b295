// The password masking of logged statements as a property: the fuzzer's bytes pick a secret
// and a statement that sets a password to it, in any form of string constant the server
// reads (or inside a connection string in one), with noise, letter case and comments around.
// The masked text never holds the secret and reads the same whatever the secret was.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "UFuzzSupport.h"
#include "db/UUniConnection.h"

using namespace FuzzSupport;

namespace {

class TBytes {
public:
    TBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Next() { return pos_ < size_ ? data_[pos_++] : 0; }
    size_t Pick(size_t count) { return Next() % count; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Choices that depend on each character of the secret come from here, so both renderings
// of a statement read the same structure bytes.
class TRandom {
public:
    explicit TRandom(uint32_t seed) : state_(seed * 2654435761u + 1) {}
    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    size_t Pick(size_t count) { return Next() % count; }

private:
    uint32_t state_;
};

enum class TForm { Plain, Escaped, Dollar, Unicode, kCount };
enum class TStatement { Role, Mapping, ConnInfo, Uri, kCount };
// The statement as it is, in the body of a DO block, or run by EXECUTE in one.
enum class TWrap { None, Body, Execute, kCount };

struct TPlan {
    TStatement statement = TStatement::Role;
    TForm form = TForm::Plain;
    std::vector<std::string> keywords;  // the statement's words before the constant, as cased
    std::vector<std::string> gaps;      // what stands between the words
    std::string before, after;          // noise statements around
    bool quotedValue = false;           // a connection-string value in quotes
    std::string tag = "$$";             // for dollar quoting
    char unicodeEscape = '\\';
    bool lowerPrefix = false;  // e'' and u&'' in place of E'' and U&''
    std::string valueGap;      // around a connection parameter's '='
    uint32_t seed = 0;
    TWrap wrap = TWrap::None;
    std::string bodyTag = "$do$";
};

const char* const kGaps[] = {" ", "  ", "\n", "\t", " /* c */ ", " -- c\n", "\r\n ", "/**/"};
const char* const kNoise[] = {
    "",          "SELECT 1;\n", "select 'x', \"password\" from t;\n", "-- password\n",
    "/* 'x' */", "BEGIN; "};

std::string Cased(TBytes& bytes, const std::string& word) {
    std::string result = word;
    uint8_t bits = bytes.Next();
    for (size_t i = 0; i < result.size(); ++i)
        if (bits & (1u << (i % 8)))
            result[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(result[i])));
    return result;
}

std::string Hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// The text as a constant of the plan's form; a quoted form may be cut into parts that
// continue one another across a line break.
std::string Constant(const TPlan& plan, const std::string& text, TRandom& random) {
    if (plan.form == TForm::Dollar) return plan.tag + text + plan.tag;
    std::string prefix = plan.form == TForm::Escaped   ? (plan.lowerPrefix ? "e" : "E")
                         : plan.form == TForm::Unicode ? (plan.lowerPrefix ? "u&" : "U&")
                                                       : "";
    std::string body;
    for (char c : text) {
        if (random.Pick(8) == 0) body += "'\n'";
        auto code = static_cast<unsigned char>(c);
        switch (plan.form) {
            case TForm::Plain:
                body += c == '\'' ? std::string("''") : std::string(1, c);
                break;
            case TForm::Escaped:
                switch (random.Pick(6)) {
                    case 0:
                        body += "\\x" + Hex(code, 2);
                        break;
                    case 1: {
                        char octal[8];
                        std::snprintf(octal, sizeof octal, "\\%03o", code);
                        body += octal;
                        break;
                    }
                    case 2:
                        body += "\\u" + Hex(code, 4);
                        break;
                    case 3:
                        body += "\\U" + Hex(code, 8);
                        break;
                    default:
                        if (c == '\'')
                            body += random.Pick(2) ? "''" : "\\'";
                        else if (c == '\\')
                            body += "\\\\";
                        else if (std::string_view("\"$ gGhHqQzZ").find(c) != std::string::npos)
                            body += std::string("\\") + c;  // an unknown escape stands for itself
                        else
                            body += c;
                }
                break;
            default:
                if (random.Pick(3) == 0)
                    body += std::string(1, plan.unicodeEscape) +
                            (random.Pick(2) ? Hex(code, 4) : "+" + Hex(code, 6));
                else if (c == '\'')
                    body += "''";
                else if (c == plan.unicodeEscape)
                    body += std::string(2, c);
                else
                    body += c;
        }
    }
    std::string constant = prefix + "'" + body + "'";
    if (plan.form == TForm::Unicode && plan.unicodeEscape != '\\')
        constant += std::string(" UESCAPE '") + plan.unicodeEscape + "'";
    return constant;
}

bool NeedsQuotes(const std::string& secret) {
    return secret.find_first_of(" \t'\\") != std::string::npos;
}

std::string ConnInfoValue(const TPlan& plan, const std::string& secret) {
    if (!plan.quotedValue) return secret;
    std::string value = "'";
    for (char c : secret) {
        if (c == '\'' || c == '\\') value += '\\';
        value += c;
    }
    return value + "'";
}

std::string UriSecret(const std::string& secret, TRandom& random) {
    std::string encoded;
    for (char c : secret) {
        auto code = static_cast<unsigned char>(c);
        if (std::isalnum(code) && random.Pick(4) != 0)
            encoded += c;
        else
            encoded += "%" + Hex(code, 2);
    }
    return encoded;
}

// The value the constant holds: the secret, or a connection string with it.
std::string ConstantValue(const TPlan& plan, const std::string& secret, TRandom& random) {
    switch (plan.statement) {
        case TStatement::ConnInfo:
            return "host=h password" + plan.valueGap + "=" + plan.valueGap +
                   ConnInfoValue(plan, secret) + " dbname=d";
        case TStatement::Uri:
            return "postgresql://u:" + UriSecret(secret, random) + "@h:5432/d";
        default:
            return secret;
    }
}

// The statement alone, before it is wrapped.
std::string RenderStatement(const TPlan& plan, const std::string& secret) {
    TRandom random(plan.seed);
    std::string text;
    for (size_t i = 0; i < plan.keywords.size(); ++i) text += plan.keywords[i] + plan.gaps[i];
    text += Constant(plan, ConstantValue(plan, secret, random), random);
    if (plan.statement != TStatement::Role) text += ")";
    return text;
}

std::string Render(const TPlan& plan, const std::string& secret) {
    std::string statement = RenderStatement(plan, secret);
    if (plan.wrap == TWrap::Execute) {
        std::string quoted = "EXECUTE '";
        for (char c : statement) quoted += c == '\'' ? std::string("''") : std::string(1, c);
        statement = quoted + "'";
    }
    if (plan.wrap != TWrap::None)
        statement = "DO " + plan.bodyTag + "BEGIN " + statement + "; END" + plan.bodyTag;
    return plan.before + statement + ";" + plan.after;
}

TPlan MakePlan(TBytes& bytes, const std::string& secret) {
    TPlan plan;
    plan.statement = static_cast<TStatement>(bytes.Pick(static_cast<size_t>(TStatement::kCount)));
    plan.form = static_cast<TForm>(bytes.Pick(static_cast<size_t>(TForm::kCount)));
    plan.before = kNoise[bytes.Pick(std::size(kNoise))];
    plan.after = kNoise[bytes.Pick(std::size(kNoise))];
    std::vector<std::string> words;
    switch (plan.statement) {
        case TStatement::Role:
            words = {bytes.Pick(2) ? "create" : "alter", bytes.Pick(2) ? "role" : "user", "r"};
            if (bytes.Pick(2)) words.push_back("with");
            if (bytes.Pick(2)) words.push_back(bytes.Pick(2) ? "login" : "encrypted");
            words.push_back("password");
            break;
        case TStatement::Mapping:
            words = {"create", "user",    "mapping", "for",  "u",    "server",
                     "s",      "options", "(",       "user", "'u',", "password"};
            break;
        case TStatement::ConnInfo:
            words = {"select", bytes.Pick(2) ? "dblink_connect(" : "dblink_connect('c',"};
            break;
        default:
            words = {"select", "dblink(", "'select 1',"};
            break;
    }
    for (const std::string& word : words) {
        plan.keywords.push_back(Cased(bytes, word));
        std::string gap = kGaps[bytes.Pick(std::size(kGaps))];
        // A plain quote after the last word needs no gap; other words, a prefix letter and
        // a dollar quote (which would read as part of the name) do.
        bool touching = &word == &words.back() && plan.form == TForm::Plain;
        plan.gaps.push_back(touching && bytes.Pick(4) == 0 ? "" : gap);
    }
    plan.quotedValue = bytes.Pick(2) || NeedsQuotes(secret);
    static const char kEscapes[] = "\\!#;";  // not *, which the mask doubles
    plan.unicodeEscape = kEscapes[bytes.Pick(sizeof kEscapes - 1)];
    plan.lowerPrefix = bytes.Pick(2);
    plan.valueGap = bytes.Pick(3) == 0 ? " " : "";
    plan.seed = bytes.Next() | (static_cast<uint32_t>(bytes.Next()) << 8);
    // The tag must close exactly after the value, or the server would read a shorter one.
    plan.tag = bytes.Pick(2) ? "$$" : "$pw$";
    TRandom random(plan.seed);
    std::string value = ConstantValue(plan, secret, random);
    while ((value + plan.tag).find(plan.tag) != value.size()) plan.tag.insert(1, "q");
    plan.wrap = static_cast<TWrap>(bytes.Pick(static_cast<size_t>(TWrap::kCount)));
    // The body's tag occurs in neither rendering of the statement.
    while (RenderStatement(plan, secret).find(plan.bodyTag) != std::string::npos ||
           RenderStatement(plan, "x").find(plan.bodyTag) != std::string::npos)
        plan.bodyTag.insert(1, "q");
    return plan;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TBytes bytes(data, size);
    // A printable secret of 1 to 24 characters; the '~' in it occurs in no other part of a
    // statement, so finding the secret in the masked text can only mean it leaked.
    std::string secret;
    size_t length = 1 + bytes.Pick(24);
    for (size_t i = 0; i < length; ++i) secret += static_cast<char>(0x20 + bytes.Pick(0x5F));
    secret.insert(bytes.Pick(secret.size() + 1), 1, '~');
    TPlan plan = MakePlan(bytes, secret);
    std::string statement = Render(plan, secret);
    std::string masked = MaskSqlPasswords(statement);
    if (masked.find(secret) != std::string::npos) {
        std::fprintf(stderr, "statement: %s\nmasked: %s\n", statement.c_str(), masked.c_str());
        Require(false, "the masked text holds no secret");
    }
    if (masked != MaskSqlPasswords(Render(plan, "x"))) {
        std::fprintf(stderr, "statement: %s\nmasked: %s\nother: %s\n", statement.c_str(),
                     masked.c_str(), MaskSqlPasswords(Render(plan, "x")).c_str());
        Require(false, "the masked text does not depend on the secret");
    }
    // One password, one mask: a second one would mean masking ran over its own output.
    size_t first = masked.find("***");
    if (first == std::string::npos || masked.find("***", first + 1) != std::string::npos) {
        std::fprintf(stderr, "statement: %s\nmasked: %s\n", statement.c_str(), masked.c_str());
        Require(false, "the password is masked exactly once");
    }
    return 0;
}

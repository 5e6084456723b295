#include "db/UUniConnection.h"

#include <fmt/format.h>
#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <iterator>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "db/UDBUtil.h"
#include "db/UReadAhead.h"
#include "db/UReadTransaction.h"
#include "platform/UCmdLineParams.h"
#include "platform/UIniFile.h"
#include "platform/UInterrupt.h"
#include "platform/ULog.h"
#include "platform/UProgramRunner.h"
#include "platform/UStopSignal.h"

namespace {

// Bytes from 0x80 up count as identifier characters, so a UTF-8 name is not broken in the middle
// of a letter.
bool IsIdentifierChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// The library's message without the line break it ends with.
std::string LibraryMessage(const pg_conn* conn) {
    // libpq gives a null connection when it could not allocate one, and then there is no message
    // to ask for.
    return StrUtil::Trim(conn ? PQerrorMessage(conn) : "out of memory");
}

// How long a password command may take: a token service asked over the network.
constexpr int kPasswordCommandTimeoutSeconds = 60;

}  // namespace

std::string TUniConnection::CommandPassword() const {
    auto option = SpecificOptions.find("PasswordCommand");
    if (option == SpecificOptions.end() || option->second.empty()) return {};
    std::vector<std::string> words = CmdLineParams::SplitWords(option->second);
    if (words.empty()) return {};
    const std::string program = words.front();
    words.erase(words.begin());
    ProgramRunner::TOptions options;
    options.timeoutSeconds = kPasswordCommandTimeoutSeconds;
    ProgramRunner::TResult result;
    try {
        result = ProgramRunner::Run(program, words, options);
    } catch (const EProgramStartError& e) {
        throw EDatabaseError(std::string("The password command could not be started: ") + e.what());
    }
    // Its standard output is the secret: only its status and its standard error are told.
    if (result.exitCode != 0) {
        std::string reason = StrUtil::Trim(result.err.substr(0, result.err.find('\n')));
        throw EDatabaseError("The password command " + program + " ended with exit status " +
                             std::to_string(result.exitCode) +
                             (reason.empty() ? "." : ": " + reason));
    }
    std::string password = result.out.substr(0, result.out.find('\n'));
    if (!password.empty() && password.back() == '\r') password.pop_back();
    if (password.empty())
        throw EDatabaseError("The password command " + program + " printed no password.");
    return password;
}

namespace {

// The end of the quoted text that starts at `open` (the opening quote), just past the
// closing quote; a doubled quote stands for itself, and with `backslashes` a backslash
// escapes the next character.
size_t EndOfQuoted(const std::string& text, size_t open, char quote, bool backslashes) {
    // Text without a closing quote runs to the end of the input. A backslash as the very last
    // character takes `i` past the end, which is why text.size() is returned and not `i`.
    size_t i = open + 1;
    while (i < text.size()) {
        if (backslashes && text[i] == '\\') {
            i += 2;
        } else if (text[i] == quote) {
            if (i + 1 < text.size() && text[i + 1] == quote)
                i += 2;
            else
                return i + 1;
        } else {
            ++i;
        }
    }
    return text.size();
}

// The dollar-quote tag ("$body$", "$$") starting at `pos`, or empty when none starts there.
std::string DollarTag(const std::string& text, size_t pos) {
    // A dollar sign inside a name, as in a$b$, opens no quote.
    if (text[pos] != '$' || (pos > 0 && IsIdentifierChar(text[pos - 1]))) return {};
    size_t i = pos + 1;
    // "$1" is a parameter, and a tag cannot begin with a digit.
    if (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) return {};
    while (i < text.size() && text[i] != '$' &&
           (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_' ||
            static_cast<unsigned char>(text[i]) >= 0x80))
        ++i;
    if (i >= text.size() || text[i] != '$') return {};
    return text.substr(pos, i - pos + 1);
}

}  // namespace

// Where the lexical element starting at `i` ends when it is a quoted text, a quoted
// name, a dollar-quoted body or a comment; `i` itself otherwise.
size_t SkipQuotedOrComment(const std::string& text, size_t i) {
    char c = text[i];
    if (c == '\'') {
        // Backslashes escape only in an E'...' text, and the E must stand alone: E'a\'b' is one
        // text, while in LIKE'a\' the E ends a longer word and the backslash is an ordinary
        // character.
        bool escapes = i > 0 && (text[i - 1] == 'E' || text[i - 1] == 'e') &&
                       (i < 2 || !IsIdentifierChar(text[i - 2]));
        return EndOfQuoted(text, i, '\'', escapes);
    }
    if (c == '"') return EndOfQuoted(text, i, '"', false);
    if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
        size_t end = text.find('\n', i);
        return end == std::string::npos ? text.size() : end + 1;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
        int depth = 0;
        while (i < text.size()) {
            if (text.compare(i, 2, "/*") == 0) {
                ++depth;
                i += 2;
            } else if (text.compare(i, 2, "*/") == 0) {
                i += 2;
                if (--depth == 0) return i;
            } else {
                ++i;
            }
        }
        return text.size();
    }
    if (c == '$') {
        std::string tag = DollarTag(text, i);
        if (tag.empty()) return i;
        // Only the same tag closes the body, so a "$$" inside $body$ ... $body$ is plain content.
        size_t end = text.find(tag, i + tag.size());
        return end == std::string::npos ? text.size() : end + tag.size();
    }
    return i;
}

namespace {

// Hands every word of the statement outside quoted texts, quoted names and comments to
// `visit`, lower-cased, with its position and the depth of parentheses it stands at, until
// `visit` answers false.
template <class Visit>
void VisitWords(const std::string& sql, Visit visit) {
    int depth = 0;
    size_t i = 0;
    while (i < sql.size()) {
        size_t skipped = SkipQuotedOrComment(sql, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        char c = sql[i];
        // Adjusted as each parenthesis is passed, so a word gets the depth of the parentheses
        // around it.
        if (c == '(' || c == ')') depth += c == '(' ? 1 : -1;
        if (!IsIdentifierChar(c) || std::isdigit(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        size_t start = i;
        while (i < sql.size() && IsIdentifierChar(sql[i])) ++i;
        if (!visit(StrUtil::ToLower(sql.substr(start, i - start)), start, depth)) return;
    }
}

}  // namespace

bool IsPlainReadStatement(const std::string& sql) {
    if (TUniScript::SplitStatements(sql).size() != 1) return false;
    // Words that make a statement more than a read: data changes (also inside WITH),
    // SELECT ... INTO, row locks, sequence and large-object functions, advisory locks.
    static const char* const kWriting[] = {
        "insert",  "update",        "delete",     "merge",       "into",      "share",
        "nextval", "setval",        "lo_import",  "lo_export",   "lo_create", "lo_unlink",
        "lo_put",  "lo_from_bytea", "set_config", "dblink_exec", "copy"};
    static const char* const kReading[] = {"select", "with", "values", "table"};
    bool first = true;
    bool reads = true;
    VisitWords(sql, [&](const std::string& word, size_t, int) {
        auto is = [&word](const char* candidate) { return word == candidate; };
        if (first) {
            first = false;
            if (std::none_of(std::begin(kReading), std::end(kReading), is)) return reads = false;
        }
        reads = std::none_of(std::begin(kWriting), std::end(kWriting), is) &&
                !StrUtil::StartsText(word, "pg_advisory") &&
                !StrUtil::StartsText(word, "pg_try_advisory");
        return reads;
    });
    return !first && reads;
}

std::string WithoutFinalOrderBy(const std::string& sql) {
    static const char* const kOrderDependent[] = {"limit", "offset", "fetch", "for"};
    size_t orderAt = std::string::npos;    // where the final ORDER BY starts
    size_t lastOrder = std::string::npos;  // the top-level word before was ORDER, here
    bool dependent = false;
    VisitWords(sql, [&](const std::string& word, size_t start, int depth) {
        // An ORDER BY inside parentheses, as in a window or a subquery, belongs to that part and
        // is passed over.
        if (depth != 0) return true;
        auto is = [&word](const char* candidate) { return word == candidate; };
        // Each later top-level ORDER BY replaces the earlier position, so the last one is cut:
        // "select a from t order by a" gives "select a from t ".
        if (lastOrder != std::string::npos && word == "by") orderAt = lastOrder;
        lastOrder = word == "order" ? start : std::string::npos;
        // After LIMIT, OFFSET, FETCH or FOR the order may decide which rows come back, and cutting
        // would lose the clause as well. The visit stops there and the statement is returned
        // whole.
        dependent = orderAt != std::string::npos &&
                    std::any_of(std::begin(kOrderDependent), std::end(kOrderDependent), is);
        return !dependent;
    });
    return orderAt == std::string::npos || dependent ? sql : sql.substr(0, orderAt);
}

std::string EDatabaseError::Details() const {
    std::string text;
    if (!detail_.empty()) text = "DETAIL: " + detail_;
    if (!hint_.empty()) text += (text.empty() ? "HINT: " : " HINT: ") + hint_;
    return text;
}

namespace {

// A string constant in any of the server's forms, with the constants that continue it
// (separated only by white space holding a line break).
struct TLiteral {
    enum class TKind { Plain, Escaped, Unicode, Dollar } kind = TKind::Plain;
    std::string prefix;                            // "", "E", "U&", "N", "$tag$"
    std::vector<std::pair<size_t, size_t>> parts;  // each part's text from its opening quote
    size_t end = 0;                                // just past the last part
};

bool EndsWithPasswordWord(std::string_view word) {
    return StrUtil::EndsText(word, "password");
}

// Past white space and "--" comments from `i`; `newline` tells whether a line break was
// crossed: those are the only separators that make two quoted texts one.
size_t SkipContinuationSpace(const std::string& sql, size_t i, bool& newline) {
    newline = false;
    while (i < sql.size()) {
        if (sql[i] == '\n') {
            newline = true;
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(sql[i]))) {
            ++i;
        } else if (sql.compare(i, 2, "--") == 0) {
            size_t end = sql.find('\n', i);
            i = end == std::string::npos ? sql.size() : end;
        } else {
            break;
        }
    }
    return i;
}

// The string constant starting at `i`, if one does.
std::optional<TLiteral> LiteralAt(const std::string& sql, size_t i) {
    TLiteral literal;
    size_t quote = i;
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i])));
    if (sql[i] == '$') {
        std::string tag = DollarTag(sql, i);
        if (tag.empty()) return std::nullopt;
        literal.kind = TLiteral::TKind::Dollar;
        literal.prefix = tag;
        size_t close = sql.find(tag, i + tag.size());
        literal.end = close == std::string::npos ? sql.size() : close + tag.size();
        literal.parts.emplace_back(i, literal.end);
        return literal;
    }
    bool prefixable = i == 0 || !IsIdentifierChar(sql[i - 1]);
    if (prefixable && (c == 'E' || c == 'N' || c == 'B' || c == 'X') && i + 1 < sql.size() &&
        sql[i + 1] == '\'') {
        literal.kind = c == 'E' ? TLiteral::TKind::Escaped : TLiteral::TKind::Plain;
        literal.prefix = sql.substr(i, 1);
        quote = i + 1;
    } else if (prefixable && c == 'U' && sql.compare(i + 1, 2, "&'") == 0) {
        literal.kind = TLiteral::TKind::Unicode;
        literal.prefix = sql.substr(i, 2);
        quote = i + 2;
    } else if (sql[i] != '\'') {
        return std::nullopt;
    }
    bool escapes = literal.kind == TLiteral::TKind::Escaped;
    for (;;) {
        size_t end = EndOfQuoted(sql, quote, '\'', escapes);
        literal.parts.emplace_back(quote, end);
        literal.end = end;
        bool newline = false;
        size_t next = SkipContinuationSpace(sql, end, newline);
        if (!newline || next >= sql.size() || sql[next] != '\'') break;
        quote = next;
    }
    return literal;
}

void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | ((code >> 18) & 0x07));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Reads up to `count` digits of the base from `at`; how many were read goes to `read`.
uint32_t ReadDigits(const std::string& text, size_t at, size_t end, int base, size_t count,
                    size_t& read) {
    uint32_t value = 0;
    read = 0;
    while (read < count && at + read < end) {
        char d = static_cast<char>(std::tolower(static_cast<unsigned char>(text[at + read])));
        int digit = std::isdigit(static_cast<unsigned char>(d)) ? d - '0'
                    : (d >= 'a' && d <= 'f')                    ? d - 'a' + 10
                                                                : 99;
        if (digit >= base) break;
        value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
        ++read;
    }
    return value;
}

// The escape character a UESCAPE clause after `end` names; a backslash without one.
char UnicodeEscapeChar(const std::string& sql, size_t end) {
    size_t i = end;
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
    if (!StrUtil::SameText(std::string_view(sql).substr(i, 7), "uescape")) return '\\';
    i += 7;
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
    if (i + 2 < sql.size() && sql[i] == '\'' && sql[i + 2] == '\'') return sql[i + 1];
    return '\\';
}

// The value the server reads from the constant.
std::string LiteralValue(const std::string& sql, const TLiteral& literal) {
    std::string value;
    if (literal.kind == TLiteral::TKind::Dollar) {
        size_t from = literal.parts[0].first + literal.prefix.size();
        size_t to =
            std::max(from, literal.end - std::min(literal.end - from, literal.prefix.size()));
        return sql.substr(from, to - from);
    }
    char escape =
        literal.kind == TLiteral::TKind::Unicode ? UnicodeEscapeChar(sql, literal.end) : '\\';
    for (auto [open, end] : literal.parts) {
        size_t close = end > open + 1 && sql[end - 1] == '\'' ? end - 1 : end;
        for (size_t i = open + 1; i < close; ++i) {
            char c = sql[i];
            if (c == '\'' && i + 1 < close) {
                value += '\'';
                ++i;
            } else if (literal.kind == TLiteral::TKind::Escaped && c == '\\' && i + 1 < close) {
                char e = sql[++i];
                size_t read = 0;
                switch (e) {
                    case 'b':
                        value += '\b';
                        break;
                    case 'f':
                        value += '\f';
                        break;
                    case 'n':
                        value += '\n';
                        break;
                    case 'r':
                        value += '\r';
                        break;
                    case 't':
                        value += '\t';
                        break;
                    case 'x': {
                        uint32_t code = ReadDigits(sql, i + 1, close, 16, 2, read);
                        if (read == 0) {
                            value += e;
                            break;
                        }
                        value += static_cast<char>(code);
                        i += read;
                        break;
                    }
                    case 'u':
                    case 'U': {
                        size_t want = e == 'u' ? 4 : 8;
                        uint32_t code = ReadDigits(sql, i + 1, close, 16, want, read);
                        if (read != want) {
                            value += e;
                            break;
                        }
                        AppendUtf8(value, code);
                        i += read;
                        break;
                    }
                    default:
                        if (e >= '0' && e <= '7') {
                            value += static_cast<char>(ReadDigits(sql, i, close, 8, 3, read));
                            i += read - 1;
                        } else {
                            value += e;
                        }
                }
            } else if (literal.kind == TLiteral::TKind::Unicode && c == escape && i + 1 < close) {
                size_t read = 0;
                if (sql[i + 1] == escape) {
                    value += escape;
                    ++i;
                } else if (sql[i + 1] == '+') {
                    AppendUtf8(value, ReadDigits(sql, i + 2, close, 16, 6, read));
                    i += 1 + read;
                } else {
                    AppendUtf8(value, ReadDigits(sql, i + 1, close, 16, 4, read));
                    i += read;
                }
            } else {
                value += c;
            }
        }
    }
    return value;
}

// The constant written back in its own form with the value given.
std::string LiteralText(const std::string& sql, const TLiteral& literal, const std::string& value) {
    if (literal.kind == TLiteral::TKind::Dollar) {
        bool fits = value.find(literal.prefix) == std::string::npos &&
                    (value.empty() || value.back() != '$');
        return literal.prefix + (fits ? value : "***") + literal.prefix;
    }
    char escape =
        literal.kind == TLiteral::TKind::Unicode ? UnicodeEscapeChar(sql, literal.end) : '\0';
    std::string text = literal.prefix + "'";
    for (char c : value) {
        if (c == '\'' || (literal.kind == TLiteral::TKind::Escaped && c == '\\') ||
            (escape && c == escape))
            text += c;
        text += c;
    }
    return text + "'";
}

// Where the value of a connection parameter starting at `i` ends; a quoted value keeps
// its quotes, and a backslash escapes the next character.
size_t EndOfParameterValue(const std::string& text, size_t i, bool inUri) {
    if (i < text.size() && text[i] == '\'') {
        for (++i; i < text.size(); ++i) {
            if (text[i] == '\\')
                ++i;
            else if (text[i] == '\'')
                return i + 1;
        }
        return text.size();
    }
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) &&
           !(inUri && (text[i] == '&' || text[i] == '#')))
        i += text[i] == '\\' ? 2 : 1;
    return std::min(i, text.size());
}

}  // namespace

std::string MaskConnectionSecrets(const std::string& text) {
    std::string result;
    size_t i = 0;
    while (i < text.size()) {
        size_t scheme = text.compare(i, 3, "://") == 0 ? i + 3 : std::string::npos;
        if (scheme != std::string::npos) {
            // user:secret@host; the last '@' before white space closes the user part, so a
            // secret holding '/' or '@' is never left half shown.
            size_t stop = scheme;
            while (stop < text.size() && !std::isspace(static_cast<unsigned char>(text[stop])) &&
                   text[stop] != '\'')
                ++stop;
            size_t at = text.rfind('@', stop == 0 ? 0 : stop - 1);
            size_t colon =
                at == std::string::npos || at < scheme ? std::string::npos : text.find(':', scheme);
            if (colon != std::string::npos && colon < at) {
                result.append(text, i, colon + 1 - i);
                result += "***";
                i = at;
                continue;
            }
            result.append(text, i, 3);
            i += 3;
            continue;
        }
        bool wordStart = i == 0 || !(std::isalnum(static_cast<unsigned char>(text[i - 1])) ||
                                     text[i - 1] == '_');
        if (!wordStart || !(std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')) {
            result += text[i++];
            continue;
        }
        size_t wordEnd = i;
        while (wordEnd < text.size() &&
               (std::isalnum(static_cast<unsigned char>(text[wordEnd])) || text[wordEnd] == '_'))
            ++wordEnd;
        size_t eq = wordEnd;
        while (eq < text.size() && std::isspace(static_cast<unsigned char>(text[eq]))) ++eq;
        if (!EndsWithPasswordWord(std::string_view(text).substr(i, wordEnd - i)) ||
            eq >= text.size() || text[eq] != '=') {
            result.append(text, i, wordEnd - i);
            i = wordEnd;
            continue;
        }
        size_t value = eq + 1;
        while (value < text.size() && std::isspace(static_cast<unsigned char>(text[value])))
            ++value;
        bool inUri = i > 0 && (text[i - 1] == '?' || text[i - 1] == '&');
        size_t end = EndOfParameterValue(text, value, inUri);
        result.append(text, i, value - i);
        if (end > value) result += text[value] == '\'' ? "'***'" : "***";
        i = end;
    }
    return result;
}

namespace {

// Nested bodies deeper than this are masked whole when they mention a password at all, so
// a text of many nested quotes costs no more than a few passes.
constexpr int kMaxBodyDepth = 8;

// `code`: the constants of this text are statements too (the text is the body of a DO
// block or a function), so a password set inside one (EXECUTE 'ALTER ROLE ... PASSWORD
// ''...''') is masked as well. A dollar-quoted constant is always read as a body.
// `secrets` collects the text of each constant masked after PASSWORD.
std::string MaskPasswords(const std::string& sql, bool code, int depth,
                          std::vector<std::string>& secrets) {
    std::string result;
    bool afterPassword = false;  // the last word was PASSWORD (or a name ending in it)
    size_t i = 0;
    while (i < sql.size()) {
        char c = sql[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            result += sql[i++];
            continue;
        }
        if (sql.compare(i, 2, "--") == 0 || sql.compare(i, 2, "/*") == 0) {
            size_t end = SkipQuotedOrComment(sql, i);
            result.append(sql, i, end - i);
            i = end;
            continue;
        }
        if (std::optional<TLiteral> literal = LiteralAt(sql, i)) {
            if (afterPassword) {
                // As the server may quote it, and as it reads.
                secrets.push_back(sql.substr(i, literal->end - i));
                secrets.push_back(LiteralValue(sql, *literal));
                std::string masked = literal->kind == TLiteral::TKind::Dollar
                                         ? literal->prefix + "***" + literal->prefix
                                         : literal->prefix + "'***'";
                // The parts that continue it are the secret too: one mask stands for all.
                result += masked;
            } else {
                std::string value = LiteralValue(sql, *literal);
                std::string masked = value;
                if (code || literal->kind == TLiteral::TKind::Dollar) {
                    if (depth < kMaxBodyDepth)
                        masked = MaskPasswords(value, true, depth + 1, secrets);
                    else if (StrUtil::ContainsText(value, "password"))
                        masked = "***";
                }
                // A body masked as statements had its connection strings masked inside
                // its own constants; only a text that is not one is read as a connection
                // string itself.
                if (masked == value) masked = MaskConnectionSecrets(value);
                if (masked == value)
                    result.append(sql, i, literal->end - i);
                else
                    result += LiteralText(sql, *literal, masked);
            }
            afterPassword = false;
            i = literal->end;
            continue;
        }
        if (c == '"' || (IsIdentifierChar(c) && c != '$')) {
            size_t end = c == '"' ? EndOfQuoted(sql, i, '"', false) : i;
            if (c != '"')
                while (end < sql.size() && IsIdentifierChar(sql[end])) ++end;
            std::string_view word = std::string_view(sql).substr(i, end - i);
            if (c == '"' && word.size() >= 2) word = word.substr(1, word.size() - 2);
            afterPassword = EndsWithPasswordWord(word);
            result.append(sql, i, end - i);
            i = end;
            continue;
        }
        afterPassword = false;
        result += sql[i++];
    }
    return result;
}

}  // namespace

std::string MaskSqlPasswords(const std::string& sql) {
    std::vector<std::string> secrets;
    return MaskPasswords(sql, false, 0, secrets);
}

std::string MaskStatementSecrets(const std::string& message, const std::string& statement) {
    std::vector<std::string> secrets;
    MaskPasswords(statement, false, 0, secrets);
    std::string masked = MaskConnectionSecrets(message);
    for (const std::string& secret : secrets) {
        if (secret.empty()) continue;
        for (size_t at = masked.find(secret); at != std::string::npos;
             at = masked.find(secret, at + 3))
            masked.replace(at, secret.size(), "***");
    }
    return masked;
}

std::optional<int64_t> IntegerInSavepoint(TUniConnection& connection,
                                          const std::string& savepoint, const std::string& sql,
                                          const std::vector<std::string>& params) {
    std::optional<int64_t> value;
    connection.InSavepoint(savepoint, [&] {
        TUniQuery query(connection);
        query.SQL = sql;
        query.Params = params;
        query.Open();
        if (!query.Eof() && !query.Fields(0).IsNull())
            value = std::stoll(query.Fields(0).AsString());
    });
    return value;
}

std::optional<int64_t> ConnectionsLeft(TUniConnection& connection) {
    try {
        return IntegerInSavepoint(
            connection, "vellmar_slots",
            "select least(current_setting('max_connections')::int - case when r.rolsuper "
            "then 0 else current_setting('superuser_reserved_connections')::int end - "
            "(select count(*) from pg_stat_activity where backend_type = 'client backend'), "
            "case when r.rolconnlimit >= 0 and not r.rolsuper then r.rolconnlimit - "
            "(select count(*) from pg_stat_activity where usename = current_user) end, "
            "case when d.datconnlimit >= 0 and not r.rolsuper then d.datconnlimit - "
            "(select count(*) from pg_stat_activity where datname = current_database()) end) "
            "from pg_roles r, pg_database d where r.rolname = current_user and "
            "d.datname = current_database()");
    } catch (const EDatabaseError& e) {
        TLog::Global().Debug(std::string("The free connections cannot be told: ") + e.what());
        return std::nullopt;
    }
}

void LogStatement(const std::string& sql) {
    TLog::Global().Debug(MaskSqlPasswords(sql));
}

// ---------------------------------------------------------------------------------------

namespace {

using TClock = std::chrono::steady_clock;

enum class TPollEnd { Ready, Request, Yield, TimedOut, Failed };

constexpr TClock::time_point kNoDeadline = TClock::time_point::max();

// Waits until `socket` has one of `events`, or (with `watchRequests`) the stop signal or a
// termination signal asks the run to end, or `yieldFd` is readable, or the deadline passes.
TPollEnd PollSocket(int socket, short events, const TStopSignal* stop, bool watchRequests,
                    TClock::time_point deadline, int yieldFd = -1) {
    for (;;) {
        // poll(2) leaves out descriptors below 0.
        pollfd fds[] = {{socket, events, 0},
                        {watchRequests && stop ? stop->WaitFd() : -1, POLLIN, 0},
                        {watchRequests ? Interrupt::WaitFd() : -1, POLLIN, 0},
                        {yieldFd, POLLIN, 0}};
        int timeout = -1;
        if (deadline != kNoDeadline) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now());
            timeout = static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
        }
        int ready = ::poll(fds, std::size(fds), timeout);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return TPollEnd::Failed;
        }
        if (fds[3].revents) return TPollEnd::Yield;
        if (fds[0].revents) return TPollEnd::Ready;
        if (ready > 0) return TPollEnd::Request;
        return TPollEnd::TimedOut;
    }
}

// "5 seconds", "0.5 seconds", "1 second".
std::string Seconds(std::chrono::milliseconds duration) {
    if (duration == std::chrono::seconds(1)) return "1 second";
    return fmt::format("{:g} seconds", static_cast<double>(duration.count()) / 1000);
}

// What the thread sending a cancel request tells the one waiting for it.
struct TCancelOutcome {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    bool taken = false;
    std::string error;
};

}  // namespace

TUniConnection::TUniConnection(TObject* owner) : TComponent(owner) {}

TUniConnection::~TUniConnection() {
    Disconnect();
}

bool TUniConnection::UseUnicode() const {
    auto it = SpecificOptions.find("UseUnicode");
    return it != SpecificOptions.end() && StrToBoolDef(it->second, false);
}

std::optional<std::chrono::seconds> TUniConnection::ParseReadTimeout(const std::string& text) {
    long long value = 0;
    if (!TIniFile::TryParseInteger(text, value) || value < 0 || value > kMaxReadTimeoutSeconds)
        return std::nullopt;
    return std::chrono::seconds(value);
}

std::string TUniConnection::ReadTimeoutRule() {
    return "a whole number of seconds from 0 (none) to " + std::to_string(kMaxReadTimeoutSeconds);
}

std::string TUniConnection::ServerName() const {
    return fmt::format("{}:{}", DisplayedServer().empty() ? "localhost" : DisplayedServer(),
                       Port > 0 ? Port : kDefaultPort);
}

void TUniConnection::Connect() {
    Disconnect();
    lost_.clear();
    std::deque<std::string> texts;  // keeps the values alive; a deque never moves them
    std::vector<const char*> keys;
    std::vector<const char*> values;
    auto add = [&](const char* key, std::string value) {
        if (value.empty()) return;  // libpq's defaults and environment apply
        keys.push_back(key);
        values.push_back(texts.emplace_back(std::move(value)).c_str());
    };
    add("host", Server);
    add("port", Port > 0 ? std::to_string(Port) : std::string());
    add("dbname", Database);
    add("user", Username);
    add("password", Password.empty() ? CommandPassword() : Password);
    add("application_name", "Vellmar");
    // TLS and the service as the logon asked; an option left empty stays libpq's (PGSSLMODE,
    // PGSERVICE, its defaults).
    for (const char* key : {"sslmode", "sslrootcert", "sslcert", "sslkey", "sslcrl", "service"}) {
        auto option = SpecificOptions.find(key);
        if (option != SpecificOptions.end()) add(key, option->second);
    }
    // A peer that is gone without a word (a host switched off, a dropped route) is found
    // within about a minute: probes after 20 s of silence, 4 of them 5 s apart, and data the
    // peer has not acknowledged for 60 s ends the connection. Ignored on local sockets.
    add("keepalives", "1");
    add("keepalives_idle", "20");
    add("keepalives_interval", "5");
    add("keepalives_count", "4");
    add("tcp_user_timeout", "60000");
    // Dates in the ISO form and floats exact (the shortest exact form from server 12 on,
    // enough digits to be exact before), whatever the server's configuration says.
    add("options", "-c DateStyle=ISO,YMD -c extra_float_digits=3");
    // Everything the program handles is UTF-8; the server converts from any encoding.
    add("client_encoding", "UTF8");
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // expand_dbname 0: a database name is only ever a name, never connection settings.
    std::unique_ptr<pg_conn, void (*)(pg_conn*)> conn(
        PQconnectStartParams(keys.data(), values.data(), 0), PQfinish);
    if (!conn || PQstatus(conn.get()) == CONNECTION_BAD)
        throw EDatabaseError(LibraryMessage(conn.get()));
    // The library leaves the time-out of a connection made step by step to its caller.
    const auto deadline = TClock::now() + std::chrono::seconds(kConnectTimeout);
    for (PostgresPollingStatusType step = PGRES_POLLING_WRITING; step != PGRES_POLLING_OK;) {
        if (step == PGRES_POLLING_FAILED) throw EDatabaseError(LibraryMessage(conn.get()));
        short events = step == PGRES_POLLING_READING ? POLLIN : POLLOUT;
        // The socket may change from step to step (another address of the host).
        switch (PollSocket(PQsocket(conn.get()), events, stopSignal_.get(), true, deadline)) {
            case TPollEnd::Ready:
                step = PQconnectPoll(conn.get());
                break;
            case TPollEnd::Request:
            case TPollEnd::Yield:  // not watched here
                RaiseUnlessReady(PendingRequest());
                break;
            case TPollEnd::TimedOut:
                throw EDatabaseError(
                    fmt::format("No answer from the server {} within {} seconds "
                                "(connect time-out).",
                                ServerName(), kConnectTimeout));
            case TPollEnd::Failed:
                throw EDatabaseError(std::strerror(errno));
        }
    }
    // Sending never blocks either: the waits go through WaitForServer.
    if (PQsetnonblocking(conn.get(), 1) != 0) throw EDatabaseError(LibraryMessage(conn.get()));
    conn_ = conn.release();
    actedOnRequest_ = false;
    cancelSent_ = false;
    std::lock_guard<std::mutex> lock(cancelLock_);
    cancel_.reset(PQgetCancel(conn_), PQfreeCancel);
}

void TUniConnection::CopySettings(const TUniConnection& from) {
    ProviderName = from.ProviderName;
    Server = from.Server;
    ShownServer = from.ShownServer;
    Port = from.Port;
    Username = from.Username;
    Password = from.Password;
    Database = from.Database;
    SpecificOptions = from.SpecificOptions;
    stopSignal_ = from.stopSignal_;
    readTimeout_ = from.readTimeout_;
}

std::unique_ptr<TUniConnection> TUniConnection::OpenSibling() const {
    // The sibling is a separate session with the same settings; it does not take part in this
    // connection's transaction.
    auto sibling = std::make_unique<TUniConnection>();
    sibling->CopySettings(*this);
    sibling->Connect();
    return sibling;
}

void TUniConnection::Disconnect() {
    {
        std::lock_guard<std::mutex> lock(cancelLock_);
        cancel_.reset();
    }
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
}

void TUniConnection::Lose(const std::string& reason) {
    TLog::Global().Debug(reason);
    Disconnect();
    lost_ = reason;
}

bool TUniConnection::RequestCancel() {
    std::shared_ptr<pg_cancel> cancel;
    {
        std::lock_guard<std::mutex> lock(cancelLock_);
        cancel = cancel_;
    }
    if (!cancel) return true;
    // The library's request waits until the server has taken it, and a server whose network
    // froze never says so: it waits on a thread of its own, which this one gives up after
    // the grace.
    auto outcome = std::make_shared<TCancelOutcome>();
    std::thread([cancel, outcome] {
        char error[256] = "";
        bool taken = PQcancel(cancel.get(), error, sizeof error) != 0;
        std::lock_guard<std::mutex> lock(outcome->lock);
        outcome->finished = true;
        outcome->taken = taken;
        outcome->error = error;
        outcome->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(outcome->lock);
    if (!outcome->done.wait_for(lock, kCancelGrace, [&] { return outcome->finished; })) {
        TLog::Global().Debug(fmt::format("The server {} did not take the cancel request within {}.",
                                         ServerName(), Seconds(kCancelGrace)));
        return false;
    }
    if (!outcome->taken) TLog::Global().Debug("The cancel request failed: " + outcome->error);
    return outcome->taken;
}

void TUniConnection::CancelStatement() {
    // The request the run made is answered by this cancel: the waits that follow clean up.
    if (PendingRequest() != TWaitEnd::Ready) actedOnRequest_ = true;
    if (cancelSent_ || !conn_) return;
    cancelSent_ = true;
    if (!RequestCancel())
        Lose(
            fmt::format("The server {} did not take the cancel request within {}; the "
                        "connection is closed.",
                        ServerName(), Seconds(kCancelGrace)));
}

TUniConnection::TWaitEnd TUniConnection::PendingRequest() const {
    if (stopSignal_ && stopSignal_->Requested()) return TWaitEnd::Stopped;
    if (Interrupt::Requested()) return TWaitEnd::Interrupted;
    return TWaitEnd::Ready;
}

void TUniConnection::RaiseUnlessReady(TWaitEnd end) const {
    switch (end) {
        case TWaitEnd::Ready:
            return;
        case TWaitEnd::Stopped:
            throw EStopped();
        case TWaitEnd::Interrupted:
            throw EInterrupted(Interrupt::Requested());
        case TWaitEnd::Lost:
            throw EDatabaseError(lost_.empty() ? "Connection is not opened." : lost_);
        case TWaitEnd::Yielded:
            throw TYielded();
    }
}

TUniConnection::TWaitEnd TUniConnection::Await(bool write) {
    TClock::time_point deadline = kNoDeadline;
    std::chrono::milliseconds limit{0};
    bool timed = false;     // the deadline is set for this phase of the wait
    bool settling = false;  // the deadline is the grace after a cancel
    for (;;) {
        if (!conn_) return TWaitEnd::Lost;
        TWaitEnd request = PendingRequest();
        if (request == TWaitEnd::Ready) {
            actedOnRequest_ = false;
        } else if (!actedOnRequest_) {
            CancelStatement();
            if (!conn_ || !cleaningUp_) return request;
        }
        // After a cancel only the grace is left, whatever the read time-out says.
        const bool grace = request != TWaitEnd::Ready || cancelSent_;
        if (!timed || grace != settling) {
            timed = true;
            settling = grace;
            limit = readTimeout_;
            if (grace && (limit.count() == 0 || limit > kCancelGrace)) limit = kCancelGrace;
            deadline = limit.count() > 0 ? TClock::now() + limit : kNoDeadline;
        }
        // A connection the library has given up has no socket: it reports why itself.
        if (PQsocket(conn_) < 0) return TWaitEnd::Ready;
        short events = static_cast<short>(POLLIN | (write ? POLLOUT : 0));
        switch (PollSocket(PQsocket(conn_), events, stopSignal_.get(), request == TWaitEnd::Ready,
                           deadline, yieldFd_)) {
            case TPollEnd::Ready:
                return TWaitEnd::Ready;
            case TPollEnd::Yield:
                return TWaitEnd::Yielded;
            case TPollEnd::Request:
                continue;  // acted on above
            case TPollEnd::Failed:
                Lose(std::strerror(errno));
                return TWaitEnd::Lost;
            case TPollEnd::TimedOut:
                break;
        }
        if (settling) {
            Lose(
                fmt::format("No answer from the server {} within {} after the cancel request; "
                            "the connection is closed.",
                            ServerName(), Seconds(limit)));
        } else {
            std::string reason =
                fmt::format("No answer from the server {} within {} (read time-out).", ServerName(),
                            Seconds(limit));
            // Spares the server a statement no one waits for, when it can still hear.
            RequestCancel();
            Lose(reason);
        }
        return TWaitEnd::Lost;
    }
}

void TUniConnection::WaitForServer(bool write) {
    RaiseUnlessReady(Await(write));
}

void TUniConnection::Send(const std::string& sql, const std::function<bool(pg_conn*)>& send) {
    pg_conn* conn = Handle();
    cancelSent_ = false;
    if (!send(conn)) throw EDatabaseError(LibraryMessage(conn), {}, sql);
    Flush(sql);
}

void TUniConnection::Flush(const std::string& sql) {
    // The library queues what the socket does not take at once; the rest goes out here.
    pg_conn* conn = Handle();
    for (;;) {
        int pending = PQflush(conn);
        if (pending == 0) return;
        if (pending < 0) throw EDatabaseError(LibraryMessage(conn), {}, sql);
        WaitForServer(true);
        // The server may be sending while it reads; what it sent is taken in.
        if (!PQconsumeInput(conn)) throw EDatabaseError(LibraryMessage(conn), {}, sql);
    }
}

pg_result* TUniConnection::NextResult() {
    for (;;) {
        pg_conn* conn = Handle();
        while (PQisBusy(conn)) {
            WaitForServer();
            // On failure the library has the error ready as the next result.
            if (!PQconsumeInput(conn)) break;
        }
        pg_result* result = PQgetResult(conn);
        ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_COPY_IN && status != PGRES_COPY_OUT) return result;
        PQclear(result);
        if (status == PGRES_COPY_IN) {
            while (PQputCopyEnd(conn, "COPY from the client is not supported.") == 0)
                WaitForServer(true);
            Flush({});
            continue;
        }
        for (;;) {
            char* buffer = nullptr;
            int length = PQgetCopyData(conn, &buffer, 1);
            if (length > 0) {
                PQfreemem(buffer);
            } else if (length == 0) {
                WaitForServer();
                if (!PQconsumeInput(conn)) break;
            } else {
                break;  // the end, or an error the next result tells
            }
        }
    }
}

void TUniConnection::DiscardResults() noexcept {
    bool wasCleaningUp = cleaningUp_;
    cleaningUp_ = true;
    try {
        while (pg_result* result = NextResult()) PQclear(result);
    } catch (const std::exception& e) {
        TLog::Global().Debug(std::string("The rest of the results are lost: ") + e.what());
    }
    cleaningUp_ = wasCleaningUp;
}

bool TUniConnection::Connected() const {
    return conn_ && PQstatus(conn_) == CONNECTION_OK;
}

std::string TUniConnection::ServerVersion() const {
    const char* version = Connected() ? PQparameterStatus(conn_, "server_version") : nullptr;
    return version ? version : "";
}

std::string TUniConnection::TimeZone() const {
    const char* zone = Connected() ? PQparameterStatus(conn_, "TimeZone") : nullptr;
    return zone ? zone : "";
}

int TUniConnection::ServerVersionNumber() const {
    return Connected() ? PQserverVersion(conn_) : 0;
}

std::string TUniConnection::ClientEncoding() const {
    return Connected() ? pg_encoding_to_char(PQclientEncoding(conn_)) : "";
}

bool TUniConnection::InTransaction() const {
    if (!Connected()) return false;
    auto status = PQtransactionStatus(conn_);
    // A failed transaction block still counts, since it stays open until it is rolled back. A
    // command in progress has another status and gives false.
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
}

void TUniConnection::InSavepoint(const std::string& name, const std::function<void()>& work) {
    // Savepoints exist only inside a transaction block; elsewhere the work runs without one.
    if (!InTransaction()) return work();
    ExecSQL("SAVEPOINT " + name);
    try {
        work();
    } catch (...) {
        // Undoes the failed work and makes the transaction usable again. The savepoint survives
        // the rollback, so it is released too before the error goes on.
        ExecSQL("ROLLBACK TO SAVEPOINT " + name);
        ExecSQL("RELEASE SAVEPOINT " + name);
        throw;
    }
    ExecSQL("RELEASE SAVEPOINT " + name);
}

void TUniConnection::InRolledBackReadOnly(const std::function<void()>& work) {
    const bool nested = InTransaction();
    if (nested) {
        ExecSQL("SAVEPOINT vellmar_read_only");
        ExecSQL("SET LOCAL transaction_read_only = on");
    } else {
        ExecSQL("BEGIN READ ONLY");
    }
    auto end = [&] {
        if (!nested) return ExecSQL("ROLLBACK"), void();
        // The savepoint's rollback also gives the transaction back its own read-write mode.
        ExecSQL("ROLLBACK TO SAVEPOINT vellmar_read_only");
        ExecSQL("RELEASE SAVEPOINT vellmar_read_only");
    };
    try {
        work();
    } catch (...) {
        end();
        throw;
    }
    end();
}

pg_conn* TUniConnection::Handle() const {
    if (!conn_) RaiseUnlessReady(TWaitEnd::Lost);
    return conn_;
}

namespace {
EDatabaseError ResultError(pg_result* result, pg_conn* conn, const std::string& sql);
}  // namespace

void TUniConnection::ExecStatements(const std::string& sql) {
    LogStatement(sql);
    Send(sql, [&](pg_conn* conn) { return PQsendQuery(conn, sql.c_str()) != 0; });
    pg_result* failed = nullptr;
    try {
        while (pg_result* result = NextResult()) {
            ExecStatusType status = PQresultStatus(result);
            bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK ||
                      status == PGRES_EMPTY_QUERY;
            if (ok || failed)
                PQclear(result);
            else
                failed = result;  // the server skips the statements after it
        }
    } catch (...) {
        if (failed) PQclear(failed);
        DiscardResults();
        throw;
    }
    if (failed) throw ResultError(failed, Handle(), sql);
}

long long TUniConnection::ExecSQL(const std::string& sql) {
    TUniQuery query(*this);
    query.SQL = sql;
    // The affected count arrives with the last result, so any rows are read and dropped first.
    if (query.Execute())
        while (!query.Eof()) query.Next();
    return query.RowsAffected();
}

// ---------------------------------------------------------------------------------------

bool TUniField::IsNull() const {
    // Without a current row a field reads as NULL.
    return !query_->row_ || PQgetisnull(query_->row_, 0, index_);
}

std::string_view TUniField::ServerText() const {
    // A NULL value reads as an empty text of length 0.
    if (!query_->row_) return {};
    // Each result holds one row, hence row 0. The view points into that result and ends with it,
    // so it must be copied before the query moves on if it is to be kept.
    return std::string_view(PQgetvalue(query_->row_, 0, index_),
                            static_cast<size_t>(PQgetlength(query_->row_, 0, index_)));
}

std::string TUniField::AsString() const {
    std::string scratch;
    // Copied into a string of its own, because `scratch` ends with this call.
    return std::string(Text(scratch));
}

std::string_view TUniField::Text(std::string& scratch) const {
    // No kind renders an empty server text (NULL included) as anything but empty, so the row
    // loop needs no separate NULL test here.
    std::string_view text = ServerText();
    return text.empty() ? text : RenderFieldValue(dataType_, text, scratch);
}

std::string TUniField::AsBytes() const {
    return IsNull() ? std::string() : FieldContent(dataType_, ServerText());
}

TUniQuery::TUniQuery(TUniConnection& connection) : connection_(connection) {}

TUniQuery::~TUniQuery() {
    Close();
}

const TUniField& TUniQuery::FieldByName(const std::string& name) const {
    // Where several columns share a name, the first one answers. The reference is good until the
    // query is closed or run again, which clears the fields.
    for (const TUniField& field : fields_)
        if (StrUtil::SameText(field.FieldName(), name)) return field;
    throw EVellmarError("Field '" + name + "' not found");
}

std::vector<TResultField> TUniQuery::ResultFields() const {
    std::vector<TResultField> fields;
    for (const TUniField& field : fields_)
        fields.push_back({field.FieldName(),
                          field.DataType(),
                          IsJsonTypeOid(field.TypeOid()),
                          {field.TypeOid(), field.TypeModifier()}});
    return fields;
}

void TUniQuery::Open() {
    // The test is for fields, not rows: a SELECT that finds nothing still opens, while an UPDATE
    // without RETURNING raises this error.
    if (!Execute()) throw EDatabaseError("The statement returns no rows.", {}, SQL);
}

bool TUniQuery::Execute() {
    Close();
    pg_conn* conn = connection_.Handle();
    runningSql_ = SQL;
    // Cancelling drops what the statement did: harmless outside a transaction and in a
    // read-only snapshot (which then goes back to the item's start); elsewhere the rest of
    // the rows are read instead.
    TReadTransaction* run = connection_.ReadTransaction();
    cancelOnClose_ = PQtransactionStatus(conn) == PQTRANS_IDLE ||
                     (run && run->Mode() == TReadTransaction::TMode::Snapshot);
    LogStatement(SQL);
    std::vector<const char*> values;
    values.reserve(Params.size());
    for (const std::string& param : Params) values.push_back(param.c_str());
    // The extended protocol takes one statement only; scripts are split first.
    Send([&](pg_conn* sending) {
        if (!PQsendQueryParams(sending, SQL.c_str(), static_cast<int>(values.size()), nullptr,
                               values.data(), nullptr, nullptr, 0))
            return false;
        PQsetSingleRowMode(sending);
        return true;
    });
    keeping_ = KeepFirstRows > 0;
    passedKept_ = false;
    eof_ = !FetchRow();
    active_ = !fields_.empty();
    return active_;
}

void TUniQuery::Describe() {
    Close();
    runningSql_ = SQL;
    cancelOnClose_ = false;
    LogStatement(SQL);
    // Each step's one result, then the end of the step.
    auto step = [this](const std::function<int(pg_conn*)>& send) {
        Send([&](pg_conn* sending) { return send(sending) != 0; });
        pg_result* result = TakeResult();
        if (PQresultStatus(result) != PGRES_COMMAND_OK) RaiseResultError(result);
        Drain();
        return result;
    };
    PQclear(
        step([this](pg_conn* conn) { return PQsendPrepare(conn, "", SQL.c_str(), 0, nullptr); }));
    pg_result* description = step([](pg_conn* conn) { return PQsendDescribePrepared(conn, ""); });
    DescribeFields(description);
    PQclear(description);
}

void TUniQuery::Next() {
    if (eof_) return;
    eof_ = !FetchRow();
}

bool TUniQuery::Rewind() {
    // With KeepFirstRows at 3 and a longer result, going back works while rows 1 to 3 are being
    // read and fails once row 4 is asked for. With nothing kept it succeeds until the first row
    // has been left, since there is nothing to move.
    if (passedKept_) return false;
    if (!kept_.empty()) {
        keptPos_ = 0;
        row_ = kept_.front();
        recNo_ = 1;
        eof_ = false;
    }
    return true;
}

void TUniQuery::ReleaseKept() {
    // While kept_ has entries it owns the results and row_ merely points at one of them, so
    // callers must also reset row_.
    for (pg_result* row : kept_) PQclear(row);
    kept_.clear();
    keptPos_ = 0;
}

namespace {
// A result shorter than this is read on the caller's thread alone: a thread would cost more
// than it saves.
constexpr long long kReadAheadAfterRows = 512;
}  // namespace

bool TUniQuery::FetchRow() {
    if (!kept_.empty() && row_ && keptPos_ + 1 < kept_.size()) {
        row_ = kept_[++keptPos_];
        ++recNo_;
        return true;
    }
    if (kept_.empty()) {
        if (row_) {
            if (readAhead_)
                readAhead_->Give(row_);
            else
                PQclear(row_);
            passedKept_ = true;
        }
    } else if (row_ && !keeping_) {
        // Reading past the kept rows: they can no longer be gone back to.
        ReleaseKept();
        passedKept_ = true;
    }
    row_ = nullptr;
    if (!running_) return false;
    pg_result* result = TakeResult();
    switch (PQresultStatus(result)) {
        case PGRES_SINGLE_TUPLE:
            if (fields_.empty()) DescribeFields(result);
            row_ = result;
            ++recNo_;
            if (keeping_) {
                kept_.push_back(result);
                keptPos_ = kept_.size() - 1;
                keeping_ = kept_.size() < KeepFirstRows;
            }
            if (recNo_ == kReadAheadAfterRows && ReadAhead && !readAhead_ &&
                TReadAhead::Worthwhile())
                readAhead_ = TReadAhead::Start(connection_);
            return true;
        case PGRES_TUPLES_OK:
            if (fields_.empty()) DescribeFields(result);
            keeping_ = false;
            Finish(result);
            return false;
        case PGRES_COMMAND_OK:
        case PGRES_EMPTY_QUERY:
            Finish(result);
            return false;
        default:
            RaiseResultError(result);
    }
}

void TUniQuery::DescribeFields(pg_result* result) {
    int count = PQnfields(result);
    fields_.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        TUniField& field = fields_[static_cast<size_t>(i)];
        // A field reads its values through the query's current row, so it need not be described
        // again as the rows move on.
        field.query_ = this;
        field.index_ = i;
        field.name_ = PQfname(result, i);
        field.typeOid_ = PQftype(result, i);
        field.typeModifier_ = PQfmod(result, i);
        field.tableOid_ = PQftable(result, i);
        field.tableColumn_ = PQftablecol(result, i);
        field.dataType_ =
            FieldTypeOf(field.typeOid_, field.typeModifier_, connection_.UseUnicode());
    }
}

void TUniQuery::Finish(pg_result* result) {
    // The tag and the count are texts inside the result, so they are copied before it is cleared.
    commandTag_ = PQcmdStatus(result);
    std::string tuples = PQcmdTuples(result);
    // The count is empty for commands that have none, such as CREATE TABLE, and std::stoll would
    // throw on it.
    rowsAffected_ = tuples.empty() ? 0 : std::stoll(tuples);
    PQclear(result);
    Drain();
}

void TUniQuery::Send(const std::function<bool(pg_conn*)>& send) {
    try {
        connection_.Send(SQL, [&](pg_conn* conn) { return running_ = send(conn); });
    } catch (...) {
        Drain();
        throw;
    }
}

pg_result* TUniQuery::TakeResult() {
    try {
        if (!readAhead_) return connection_.NextResult();
        TReadAhead::TItem item = readAhead_->Take();
        if (item.Row) return item.Result;
        // The statement's reading has ended: the connection is this thread's again.
        readAhead_.reset();
        if (item.Error) std::rethrow_exception(item.Error);
        return item.Result;
    } catch (...) {
        // A stop, a signal or a time-out: what the statement still sends is read before the
        // next statement of the connection (the items' cleanup) can go.
        Drain();
        eof_ = true;
        throw;
    }
}

bool TUniQuery::DrainArrived() {
    pg_conn* conn = connection_.Handle();
    if (!PQconsumeInput(conn)) return false;
    while (!PQisBusy(conn)) {
        pg_result* result = PQgetResult(conn);
        if (!result) {
            running_ = false;
            return true;
        }
        ExecStatusType status = PQresultStatus(result);
        PQclear(result);
        // A COPY left part-way (a stop during it) ends only through DiscardResults.
        if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT) return false;
    }
    return false;
}

void TUniQuery::Drain() {
    if (!running_) return;
    running_ = false;
    connection_.DiscardResults();
}

namespace {
// The error of a failed statement's result (which it clears), or of the library when there is
// no result.
EDatabaseError ResultError(pg_result* result, pg_conn* conn, const std::string& sql) {
    std::string message, sqlState, detail, hint;
    if (result) {
        auto field = [result](int code) {
            const char* text = PQresultErrorField(result, code);
            return std::string(text ? text : "");
        };
        message = field(PG_DIAG_MESSAGE_PRIMARY);
        if (message.empty()) message = StrUtil::Trim(PQresultErrorMessage(result));
        sqlState = field(PG_DIAG_SQLSTATE);
        detail = field(PG_DIAG_MESSAGE_DETAIL);
        hint = field(PG_DIAG_MESSAGE_HINT);
        PQclear(result);
    }
    if (message.empty()) message = LibraryMessage(conn);
    // A server's message may quote the statement (a syntax error "at or near" a constant).
    return EDatabaseError(MaskStatementSecrets(message, sql), sqlState, sql,
                          MaskStatementSecrets(detail, sql), MaskStatementSecrets(hint, sql));
}
}  // namespace

void TUniQuery::RaiseResultError(pg_result* result) {
    EDatabaseError error = ResultError(result, connection_.Handle(), runningSql_);
    Drain();
    eof_ = true;
    throw error;
}

void TUniQuery::Close() {
    readAhead_.reset();  // first: the connection is to be this thread's
    if (row_ && kept_.empty()) PQclear(row_);
    row_ = nullptr;
    ReleaseKept();
    keeping_ = false;
    passedKept_ = false;
    // A connection a time-out or a stop closed has nothing left to read.
    if (running_ && !connection_.Connected()) running_ = false;
    const bool wasRunning = running_;
    if (running_ && cancelOnClose_ && !DrainArrived())
        connection_.CancelStatement();  // spares reading the rest
    Drain();
    // Cancelled here or by a stop: the statement's transaction is to be mended.
    if (wasRunning && connection_.StatementCancelled() && connection_.Connected() &&
        PQtransactionStatus(connection_.Handle()) == PQTRANS_INERROR) {
        try {
            if (TReadTransaction* run = connection_.ReadTransaction()) run->RecoverFromCancel();
        } catch (const std::exception& e) {
            // The next statement reports the connection's state.
            TLog::Global().Debug(std::string("Recovering from a cancelled read: ") + e.what());
        }
    }
    fields_.clear();
    active_ = false;
    eof_ = true;
    recNo_ = 0;
}

// ---------------------------------------------------------------------------------------

std::vector<std::string> TUniScript::SplitStatements(const std::string& script) {
    std::vector<std::string> statements;
    size_t start = 0;
    size_t i = 0;
    auto take = [&](size_t end) {
        // Blank pieces are dropped, so "a;;b" gives two statements, neither with its semicolon.
        std::string statement = StrUtil::Trim(std::string_view(script).substr(start, end - start));
        if (!statement.empty()) statements.push_back(std::move(statement));
    };
    while (i < script.size()) {
        size_t skipped = SkipQuotedOrComment(script, i);
        if (skipped != i) {
            i = skipped;
        } else if (script[i] == ';') {
            take(i);
            start = ++i;
        } else {
            ++i;
        }
    }
    // The last statement needs no semicolon after it.
    take(script.size());
    return statements;
}

std::vector<TUniScript::TStatementResult> TUniScript::Execute() {
    std::vector<TStatementResult> results;
    // The first failing statement ends the script: its error passes through here, and the results
    // gathered so far are not returned.
    for (const std::string& statement : SplitStatements(SQL))
        results.push_back(ExecuteStatement(statement));
    return results;
}

TUniScript::TStatementResult TUniScript::ExecuteStatement(const std::string& statement) {
    try {
        TUniQuery query(connection_);
        query.SQL = statement;
        // Tells whether there was a result set. The rows are then read to the end, because the tag
        // and the count are set by the last result.
        bool rows = query.Execute();
        while (!query.Eof()) query.Next();
        return {statement, query.CommandTag(), query.RowsAffected(), rows};
    } catch (const std::exception& error) {
        // The handler is told of the error but cannot stop it; it is thrown again afterwards.
        if (OnError) OnError(statement, error);
        throw;
    }
}

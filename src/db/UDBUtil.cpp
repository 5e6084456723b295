#include "db/UDBUtil.h"

#include <utility>

#include "db/UUniConnection.h"
#include "platform/UIniFile.h"
#include "platform/UStrUtil.h"

std::string NormalizeDBKind(const std::string& text) {
    static const std::pair<const char*, const char*> kKinds[] = {{"postgres", "Postgres"},
                                                                 {"sql server", "MsSql"},
                                                                 {"mysql", "Mysql"},
                                                                 {"sqlite", "Sqlite"},
                                                                 {"dbf", "DBF"}};
    std::string lower = StrUtil::ToLower(text);
    for (const auto& [word, kind] : kKinds)
        if (lower.find(word) != std::string::npos) return kind;
    return text;
}

std::string ProviderNameOf(const std::string& kind) {
    static const std::pair<const char*, const char*> kProviders[] = {{"MsSql", "SQL Server"},
                                                                     {"Mysql", "MySQL"},
                                                                     {"Postgres", "PostgreSQL"},
                                                                     {"Sqlite", "SQLite"}};
    for (const auto& [word, provider] : kProviders)
        if (kind == word) return provider;
    return kind;
}

std::string QualifiedClassName(const std::string& kind, const std::string& role) {
    std::string normalized = NormalizeDBKind(kind);
    return "U" + normalized + role + ".T" + normalized + role;
}

bool StrToBoolDef(const std::string& text, bool defaultValue) {
    std::string trimmed = StrUtil::Trim(text);
    if (StrUtil::SameText(trimmed, "true")) return true;
    if (StrUtil::SameText(trimmed, "false")) return false;
    long long number = 0;
    if (TIniFile::TryParseInteger(trimmed, number)) return number != 0;
    return defaultValue;
}

std::string ConnectionDisplayName(const TUniConnection& connection) {
    std::string name;
    if (!connection.Username.empty()) name += connection.Username + "@";
    if (!connection.Server.empty()) name += connection.Server + ":";
    if (connection.Port > 0) name += std::to_string(connection.Port) + ":";
    name += connection.Database;
    if (!name.empty() && name.back() == ':') name.pop_back();
    return name;
}

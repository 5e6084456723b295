#include "db/UDBUtil.h"

#include <utility>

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

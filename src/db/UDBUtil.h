#pragma once
// Database kind words and the qualified class names built from them.
#include <string>

// "Postgres", "MsSql", "Mysql", "Sqlite" or "DBF" for a text naming one of them (any
// letter case, any surrounding text); any other text comes back unchanged.
std::string NormalizeDBKind(const std::string& text);
// The provider name given to a connection for a kind word ("Postgres" -> "PostgreSQL").
std::string ProviderNameOf(const std::string& kind);
// "U" + kind + role + "." + "T" + kind + role, with the kind normalised first.
std::string QualifiedClassName(const std::string& kind, const std::string& role);

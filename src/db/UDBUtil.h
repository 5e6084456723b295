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

// A boolean word as the data-access settings hold it: "True"/"False" in any letter case,
// or a whole number (non-zero is true); anything else gives the default.
bool StrToBoolDef(const std::string& text, bool defaultValue);
// The same words; anything else raises EConvertError "'text' is not a valid boolean value".
bool StrToBool(const std::string& text);

class TUniConnection;

// The name under which a connection is remembered: "user@server:port:database", each
// part with its separator left out when unset (the port when not above 0), and no
// trailing ":".
std::string ConnectionDisplayName(const TUniConnection& connection);

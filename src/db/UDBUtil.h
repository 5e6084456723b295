#pragma once
// Provider names, boolean words of the data-access settings and connection names.
#include <string>

// The provider name given to a connection for a kind word ("Postgres" -> "PostgreSQL").
std::string ProviderNameOf(const std::string& kind);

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

#pragma once
// Scrambling of the passwords kept in the settings store and in session files: DES in
// ECB mode under a key derived from a pass phrase by MD5. It keeps passwords out of
// plain sight; it is no protection against someone who can read the pass phrase, which
// is why those files are readable by their owner only.
#include <string>

// The pass phrase: the settings store's value "PassPhrase" under
// "Software\Korvanta\Vellmar", or the program's default when that is absent or empty.
std::string ScramblePassPhrase();

// The password as lower-case hexadecimal digits, 16 for each started block of 8 bytes.
// Raises "Error: the last char is NULL char." when the password ends with a NUL.
std::string ScramblePassword(const std::string& password);
// The password again; raises "Error: not a Hex String" for a character that is not a
// hexadecimal digit.
std::string UnscramblePassword(const std::string& scrambled);

#pragma once
// Program-wide settings read once at start-up from the optional per-user "config.ini"
// (the "Vellmar" folder of the application-data folder).
#include <string>

class TDBReadSettings {
public:
    static constexpr int kDefaultReadBuffer = 50;

    // Creates the "Vellmar" folder when missing ("Cannot create ..." when it cannot be) and
    // reads config.ini when it exists.
    static void Load();
    // Rows fetched per round trip: [DBRead] ReadBuffer, or [Unload] ReadBuffer when that
    // gives the default; 50 when neither is set.
    static int ReadBuffer() { return readBuffer_; }
    // [DBImport] DefaultFieldType; empty when not set.
    static const std::string& DefaultFieldType() { return defaultFieldType_; }
    // The path of config.ini.
    static std::string ConfigFileName();

private:
    static int readBuffer_;
    static std::string defaultFieldType_;
};

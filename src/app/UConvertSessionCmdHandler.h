#pragma once
// Runs one saved session from the command line: loads it through the session object
// factory and executes it with a log outputer on the command line's log file.
#include <string>

class TSessionObjectFactory;

class TConvertSessionCmdHandler {
public:
    explicit TConvertSessionCmdHandler(TSessionObjectFactory& factory) : factory_(factory) {}

    // True when the run ended and every item was converted completely. Errors of loading
    // the session escape.
    bool Execute(const std::string& sessionFile, const std::string& logFile);

private:
    TSessionObjectFactory& factory_;
};

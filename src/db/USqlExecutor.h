#pragma once
// Runs a text of one or more SQL statements on a database.
#include <string>

#include "platform/UObject.h"

class TSqlExecutor : public TObject {
public:
    // True when every statement ran; a failing statement raises its error.
    virtual bool Execute(const std::string& sql) = 0;
};

// The SQL script splitter (statements come out non-empty, trimmed, in script order) and the
// password masking of logged statements, which reads quotes and comments the same way.
#include "UFuzzSupport.h"
#include "db/UUniConnection.h"
#include "platform/UStrUtil.h"

using namespace FuzzSupport;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string script(AsText(data, size));
    RefusedCleanly([&] {
        MaskSqlPasswords(script);
        size_t from = 0;
        for (const std::string& statement : TUniScript::SplitStatements(script)) {
            Require(!statement.empty(), "no empty statement");
            Require(statement == StrUtil::Trim(statement), "statements are trimmed");
            size_t at = script.find(statement, from);
            Require(at != std::string::npos, "a statement is a piece of the script, in order");
            from = at + statement.size();
        }
    });
    return 0;
}

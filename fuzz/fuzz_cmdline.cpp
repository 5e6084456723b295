// The command-line parameter parser: parameters are the input cut at NUL bytes.
#include <sstream>

#include "UFuzzSupport.h"
#include "app/UCmdLineProcessor.h"
#include "platform/UStrUtil.h"

using namespace FuzzSupport;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> params = SplitAt(AsText(data, size), '\0');
    RefusedCleanly([&] {
        for (const std::string& param : params) {
            std::string name = CmdLineParams::Name(param);
            Require(name == StrUtil::Trim(name), "a name is trimmed");
            if (name.empty()) continue;
            // The first parameter of that name (letter case ignored) gives the value.
            std::string expected;
            for (const std::string& p : params) {
                if (StrUtil::SameText(CmdLineParams::Name(p), name)) {
                    expected = StrUtil::Trim(p.substr(p.find('=') + 1));
                    break;
                }
            }
            Require(CmdLineParams::Value(params, name) == expected,
                    "the value of the first parameter of the name");
        }
        CmdLineParams::Value(params, "logfile");
        std::ostringstream out;
        TCmdLineProcessor::HandleInformationRequest(params, out);
    });
    return 0;
}

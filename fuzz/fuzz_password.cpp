// The scrambled-password reader over any text, and the round trip of any password.
#include "UFuzzSupport.h"
#include "db/UCryptUtil.h"

using namespace FuzzSupport;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(AsText(data, size));
    RefusedCleanly([&] { UnscramblePassword(text); });
    RefusedCleanly([&] {
        std::string scrambled = ScramblePassword(text);
        Require(UnscramblePassword(scrambled) == text, "a password survives scrambling");
    });
    return 0;
}

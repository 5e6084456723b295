// The XLS reader over a compound file of arbitrary bytes.
#include "UFuzzSupport.h"
#include "UWorkbookFuzz.h"

using namespace FuzzSupport;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ExerciseWorkbookFile(WriteScratchFile("fuzz.xls", AsText(data, size)), TWorkbookFormat::Xls);
    return 0;
}

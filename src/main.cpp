// Program entry: one application object, run once; the exit code tells whether the run
// did what it was asked (see README).
#include "app/UVellmar.h"
#ifndef VELLMAR_NO_UI
#include "ui/UUiUnits.h"
#endif

int main(int argc, char** argv) {
#ifndef VELLMAR_NO_UI
    SetUiUnitsInitializer([argc, argv] { InitializeUiUnits(argc, argv); });
    int exitCode = TVellmar::Main(argc, argv);
    FinalizeUiUnits();
    return exitCode;
#else
    return TVellmar::Main(argc, argv);
#endif
}

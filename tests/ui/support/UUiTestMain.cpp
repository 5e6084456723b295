// The window tests share one Qt application object, made before any test runs; the window
// runner uses it instead of making its own. Qt's offscreen platform unless the caller chose
// another (the screenshot script runs them on a real X server).
#include <gtest/gtest.h>

#include <cstdlib>

#include "ui/UEventGuard.h"
#include "ui/UUiUnits.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    TVellmarApplication application(argc, argv);
    InitializeUiUnits(argc, argv);
    return RUN_ALL_TESTS();
}

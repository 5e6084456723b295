// The window run through the real user-interface library, on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include "app/UVellmar.h"
#include "support/UTestSupport.h"
#include "ui/UUiUnits.h"

namespace {
QString g_shownTitle;

// Runs as soon as the window run has made its application object: closes the main window
// once it is shown, remembering its title.
void CloseMainWindowWhenShown() {
    QTimer::singleShot(0, [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<QMainWindow*>(widget); window && window->isVisible()) {
                g_shownTitle = window->windowTitle();
                window->close();
            }
        }
    });
}
Q_COREAPP_STARTUP_FUNCTION(CloseMainWindowWhenShown)
}  // namespace

TEST(WindowRun, NoParameterShowsTheMainWindowTitledVellmarAndEndsWhenItCloses) {
    TestSupport::UseScratchHome();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static char name[] = "vellmar";
    static char* argv[] = {name, nullptr};
    InitializeUiUnits(1, argv);
    InitializeCoreUnits();
    TVellmar& app = TVellmar::Instance("/usr/bin/vellmar", {});
    EXPECT_FALSE(app.IsCommandLineRun());
    EXPECT_EQ(app.Run(), kExitSuccess);
    EXPECT_EQ(g_shownTitle.toStdString(), "Vellmar");
    EXPECT_FALSE(TApp::InstanceExists());
}

#include "ui/UUiUnits.h"

#include <QApplication>
#include <QMessageBox>

#include "app/UVellmar.h"
#include "platform/UErrorReport.h"
#include "ui/main/UMainForm.h"

namespace {

// Until the error report dialog exists, errors of the window run show in a message box.
class TMessageBoxErrorReporter : public TErrorReporter {
public:
    void ShowExceptionReport(const std::string& message) override {
        if (!QApplication::instance()) return TErrorReporter::ShowExceptionReport(message);
        QMessageBox::critical(QApplication::activeWindow(), "Error Message",
                              QString::fromStdString(message));
    }
};

int g_argc = 0;
char** g_argv = nullptr;

int RunMainWindow(TDravelon& app) {
    QApplication application(g_argc, g_argv);
    QApplication::setApplicationName(TVellmar::kTitle);
    TMainForm mainForm(app);
    mainForm.show();
    return QApplication::exec();
}

}  // namespace

void InitializeUiUnits(int argc, char** argv) {
    g_argc = argc;
    g_argv = argv;
    SetErrorReporter(std::make_unique<TMessageBoxErrorReporter>());
    TDravelon::SetWindowRunner(RunMainWindow);
}

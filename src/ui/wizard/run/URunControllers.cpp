#include "ui/wizard/run/URunControllers.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "app/UDBConvertApp.h"
#include "db/UDBLogon.h"
#include "db/UDBObjectFactory.h"
#include "platform/UFileUtil.h"
#include "platform/UUserFolders.h"
#include "session/UConvertOptions.h"
#include "session/UConvertSession.h"
#include "session/USessionObjectFactory.h"
#include "ui/UDialogService.h"
#include "ui/UQtText.h"

namespace {

// Window events are handled from the row loop at most this often, so a long run keeps the
// page painted and "Stop" clickable without slowing the rows down.
constexpr int kPumpMilliseconds = 50;

const char* const kTitleProperty = "vellmarTitle";

}  // namespace

std::string ApplicationTitle() {
    return qApp->property(kTitleProperty).toString().toStdString();
}

void SetApplicationTitle(const std::string& title) {
    qApp->setProperty(kTitleProperty, ToQString(title));
}

TWidgetProgressView::TWidgetProgressView(QProgressBar* bar, QLabel* status, QLabel* percent,
                                         QLabel* error)
    : Bar(bar), Status(status), Percent(percent), Error(error) {}

void TWidgetProgressView::SetBarMax(int64_t max) {
    Max = max;
    Scale = max > INT_MAX ? max / INT_MAX + 1 : 1;
    Bar->setRange(0, static_cast<int>(max / Scale));
}

void TWidgetProgressView::SetBarPosition(int64_t position) {
    Bar->setValue(static_cast<int>(position / Scale));
}

std::string TWidgetProgressView::StatusText() const {
    return Status->text().toStdString();
}

void TWidgetProgressView::SetStatusText(const std::string& text) {
    Status->setText(ToQString(text));
    Status->setToolTip(Status->text());
}

void TWidgetProgressView::SetPercentText(const std::string& text) {
    Percent->setText(ToQString(text));
}

void TWidgetProgressView::SetErrorText(const std::string& text) {
    Error->setText(ToQString(text));
    Error->setToolTip(Error->text());
}

void TWidgetMessageList::Clear() {
    List->clear();
}

void TWidgetMessageList::Add(const std::string& line) {
    List->addItem(ToQString(line));
    List->scrollToBottom();
}

TConvertSessionExecuteController::TConvertSessionExecuteController() {
    ExecutorObject.Outputer = &Outputer;
    ExecutorObject.SetSessionDumpSubfolder("Vellmar");
    ExecutorObject.Converter().SetProcessMessages([this] {
        if (SincePump.isValid() && SincePump.elapsed() < kPumpMilliseconds) return;
        SincePump.restart();
        QApplication::processEvents();
    });
}

TConvertSessionExecuteController::~TConvertSessionExecuteController() = default;

void TConvertSessionExecuteController::SetSession(TConvertSession* session) {
    Session = session;
    ExecutorObject.SetSession(session);
}

void TConvertSessionExecuteController::CreateView() {
    auto* package = dynamic_cast<TConvertExecuteUIPackage*>(ContainerPackage);
    if (!package) throw EVellmarError("Cast Error: TUIPackage to TConvertExecuteUIPackage");
    SetupBatch(*package);
    TOutputUIPackage& out = package->Outputs;
    Progress =
        std::make_unique<TWidgetProgressView>(out.Progress, out.Message, out.Percent, out.Notify);
    Lines = std::make_unique<TWidgetMessageList>(out.Output);
    Outputer.Setup(Lines.get(), Progress.get());
}

bool TConvertSessionExecuteController::Run() {
    if (!AppRefs::SourceDBObjectFactory->GetDBLogon().CheckConnection()) return false;
    Outputer.LogFile = Session->Misc().LogFileValue;
    Outputer.Clear();
    Outputer.Output("Converting...");
    RunningNow = true;
    SincePump.invalidate();
    bool result = false;
    try {
        result = ExecutorObject.Execute();
    } catch (...) {
        RunningNow = false;
        throw;
    }
    RunningNow = false;
    return result;
}

void TConvertSessionExecuteController::Stop() {
    ExecutorObject.Stop();
    SetApplicationTitle("VellmarConvert Stop");
}

TNItemConvertSessionExecuteController::TNItemConvertSessionExecuteController() {
    Executor().BatchOutputer = &Batch;
}

TNItemConvertSessionExecuteController::~TNItemConvertSessionExecuteController() = default;

void TNItemConvertSessionExecuteController::SetupBatch(TConvertExecuteUIPackage& package) {
    auto& items = dynamic_cast<TNItemConvertExecuteUIPackage&>(package);
    BatchProgress = std::make_unique<TWidgetProgressView>(items.BatchProgress, items.BatchMessage,
                                                          items.BatchPercent, items.BatchNotify);
    Batch.Setup(BatchProgress.get(),
                TConvertSessionObjectFactory::ItemWord(Session->ConvertType().SourceType));
}

TConvertMiscUIPackage& TConvertMiscController::Package() const {
    auto* package = dynamic_cast<TConvertMiscUIPackage*>(ContainerPackage);
    if (!package) throw EVellmarError("Cast Error: TUIPackage to TConvertMiscUIPackage");
    return *package;
}

std::string TConvertMiscController::DefaultLogFile() {
    return UserFolders::AppDataSubfolder("Vellmar") +
           QDate::currentDate().toString("yyyyMMdd").toStdString() + ".log";
}

void TConvertMiscController::CreateView() {
    QLineEdit* box = Package().LogFile;
    box->setReadOnly(true);
    ConnectGuarded(box, &QLineEdit::textChanged, box, [this](const QString&) { CheckLogFile(); });
    if (auto* browse = box->parentWidget()->findChild<QPushButton*>("btnLogFile")) {
        ConnectGuarded(browse, &QPushButton::clicked, box, [box](bool) {
            std::optional<QString> file =
                Dialogs().SaveFileName(box->window(), "Log File",
                                       "Log files (*.log)|*.log|All files (*.*)|*.*", box->text());
            if (file) box->setText(*file);
        });
    }
    box->setText(ToQString(DefaultLogFile()));
}

void TConvertMiscController::CheckLogFile() {
    QLineEdit* box = Package().LogFile;
    std::string name = box->text().toStdString();
    if (name.empty()) return;
    bool existed = FileUtil::FileExists(name);
    // Opening an existing file for appending proves it writable without touching its bytes.
    int fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    bool written = fd >= 0 && (existed || ::write(fd, "\r\n", 2) == 2);
    int error = fd >= 0 && written ? 0 : errno;
    if (fd >= 0) ::close(fd);
    if (written) return;
    Dialogs().ShowError(box->window(),
                        ToQString("Can not create log file \"" + name +
                                  "\": " + std::strerror(error) + ", please select another file."));
    box->clear();
}

void TConvertMiscController::ViewToOptions() {
    auto& options = OptionsAs<TConvertMiscOptions>();
    options.ErrorsToAllowValue = Package().ErrorsToAllow->value();
    options.LogFileValue = Package().LogFile->text().toStdString();
}

void TConvertMiscController::OptionsToView() {
    auto& options = OptionsAs<TConvertMiscOptions>();
    Package().ErrorsToAllow->setValue(static_cast<int>(
        std::clamp<int64_t>(options.ErrorsToAllowValue, 0, Package().ErrorsToAllow->maximum())));
    Package().LogFile->setText(ToQString(options.LogFileValue));
}

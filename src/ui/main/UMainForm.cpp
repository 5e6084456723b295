#include "ui/main/UMainForm.h"

#include <QTimer>

#include "app/UVellmar.h"
#include "db/UDBLogon.h"
#include "db/UDBObjectFactory.h"
#include "ui/UEventGuard.h"

TMainForm::TMainForm(TDravelon& app, QWidget* parent) : QMainWindow(parent), app_(app) {
    setObjectName("MainForm");
    setWindowTitle(TVellmar::kTitle);
    resize(1000, 700);
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shownBefore_) return;
    shownBefore_ = true;
    // After the window has appeared, so the dialog shows over it.
    QTimer::singleShot(0, this, [this] { Guarded([this] { Logon(); }); });
}

void TMainForm::Logon() {
    TDBObjectFactory* source = app_.SourceDBObjectFactory();
    if (!source) return;
    source->GetDBLogon().Logoff();
    source->GetDBLogon().LogonByForm();
}

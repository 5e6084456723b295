#pragma once
// A main window on the test server: shown as at start-up, logged on (or the logon cancelled)
// through the real logon dialog.
#include <QMainWindow>
#include <memory>
#include <string>

#include "app/UVellmar.h"
#include "support/UPgTestSupport.h"
#include "ui/main/UMainForm.h"
#include "ui/support/UUiTest.h"

class TMainWindowTest : public TUiPgTest {
protected:
    void TearDown() override {
        window_.reset();
        TUiPgTest::TearDown();
    }

    // Shows the main window; its first show asks for the logon, which connects to
    // `database` (empty: the logon is cancelled).
    TMainForm& ShowMainWindow(const std::string& database) {
        window_ = std::make_unique<TMainForm>(App());
        LogonTo(database);
        window_->show();
        EXPECT_TRUE(WaitFor([&] { return logonDone_; })) << "the logon dialog never showed";
        return *window_;
    }

    // Answers the next logon dialog: connects to `database`, or cancels when it is empty.
    void LogonTo(const std::string& database) {
        logonDone_ = false;
        WhenShown("PostgresLogonForm", [this, database](QWidget& dialog) {
            logonDone_ = true;
            if (database.empty()) return Click(Find(dialog, "btnCancel"));
            Type(Find(dialog, "edServer"), QString::fromStdString(PgTest::Host()));
            Type(Find(dialog, "edtPort"), QString::fromStdString(PgTest::Port()));
            Type(Find(dialog, "edUsername"), QString::fromStdString(PgTest::User()));
            Type(Find(dialog, "edPassword"), QString::fromStdString(PgTest::Password()));
            Type(Find(dialog, "cbbDatabase"), QString::fromStdString(database));
            Click(Find(dialog, "btnConnect"));
        });
    }

    // Triggers the window's action (or menu item) of that name.
    void Trigger(const char* name) { Find<QAction>(*window_, name).trigger(); }

    std::string ConnectionName(const std::string& database) const {
        return PgTest::User() + "@" + PgTest::Host() + ":" + PgTest::Port() + ":" + database;
    }

    std::unique_ptr<TMainForm> window_;
    bool logonDone_ = false;
};

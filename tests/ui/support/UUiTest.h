#pragma once
// The fixture of the window tests: a scratch home, the application object constructed as
// for a start without parameters and its window run begun (error log, statistics), the
// scripted dialog service, and helpers that find and drive the real widgets. No message
// loop runs unless a test starts one; WaitFor processes events while it waits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/support/UScriptedDialogs.h"

class TVellmar;

class TUiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TVellmar& App() const;
    TScriptedDialogs& Dialogs() const { return *dialogs_; }
    // The per-user home of the test.
    const std::string& Home() const { return home_; }

    // The widget named `name` among every top-level window (hidden ones too) and their
    // children; raises naming it when there is none.
    template <class T = QWidget>
    static T& Find(const QString& name) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* self = qobject_cast<T*>(top); self && top->objectName() == name) return *self;
            if (T* child = top->findChild<T*>(name)) return *child;
        }
        throw std::runtime_error("no widget named \"" + name.toStdString() + "\"");
    }
    template <class T = QWidget>
    static T& Find(QWidget& root, const QString& name) {
        if (T* child = root.findChild<T*>(name)) return *child;
        throw std::runtime_error("no widget named \"" + name.toStdString() + "\" in \"" +
                                 root.objectName().toStdString() + "\"");
    }
    // A mouse click on an enabled, visible widget (raises otherwise).
    static void Click(QWidget& widget);
    // Replaces the text of an edit or editable combo box by typing.
    static void Type(QWidget& widget, const QString& text);
    // Processes events until the condition holds; false after `milliseconds` without (a
    // deadline no loaded machine reaches by slowness alone).
    static bool WaitFor(const std::function<bool()>& condition, int milliseconds = 60000);
    // Once the top-level window named `name` is visible (a modal dialog in its own loop,
    // say), runs `act` on it and then closes it if it is still open. An error escaping
    // `act` fails the test. Lives until the end of the test.
    void WhenShown(const QString& name, std::function<void(QWidget&)> act);
    // Runs the application the way a start without parameters does, calling `step` every
    // few milliseconds inside its message loop (and inside modal dialogs' loops) until it
    // returns true; returns Run's exit code. The fixture's application object is released
    // first, and Run releases the one it makes.
    int RunWindow(const std::function<bool()>& step);
    // The visible top-level window named `name`, or null.
    static QWidget* VisibleWindow(const QString& name);

private:
    std::string home_;
    std::vector<std::unique_ptr<QTimer>> timers_;
    TScriptedDialogs* dialogs_ = nullptr;
};

// Window tests that need the throwaway PostgreSQL server; skipped without one.
class TUiPgTest : public TUiTest {
protected:
    void SetUp() override;
    // A database made once per test binary from the demo script (scripts/demo.sql).
    static std::string DemoDatabase();
    // A new database made from the demo script.
    static std::string NewDemoDatabase();
};

#pragma once
// The main window of the window run.
#include <QMainWindow>

class TDravelon;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(TDravelon& app, QWidget* parent = nullptr);

protected:
    // The first show asks for the logon.
    void showEvent(QShowEvent* event) override;

private:
    void Logon();

    TDravelon& app_;
    bool shownBefore_ = false;
};

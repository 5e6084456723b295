#pragma once
// The main window of the window run.
#include <QMainWindow>

class TDravelon;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(TDravelon& app, QWidget* parent = nullptr);

private:
    TDravelon& app_;
};

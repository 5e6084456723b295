#pragma once
// "Log": the in-memory debug log of the run as it is now.
#include <QDialog>

class QPlainTextEdit;

class TLogViewerForm : public QDialog {
public:
    explicit TLogViewerForm(QWidget* parent);
    // Takes the log's current text and shows it modally.
    void ShowLog();

private:
    QPlainTextEdit* text_;
};

#pragma once
// "Database Information": the source database's kind and server version, with Copy.
#include <QDialog>

class QPlainTextEdit;
class TDBConvertApp;

class TDBInfoDlg : public QDialog {
public:
    TDBInfoDlg(TDBConvertApp& app, QWidget* parent);
    // Fills the text from the open connection (nothing when closed) and shows it modally.
    void ShowInfo();

private:
    TDBConvertApp& app_;
    QPlainTextEdit* text_;
};

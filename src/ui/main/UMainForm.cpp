#include "ui/main/UMainForm.h"

#include "app/UVellmar.h"

TMainForm::TMainForm(TDravelon& app, QWidget* parent) : QMainWindow(parent), app_(app) {
    setObjectName("MainForm");
    setWindowTitle(TVellmar::kTitle);
    resize(1000, 700);
}

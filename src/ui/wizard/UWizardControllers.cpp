/*
 * Looks up the controls of the map, row, output and run areas by object name and keeps plain
 * pointers to them. Each AttachTo records the page before searching it, so a missing required
 * control raises midway and leaves the later pointers as they were. The widgets are not owned
 * here, so a package is usable only while its page lives.
 */
#include "ui/wizard/UWizardControllers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

void TFieldMapUIPackage::AttachTo(QWidget* page) {
    PageWidget = page;
    Fields = Require<QTableWidget>(page, "grdFields");
    SelectAll = Require<QPushButton>(page, "btnSelectAll");
    SelectNone = Require<QPushButton>(page, "btnSelectNone");
    // Stays null on a page without this box, so users of MapColumns must test it first.
    MapColumns = Optional<QCheckBox>(page, "cbMapColumns");
}

void TItemMapUIPackage::AttachTo(QWidget* page) {
    PageWidget = page;
    Tables = Require<QTableWidget>(page, "grdTables");
    SelectAll = Require<QPushButton>(page, "btnSelectAll");
    SelectNone = Require<QPushButton>(page, "btnSelectNone");
}

void TConvertRowsSelectUIPackage::AttachTo(QWidget* page) {
    PageWidget = page;
    ConvertRows = Require<QComboBox>(page, "cbbConvertRows");
    Rows = Require<QSpinBox>(page, "edtConvertRows");
    SkipRows = Require<QSpinBox>(page, "edtSkipRows");
    SkipRowsLabel = Require<QLabel>(page, "lblSkipRows");
}

void TConvertMiscUIPackage::AttachTo(QWidget* page) {
    PageWidget = page;
    ErrorsToAllow = Require<QSpinBox>(page, "edtErrorsToAllow");
    LogFile = Require<QLineEdit>(page, "edtLogFile");
}

void TOutputUIPackage::AttachTo(QWidget* page) {
    PageWidget = page;
    Progress = Require<QProgressBar>(page, "pbConvert");
    Message = Require<QLabel>(page, "lblMessage");
    Notify = Require<QLabel>(page, "lblNotify");
    Percent = Require<QLabel>(page, "lblPercent");
    Output = Require<QListWidget>(page, "memOutput");
}

void TConvertExecuteUIPackage::AttachTo(QWidget* page) {
    PageWidget = page;
    Outputs.AttachTo(page);
    View = Require<QPushButton>(page, "btnView");
}

void TNItemConvertExecuteUIPackage::AttachTo(QWidget* page) {
    // The inherited controls come first, so a missing one raises before any batch control is
    // searched.
    TConvertExecuteUIPackage::AttachTo(page);
    BatchProgress = Require<QProgressBar>(page, "pbBatch");
    BatchMessage = Require<QLabel>(page, "lblBatchMessage");
    BatchNotify = Require<QLabel>(page, "lblBatchNotify");
    BatchPercent = Require<QLabel>(page, "lblBatchPercent");
}

/*
 * Moves values between the controls of a page area and its option model, and passes changes up to
 * an owner. A control's signal reaches the view, then ViewChanged, which stores the values before
 * NotifyChange tells the outside. Loading, saving and checking run down the tree of
 * sub-controllers, and the form mapper starts them for each controller of a wizard.
 */
#include "ui/wizard/UWizardFramework.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "app/UVellmar.h"
#include "engine/UDataConvertModel.h"
#include "platform/ULog.h"
#include "ui/UDialogService.h"
#include "ui/UQtText.h"

TDataConvertView::~TDataConvertView() {
    // The handlers capture this view, while the controls belong to the page and can outlive it.
    for (const QMetaObject::Connection& connection : Connections) QObject::disconnect(connection);
}

void TDataConvertView::DoChange(QObject* sender) {
    if (OnChange) OnChange(sender);
}

TDataConvertController::~TDataConvertController() = default;

void TDataConvertController::InitUIForSubControllers() {
    if (!Subs.empty())
        throw EVellmarError("Should inherited InitUIForSubControllers for " +
                            ClassNameOf(typeid(*this)));
}

void TDataConvertController::Init(TUIPackage* container) {
    ContainerPackage = container;
    CreateView();
    // Set after CreateView, so signals raised while the view is being built find no callback and
    // are dropped.
    if (ViewObject) ViewObject->SetChangeCallback([this](QObject* sender) { ViewChanged(sender); });
    InitUIForSubControllers();
}

void TDataConvertController::ViewChanged(QObject*) {
    ViewToOptions();
    NotifyChange(this);
}

void TDataConvertController::NotifyChange(TDataConvertController* sender) {
    // Without a callback the model is not refreshed either.
    if (!OnChange) return;
    if (Options) Options->Refresh();
    OnChange(sender);
}

void TDataConvertController::LoadSessionOptions() {
    try {
        OptionsToView();
        // Parents load before their parts; SaveSessionOptions runs the other way, so a parent's
        // ViewToOptions has the last word on shared options.
        for (auto& sub : Subs) sub->LoadSessionOptions();
    } catch (const std::exception& e) {
        TLog::Global().Error("Class: " + ClassNameOf(typeid(*this)) + ".LoadSessionOptions, " +
                             e.what());
        throw EVellmarError("Can not load session");
    }
}

void TDataConvertController::SaveSessionOptions() {
    try {
        for (auto& sub : Subs) sub->SaveSessionOptions();
        ViewToOptions();
    } catch (const std::exception& e) {
        TLog::Global().Error("Class: " + ClassNameOf(typeid(*this)) + ".SaveSessionOptions, " +
                             e.what());
        throw EVellmarError("Can not save session");
    }
}

bool TDataConvertController::Validate() {
    // The first refusal ends the check, so the user meets one message and not a series.
    if (ViewObject && !ViewObject->CheckInput()) return false;
    if (!CheckOptions()) return false;
    for (auto& sub : Subs)
        if (!sub->Validate()) return false;
    return true;
}

void TDataConvertController::Commit() {
    SaveSessionOptions();
    // The null sender marks a commit of the whole tree, so callbacks must accept null.
    NotifyChange(nullptr);
}

void TDataConvertController::ApplyPendingInput() {
    for (auto& sub : Subs) sub->ApplyPendingInput();
}

void TConvertSessionFormMapper::LoadAll() {
    for (TDataConvertController* controller : Controllers) controller->LoadSessionOptions();
}

void TConvertSessionFormMapper::SaveAll() {
    for (TDataConvertController* controller : Controllers) controller->SaveSessionOptions();
}

bool TConvertSessionFormMapper::ValidateAll() {
    for (TDataConvertController* controller : Controllers)
        if (!controller->Validate()) return false;
    return true;
}

void ShowCheckMessage(QWidget* control, const std::string& text) {
    Dialogs().ShowMessage(control ? control->window() : nullptr, TMessageKind::Information,
                          TVellmar::kTitle, ToQString(text));
    if (control) control->setFocus();
}

void FillCheckedList(QTableWidget& grid, const std::vector<std::string>& names) {
    // Dropping to zero rows deletes the old items, so no earlier check state or extra column
    // survives a refill.
    grid.setRowCount(0);
    grid.setRowCount(static_cast<int>(names.size()));
    for (int r = 0; r < static_cast<int>(names.size()); ++r) {
        auto* include = new QTableWidgetItem;
        include->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        include->setCheckState(Qt::Checked);
        grid.setItem(r, 0, include);
        auto* name = new QTableWidgetItem(ToQString(names[static_cast<size_t>(r)]));
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid.setItem(r, 1, name);
    }
}

bool IsCellChecked(const QTableWidget& grid, int row, int column) {
    // The cell must already hold an item, as those from FillCheckedList do; item() gives null for
    // an empty cell.
    return grid.item(row, column)->checkState() == Qt::Checked;
}

void SetCellChecked(QTableWidget& grid, int row, int column, bool on) {
    grid.item(row, column)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void ConnectFolderBrowse(QPushButton* button, QLineEdit* box, QWidget* dialogParent) {
    ConnectGuarded(button, &QPushButton::clicked, button, [box, dialogParent](bool) {
        std::optional<QString> chosen =
            Dialogs().ChooseFolder(dialogParent, "Data Folder", box->text());
        // A cancelled dialog leaves the box as it was.
        if (chosen) box->setText(*chosen);
    });
}

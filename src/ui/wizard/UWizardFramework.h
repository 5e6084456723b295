#pragma once
// The small framework behind every wizard page: a UI package finds the controls of one page
// area by name, a view wraps them and reports their changes, and a controller copies values
// between the view and one option model. Controllers nest; the form mapper loads, saves and
// checks the controllers of one wizard at once.
#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/UDataConvertModel.h"
#include "platform/UExceptions.h"
#include "platform/UObject.h"
#include "session/USessionManager.h"
#include "ui/UEventGuard.h"

// The control named `name` on the page; raises "Can not find '<name>' in '<page name>'"
// when there is none.
template <class T>
T* RequireControl(QWidget* page, const char* name) {
    T* control = page->findChild<T*>(name);
    if (!control)
        throw EVellmarError("Can not find '" + std::string(name) + "' in '" +
                            page->objectName().toStdString() + "'");
    return control;
}

// Finds the controls of one page area by name.
class TUIPackage : public TObject {
public:
    virtual void AttachTo(QWidget* page) = 0;
    QWidget* Page() const { return PageWidget; }

protected:
    template <class T>
    static T* Require(QWidget* page, const char* name) {
        return RequireControl<T>(page, name);
    }
    template <class T>
    static T* Optional(QWidget* page, const char* name) {
        return page->findChild<T*>(name);
    }

    QWidget* PageWidget = nullptr;
};

// A package of an area that has no controls of its own.
class TPartUIPackage : public TUIPackage {
public:
    void AttachTo(QWidget* page) override { PageWidget = page; }
};

// Wraps the controls of one area and reports their changes to its controller. Loading
// values into the controls suspends the reports, so a load never reads as a user's change.
class TDataConvertView {
public:
    using TChange = std::function<void(QObject* sender)>;

    virtual ~TDataConvertView();
    // The view's own check before a page is left; it shows its own message.
    virtual bool CheckInput() { return true; }

    void SetChangeCallback(TChange callback) { OnChange = std::move(callback); }
    void DoChange(QObject* sender);
    void DisableEvents() { Suspended = true; }
    void EnableEvents() { Suspended = false; }
    bool EventsSuspended() const { return Suspended; }
    // "control.event" of every registered event, in order.
    const std::vector<std::string>& RegisteredEvents() const { return Events; }

protected:
    // The view's handler of the control's signal reports a change unless suspended.
    template <class Control, class Signal>
    void RegisterEvent(Control* control, Signal signal, const char* eventName) {
        Events.push_back(control->objectName().toStdString() + "." + eventName);
        Connections.push_back(ConnectGuarded(control, signal, control, [this, control](auto&&...) {
            if (!Suspended) DoChange(control);
        }));
    }

private:
    std::vector<std::string> Events;
    TChange OnChange;
    bool Suspended = false;
    std::vector<QMetaObject::Connection> Connections;
};

// Copies between a view and an option model; sub-controllers handle the parts of its area.
class TDataConvertController : public TObject {
public:
    using TChange = std::function<void(TDataConvertController* sender)>;

    ~TDataConvertController() override;

    virtual void ViewToOptions() {}
    virtual void OptionsToView() {}
    virtual void CreateView() {}
    // Raises "Should inherited InitUIForSubControllers for <class>" when sub-controllers
    // exist: a controller that has them must say how they meet its area.
    virtual void InitUIForSubControllers();
    virtual bool CheckOptions() { return true; }
    virtual void SetOptions(TDataConvertModel* options) { Options = options; }

    // Keeps the container, creates the view and wires its changes, then the sub-controllers.
    void Init(TUIPackage* container);
    // Takes the view's values, then tells the model and the owner.
    virtual void ViewChanged(QObject* sender);
    // Tells the model it changed, then the owner of the callback (when there is one).
    void NotifyChange(TDataConvertController* sender);
    // Errors are logged with the class and raised as "Can not load session".
    void LoadSessionOptions();
    // Errors are logged with the class and raised as "Can not save session".
    void SaveSessionOptions();
    bool Validate();
    void Commit();
    // Takes what the user typed but no event has taken yet (a query not yet shown), so the
    // pages after this one see it; sub-controllers first.
    virtual void ApplyPendingInput();

    void SetChangeCallback(TChange callback) { OnChange = std::move(callback); }
    TDataConvertModel* OptionsModel() const { return Options; }
    TDataConvertView* View() const { return ViewObject.get(); }
    TUIPackage* Container() const { return ContainerPackage; }
    const std::vector<std::unique_ptr<TDataConvertController>>& SubControllers() const {
        return Subs;
    }

protected:
    template <class T>
    T& AddSub(std::unique_ptr<T> controller) {
        T& typed = *controller;
        Subs.push_back(std::move(controller));
        return typed;
    }
    // The model as the controller's own option class; raises the cast error otherwise.
    template <class T>
    T& OptionsAs() const {
        if (auto* typed = dynamic_cast<T*>(Options)) return *typed;
        throw EVellmarError(
            "Cast Error: TDataConvertModel to " + ClassNameOf<T>() +
            ", Real type: " + (Options ? ClassNameOf(typeid(*Options)) : std::string("nil")));
    }
    // The area's controls as the controller's own package class; raises the cast error
    // otherwise.
    template <class T>
    T& ContainerAs() const {
        if (auto* typed = dynamic_cast<T*>(ContainerPackage)) return *typed;
        throw EVellmarError(
            "Cast Error: TUIPackage to " + ClassNameOf<T>() + ", Real type: " +
            (ContainerPackage ? ClassNameOf(typeid(*ContainerPackage)) : std::string("nil")));
    }
    // The view made over the area's controls (and any further arguments of its constructor).
    template <class TView, class TPackage, class... Args>
    void MakeView(Args&&... args) {
        ViewObject = std::make_unique<TView>(ContainerAs<TPackage>(), std::forward<Args>(args)...);
    }
    // Runs `work` with the view's change reports off; a caller that had switched them off
    // already keeps them off.
    template <class Work>
    void Quietly(Work&& work) {
        if (!ViewObject || ViewObject->EventsSuspended()) return work();
        ViewObject->DisableEvents();
        try {
            work();
        } catch (...) {
            ViewObject->EnableEvents();
            throw;
        }
        ViewObject->EnableEvents();
    }

    TChange OnChange;
    TUIPackage* ContainerPackage = nullptr;
    TDataConvertModel* Options = nullptr;
    std::unique_ptr<TDataConvertView> ViewObject;

private:
    std::vector<std::unique_ptr<TDataConvertController>> Subs;
};

// Loads, saves and checks the controllers of one wizard, in the configuration's order.
class TConvertSessionFormMapper : public TSessionFormMapper {
public:
    void Add(TDataConvertController* controller) { Controllers.push_back(controller); }
    void LoadAll();
    void SaveAll();
    // Stops at the first controller that refuses.
    bool ValidateAll();

    void FormToModels() override { SaveAll(); }
    void ModelsToForm() override { LoadAll(); }
    bool ValidatePages() override { return ValidateAll(); }

private:
    std::vector<TDataConvertController*> Controllers;
};

// Shows a check's message over the page and moves the focus to the control.
void ShowCheckMessage(QWidget* control, const std::string& text);

class QLineEdit;
class QPushButton;
class QTableWidget;

// Fills the list with one row per name, checked, the box in column 0 and the name (read-only)
// in column 1.
void FillCheckedList(QTableWidget& grid, const std::vector<std::string>& names);
// The check box of a grid cell made as a check item.
bool IsCellChecked(const QTableWidget& grid, int row, int column);
void SetCellChecked(QTableWidget& grid, int row, int column, bool on);
// Makes the "..." button pick a folder (through the dialog service) into the box.
void ConnectFolderBrowse(QPushButton* button, QLineEdit* box, QWidget* dialogParent);

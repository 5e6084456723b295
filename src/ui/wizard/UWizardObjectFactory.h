#pragma once
// The window side of the session object factory: pages, UI packages, controllers, view
// configurations and wizards, made from the factory's class tables (the core cannot hand
// out Qt types). Classes named in the tables are created through the class registry.
#include <memory>
#include <string>

class QWidget;
class TConvertSession;
class TConvertSessionExecuteController;
class TConvertSessionObjectFactory;
class TConvertSessionViewConfiguration;
class TConvertTypeOptions;
class TConvertUIPackage;
class TConvertWizard;
class TDataConvertController;
class TDestSetContainController;
class TDestSetController;
class TFieldMapController;
class TFileDestController;
class TFileExportController;
class TItemMapController;
class TItemMapDestColumnController;
class TItemMapSourceColumnController;
class TPreviewController;
class TSessionManager;
class TSourceController;
class TSourceSetController;
class TUIPackage;

namespace WizardFactory {

// The program's session object factory.
TConvertSessionObjectFactory& SessionFactory();

// By type word through the class tables.
std::unique_ptr<TUIPackage> NewSourceUIPackage(const std::string& sourceType);
std::unique_ptr<TSourceController> NewSourceController(const std::string& sourceType);
std::unique_ptr<TUIPackage> NewSourceSetChoiceUIPackage(const std::string& sourceType);
std::unique_ptr<TDataConvertController> NewSourceSetChoiceController(const std::string& sourceType);
std::unique_ptr<TUIPackage> NewDestUIPackage(const std::string& destType);
std::unique_ptr<TFileDestController> NewDestController(const std::string& destType);
std::unique_ptr<TUIPackage> NewFileExportUIPackage(const std::string& destType);
std::unique_ptr<TFileExportController> NewFileExportController(const std::string& destType);
std::unique_ptr<TUIPackage> NewDestSetContainUIPackage(const std::string& destType);
std::unique_ptr<TDestSetContainController> NewDestSetContainController(const std::string& destType);

// By convert type.
std::unique_ptr<TUIPackage> NewSourceAreaUIPackage(const TConvertTypeOptions& convertType);
std::unique_ptr<TUIPackage> NewDestAreaUIPackage(const TConvertTypeOptions& convertType);
std::unique_ptr<TSourceSetController> NewSourceSetController(
    const TConvertTypeOptions& convertType);
std::unique_ptr<TDestSetController> NewDestSetController(const TConvertTypeOptions& convertType);
std::unique_ptr<TUIPackage> NewItemMapUIPackage(const TConvertTypeOptions& convertType);
// None for an invalid convert type.
std::unique_ptr<TItemMapController> NewItemMapController(const TConvertTypeOptions& convertType);
// The columns of the many-to-many item map: tables only ("TableSet"; any other word raises
// "TDravelonSessionObjectFactory.NewItemMapSourceColumnController Error SourceType: "), the
// file destinations with both display switches on, and the fields column that does nothing.
std::unique_ptr<TItemMapSourceColumnController> NewItemMapSourceColumnController(
    const std::string& sourceType);
std::unique_ptr<TItemMapDestColumnController> NewItemMapDestColumnController(
    const std::string& destType);
std::unique_ptr<TDataConvertController> NewItemMapFieldsConfigColumnController();
std::unique_ptr<TUIPackage> NewFieldMapUIPackage(const TConvertTypeOptions& convertType);
std::unique_ptr<TFieldMapController> NewFieldMapController(const TConvertTypeOptions& convertType);
std::unique_ptr<TUIPackage> NewPreviewUIPackage(const TConvertTypeOptions& convertType);
std::unique_ptr<TPreviewController> NewPreviewController(const TConvertTypeOptions& convertType);
std::unique_ptr<TUIPackage> NewExecuteUIPackage(const TConvertTypeOptions& convertType);
std::unique_ptr<TConvertSessionExecuteController> NewExecuteController(
    const TConvertTypeOptions& convertType);
std::unique_ptr<TConvertUIPackage> NewConvertUIPackage(const TConvertTypeOptions& convertType);
std::unique_ptr<TConvertSessionViewConfiguration> NewViewConfiguration(TConvertSession& session,
                                                                       TConvertUIPackage& package,
                                                                       TSessionManager& manager);
// Logs "NewWizard, ConvertTypeOptions, " + the convert type at debug level first.
std::unique_ptr<TConvertWizard> NewWizard(const TConvertTypeOptions& convertType);

}  // namespace WizardFactory

// Makes the packages and controllers named in the class tables creatable by name
// (idempotent) and installs the main window's wizard launcher.
void RegisterWizardUnits();

#pragma once
// How the main window starts a session wizard. The wizard library installs the launcher at
// start-up; the main window only says which kind of session (convert type options) and,
// when a saved session is opened, its file.
#include <functional>
#include <string>

class QWidget;
class TConvertTypeOptions;

// Starts the wizard of the options over `owner` and returns when it is done. An empty
// `sessionFile` starts a new session; otherwise the wizard loads that file and opens its
// summary page.
using TWizardLauncher = std::function<void(QWidget* owner, const TConvertTypeOptions& options,
                                           const std::string& sessionFile)>;

void SetWizardLauncher(TWizardLauncher launcher);
// The launcher in use; empty until the wizard library installs one.
const TWizardLauncher& WizardLauncher();

/*
 * Keeps the single hook table, made on first use so that start-up code can install hooks in any
 * order.
 */
#include "ui/main/UMainWindowHooks.h"

#include "ui/UDialogService.h"

TMainWindowHooks& MainWindowHooks() {
    static TMainWindowHooks hooks;
    return hooks;
}

void ReportMissingWindow(QWidget* owner, const QString& window) {
    Dialogs().ShowMessage(owner, TMessageKind::Information, "Vellmar",
                          "The " + window + " is not part of this build.");
}

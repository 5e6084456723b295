#include "ui/USSHHostKeyQuestion.h"

#include <QApplication>

#include "ui/UDialogService.h"
#include "ui/UQtText.h"

bool TSSHHostKeyQuestion::ConfirmHostKey(const std::string& text, const std::string&) {
    // The window in front is looked up on the windows' thread too.
    return OnWindowThread([&text] {
        return Dialogs().AskOkCancel(QApplication::activeWindow(), "Confirm", ToQString(text),
                                     TDialogButton::Cancel);
    });
}

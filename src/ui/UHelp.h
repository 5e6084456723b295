#pragma once
// The program's local help pages (docs/help/ beside the program, or in the source tree of a
// build that was not installed).
#include <QString>

class QWidget;

// The page's path, or empty when no copy of the page exists.
QString HelpPagePath(const QString& topic);
// Opens the page in the desktop's viewer; a missing page or a viewer that cannot start is
// said in a message box.
void ShowHelpPage(QWidget* parent, const QString& topic);

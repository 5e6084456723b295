#pragma once
// The fixture of the map and summary tests: the wizard fixture plus a schema "maps" of small
// tables whose names and values the map rules care about, and a schema "mapset" of two
// similar tables for the tables-to-files sessions.
#include <string>

#include "ui/wizard/UWizardTestSupport.h"

class TMapsTest : public TWizardTest {
protected:
    void SetUp() override;
    // The wizard's save of all pages, then the session file.
    static void SaveSession(TConvertWizard& wizard, const std::string& file);
};

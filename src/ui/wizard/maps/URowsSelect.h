#pragma once
// The rows selection of the summary page: all rows, or a number of rows after skipping some.
#include "ui/wizard/UWizardControllers.h"

class TConvertRowsSelectView : public TDataConvertView {
public:
    // Starts on "All" with the count boxes hidden.
    explicit TConvertRowsSelectView(TConvertRowsSelectUIPackage& package);
    // The row count and skip boxes show for "Part" only.
    void ShowPart(bool on);
    TConvertRowsSelectUIPackage& Package;
};

// Bound to the session's rows-select options; with no change callback of its own, a change
// of the view is stored at once and goes no further.
class TConvertRowsSelectController : public TDataConvertController {
public:
    void CreateView() override;
    void ViewToOptions() override;
    void OptionsToView() override;
};

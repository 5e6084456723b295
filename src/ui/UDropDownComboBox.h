#pragma once
// A combo box that says when its list is about to drop down, so the list can be filled
// (from the server, say) only when someone looks at it.
#include <QComboBox>
#include <functional>

class TDropDownComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Runs before the list shows.
    std::function<void()> OnDropDown;

    void showPopup() override {
        if (OnDropDown) OnDropDown();
        QComboBox::showPopup();
    }
};

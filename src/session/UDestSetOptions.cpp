/*
 * Puts one interface over the two kinds of destination set. A one-item set saves, loads and
 * compares the destination options themselves. A many-item set does this with its contain options
 * only, and ConfigItem uses them to fill the destination options for each item.
 */
#include "session/UDestSetOptions.h"

#include "session/USessionObjectFactory.h"

TDestSetOptions::TDestSetOptions(const std::string& destType, TConvertSessionObjectFactory& factory)
    : DestTypeValue(destType), Dest(factory.NewDestOptions(destType)) {}

void T1ItemDestSetOptions::SaveToFile(TIniFile& file, const std::string& section) const {
    Dest->SaveToFile(file, section);
}

void T1ItemDestSetOptions::LoadFromFile(const TIniFile& file, const std::string& section) {
    Dest->LoadFromFile(file, section);
    Dest->Refresh();
}

bool T1ItemDestSetOptions::Equals(const TDataConvertModel& other) const {
    const auto* o = SameClass(*this, other);
    return o && Dest->Equals(*o->Dest);
}

// Both objects are made from the same word because they must fit: the Excel contain options, for
// example, raise when given destination options of another format.
TNItemDestSetOptions::TNItemDestSetOptions(const std::string& destType,
                                           TConvertSessionObjectFactory& factory)
    : TDestSetOptions(destType, factory), Contain(factory.NewDestSetContainOptions(destType)) {}

void TNItemDestSetOptions::SaveToFile(TIniFile& file, const std::string& section) const {
    Contain->SaveToFile(file, section);
}

void TNItemDestSetOptions::LoadFromFile(const TIniFile& file, const std::string& section) {
    Contain->LoadFromFile(file, section);
}

bool TNItemDestSetOptions::Equals(const TDataConvertModel& other) const {
    const auto* o = SameClass(*this, other);
    return o && Contain->Equals(*o->Contain);
}

void TNItemDestSetOptions::ConfigItem(const TReferableItems& names) {
    // The contain options set the item's values first, so that Refresh works on this item and not
    // on the previous one.
    Contain->ConfigItem(*Dest, names);
    Dest->Refresh();
}

#pragma once
// Root of every class that can be created by its registered name.
#include <string>
#include <typeinfo>

class TObject {
public:
    virtual ~TObject() = default;
};

// A class created with an owner; the owner is passed on, never taken over.
class TComponent : public TObject {
public:
    explicit TComponent(TObject* owner = nullptr) : owner_(owner) {}
    TObject* Owner() const { return owner_; }

private:
    TObject* owner_;
};

// The class name of a type without namespaces ("TPostgresDBHelper").
std::string ClassNameOf(const std::type_info& type);
template <class T>
std::string ClassNameOf() {
    return ClassNameOf(typeid(T));
}

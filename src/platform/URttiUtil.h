#pragma once
// The class registry: classes made creatable by their qualified name
// ("UPostgresDBHelper.TPostgresDBHelper"). Registration is explicit, one call per class at
// start-up, so nothing depends on static initialisers that a linker may drop.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/UExceptions.h"
#include "platform/UObject.h"

// "Postgres", "MsSql", "Mysql", "Sqlite" or "DBF" for a text naming one of them (any
// letter case, any surrounding text); any other text comes back unchanged.
std::string NormalizeDBKind(const std::string& text);
// "U" + kind + role + "." + "T" + kind + role, with the kind normalised first.
std::string QualifiedClassName(const std::string& kind, const std::string& role);

class TRttiUtil {
public:
    using TCreator = std::function<std::unique_ptr<TObject>(TObject* owner)>;

    // Makes T creatable under `qualifiedName`; T is built with an owner when it takes one.
    template <class T>
    static void RegisterType(const std::string& qualifiedName) {
        static_assert(std::is_base_of_v<TObject, T>);
        RegisterCreator(qualifiedName, [](TObject* owner) -> std::unique_ptr<TObject> {
            if constexpr (std::is_constructible_v<T, TObject*>)
                return std::make_unique<T>(owner);
            else
                return std::make_unique<T>();
        });
    }
    static void RegisterCreator(const std::string& qualifiedName, TCreator creator);
    static bool IsRegistered(const std::string& qualifiedName);

    // Creates a registered class; an unknown name is logged at error level and raises
    // "Can not find class type: " + name.
    static std::unique_ptr<TObject> CreateInstance(const std::string& qualifiedName);
    static std::unique_ptr<TObject> CreateComponent(const std::string& qualifiedName,
                                                    TObject* owner);

    // Creates a registered class and checks that it is a T; otherwise raises
    // "Cast Error: TObject to <T>, Real type: <class>" and hands nothing out.
    template <class T>
    static std::unique_ptr<T> CreateAs(const std::string& qualifiedName) {
        return Cast<T>(CreateInstance(qualifiedName), "TObject");
    }
    template <class T>
    static std::unique_ptr<T> CreateComponentAs(const std::string& qualifiedName, TObject* owner) {
        return Cast<T>(CreateComponent(qualifiedName, owner), "TComponent");
    }

private:
    template <class T>
    static std::unique_ptr<T> Cast(std::unique_ptr<TObject> object, const char* sourceType) {
        if (auto* typed = dynamic_cast<T*>(object.get())) {
            object.release();
            return std::unique_ptr<T>(typed);
        }
        const TObject& real = *object;
        throw EVellmarError(std::string("Cast Error: ") + sourceType + " to " + ClassNameOf<T>() +
                            ", Real type: " + ClassNameOf(typeid(real)));
    }
    static std::map<std::string, TCreator>& Creators();
};

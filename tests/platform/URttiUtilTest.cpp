/*
 * Checks how a database description becomes a kind word, how that word forms a qualified class
 * name, and how registered names become objects. A class has to be registered under its name
 * before a create call can find it; the new object is then checked against the type asked for. A
 * wrong type and an unknown name both end in an exception whose exact text is compared.
 */
#include <gtest/gtest.h>

#include "platform/ULog.h"
#include "platform/URttiUtil.h"

TEST(RttiUtil, KindWordsAndQualifiedNames) {
    struct Case {
        const char* text;
        const char* kind;
    } cases[] = {{"PostgreSQL 15.4", "Postgres"},
                 {"POSTGRES", "Postgres"},
                 {"Sql Server", "MsSql"},
                 {"MySQL", "Mysql"},
                 {"sqlite3", "Sqlite"},
                 {"dbf", "DBF"},
                 {"Oracle", "Oracle"}};
    // Case, version numbers and endings do not matter: "PostgreSQL 15.4" and "POSTGRES" both give
    // Postgres. Each result has one fixed spelling, such as MsSql or DBF, because class names are
    // built from it.
    for (const auto& c : cases) EXPECT_EQ(NormalizeDBKind(c.text), c.kind) << c.text;
    // The kind is normalized first, so PostgreSQL and Postgres lead to the same prefix; unit and
    // class name then differ only in their leading U and T.
    EXPECT_EQ(QualifiedClassName("PostgreSQL", "DBDictionary"),
              "UPostgresDBDictionary.TPostgresDBDictionary");
    EXPECT_EQ(QualifiedClassName("Postgres", "DBHelper"), "UPostgresDBHelper.TPostgresDBHelper");
}

namespace {
class TRegistryBase : public TObject {};
class TRegistryDerived : public TRegistryBase {};
class TUnrelated : public TObject {};
// Inherits the constructors of TComponent so that it can be created with an owner.
class TOwnedThing : public TComponent {
public:
    using TComponent::TComponent;
};
class TCollector : public TLogAppender {
public:
    void Append(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};
}  // namespace

TEST(RttiUtil, CreatesRegisteredClassesAndChecksTheirType) {
    TRttiUtil::RegisterType<TRegistryDerived>("UTest.TRegistryDerived");
    TRttiUtil::RegisterType<TUnrelated>("UTest.TUnrelated");
    TRttiUtil::RegisterType<TOwnedThing>("UTest.TOwnedThing");

    // The name stands for the derived class while its base is asked for, which the type check must
    // accept.
    EXPECT_NE(TRttiUtil::CreateAs<TRegistryBase>("UTest.TRegistryDerived"), nullptr);
    // Declared before the component, so it is destroyed after it and the owner pointer stays valid
    // for the component's whole life.
    TObject owner;
    auto component = TRttiUtil::CreateComponentAs<TComponent>("UTest.TOwnedThing", &owner);
    EXPECT_EQ(component->Owner(), &owner);

    try {
        TRttiUtil::CreateAs<TRegistryBase>("UTest.TUnrelated");
        FAIL();
    } catch (const std::exception& e) {
        // The message names the type the object was held as, the type asked for and the real
        // class. For components the first of these is TComponent, as the next case shows.
        EXPECT_STREQ(e.what(), "Cast Error: TObject to TRegistryBase, Real type: TUnrelated");
    }
    try {
        TRttiUtil::CreateComponentAs<TRegistryBase>("UTest.TOwnedThing", nullptr);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Cast Error: TComponent to TRegistryBase, Real type: TOwnedThing");
    }
}

TEST(RttiUtil, UnknownNameIsLoggedAndRaised) {
    TCollector errors;
    errors.SetErrorLevel();
    TLog::Global().AddAppender(&errors);
    try {
        TRttiUtil::CreateInstance("UNope.TNope");
        // FAIL would return at once and skip RemoveAppender, leaving the global logger with the
        // address of a destroyed local; ADD_FAILURE records the failure and goes on.
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Can not find class type: UNope.TNope");
    }
    TLog::Global().RemoveAppender(&errors);
    // Comparing the whole list also shows that the error is logged exactly once.
    EXPECT_EQ(errors.lines,
              std::vector<std::string>{"[error]\tCan not find class type: UNope.TNope"});
}

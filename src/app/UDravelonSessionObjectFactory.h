#pragma once
// The session object factory of the database-to-file products: four session types (table,
// query, similar tables into one file, tables into files) and the classes of their words.
#include <memory>
#include <string>

#include "session/USessionObjectFactory.h"

class TDravelonSessionObjectFactory : public TConvertSessionObjectFactory {
public:
    TDravelonSessionObjectFactory();

    // TConvertSessionExecutor.
    // TLogConvertOutputer.
    std::unique_ptr<TOutputer> CreateOutputer(const std::string& logFile) override;

    // TTableItemMapSourceColumnOptions; any SourceType but "TableSet" fails.
    std::unique_ptr<TItemMapSourceColumnOptions> NewItemMapSourceColumnOptions(
        const std::string& sourceType) override;
    // TFileItemMapDestColumnOptions.
    std::unique_ptr<TItemMapDestColumnOptions> NewItemMapDestColumnOptions(
        const std::string& destType) override;

protected:
    void RegisterSessionFiles() override;
    void RegisterSessionSettings() override;
    void RegisterClasses() override;
};

// Makes the folder and format option classes of sessions creatable by name (idempotent);
// the database sources register themselves (RegisterDBSourceOptions).
void RegisterSessionClasses();

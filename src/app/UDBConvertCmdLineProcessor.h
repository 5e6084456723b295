#pragma once
// The command-line processor of the database-to-file products.
#include "app/UCmdLineProcessor.h"

class TDBConvertCmdLineProcessor : public TCmdLineProcessor {
protected:
    bool DoProcess() override;
};

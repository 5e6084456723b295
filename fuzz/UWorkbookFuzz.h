#pragma once
// What the XLS and XLSX targets do with a file: read it, visit every cell, and save what was
// read in both formats and read that again, which must give the same cells.
#include <string>

#include "workbook/UWorkbook.h"

namespace FuzzSupport {
void ExerciseWorkbookFile(const std::string& path, TWorkbookFormat format);
}

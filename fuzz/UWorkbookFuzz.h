#pragma once
// What the XLS and XLSX targets do with a file: read it, visit every cell, save the workbook as
// read and a copy in the other format, and read both back.
#include <string>

#include "workbook/UWorkbook.h"

namespace FuzzSupport {
void ExerciseWorkbookFile(const std::string& path, TWorkbookFormat format);
}

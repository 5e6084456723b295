#pragma once
// Workbooks read back by independent readers: Debian's /usr/bin/python3 with openpyxl (XLSX)
// and xlrd (XLS), the reader chosen by the file's content, not its name.
#include <string>
#include <vector>

namespace TestSupport {

// Runs the Python script with the arguments and answers its output (standard error
// included); a failing script fails the test.
std::string RunPython(const std::string& script, const std::vector<std::string>& args);
// Every sheet as "sheet NAME ROWSxCOLUMNS" and, with "full", each non-empty cell as
// "row,column TYPE VALUE" (TYPE n, s, b or e; numbers as Python floats, texts as Python
// literals). With "ends", only the cells of the first and the last row.
std::string Dump(const std::string& path, const std::string& mode = "full");

}  // namespace TestSupport

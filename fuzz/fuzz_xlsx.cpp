// The XLSX reader. Deflated and checksummed zip entries hide their XML from the fuzzer, so an
// input is read as the package's parts, each introduced by a line "@@" + part name, and
// zipped here uncompressed:
//   @@[Content_Types].xml
//   <?xml ...
//   @@xl/workbook.xml
//   ...
// An input that starts with "PK" is taken as the zip file itself.
#include <minizip/zip.h>

#include "UFuzzSupport.h"
#include "UWorkbookFuzz.h"

using namespace FuzzSupport;

namespace {

std::string ZipParts(std::string_view input) {
    std::string path = ScratchDir() + "/fuzz.xlsx";
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    Require(zip != nullptr, "the scratch zip can be created");
    std::string text = "\n" + std::string(input);
    size_t at = text.find("\n@@");
    while (at != std::string::npos) {
        size_t next = text.find("\n@@", at + 3);
        std::string_view part = std::string_view(text).substr(
            at + 3, next == std::string::npos ? std::string::npos : next - at - 3);
        size_t lineEnd = part.find('\n');
        std::string name(part.substr(0, lineEnd));
        std::string_view content =
            lineEnd == std::string_view::npos ? std::string_view() : part.substr(lineEnd + 1);
        if (!name.empty() && name.find('\0') == std::string::npos) {
            zip_fileinfo info{};
            Require(zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                          0, 0, 0) == ZIP_OK,
                    "a part can be added");
            zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size()));
            zipCloseFileInZip(zip);
        }
        at = next;
    }
    Require(zipClose(zip, nullptr) == ZIP_OK, "the scratch zip can be written");
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input = AsText(data, size);
    std::string path =
        input.substr(0, 2) == "PK" ? WriteScratchFile("fuzz.xlsx", input) : ZipParts(input);
    ExerciseWorkbookFile(path, TWorkbookFormat::Xlsx);
    return 0;
}

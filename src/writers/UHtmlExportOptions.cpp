#include "writers/UHtmlExportOptions.h"

#include "db/URttiUtil.h"

THtmlWriter* THtmlExportOptions::CreateWriter() {
    WriterObject = std::make_unique<THtmlWriter>();
    return WriterObject.get();
}

void RegisterHtmlExportOptions() {
    const char* name = "UHtmlExportOptions.THtmlExportOptions";
    if (!TRttiUtil::IsRegistered(name)) TRttiUtil::RegisterType<THtmlExportOptions>(name);
}

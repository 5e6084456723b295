#pragma once
// The bad-record file: the raw values of every row that failed to be written, as CSV.
// The file is created at the first bad row and deleted again when an item had none.
// Its own failures are logged and never reach the conversion.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/UBadRecordFile.h"
#include "engine/UDataReader.h"
#include "writers/UTxtWriter.h"

class TBadFileCreator : public TBadRecordFile {
public:
    TBadFileCreator();

    void Init(TDataReader* reader) override;
    void StartCreate() override { WrittenFlag = false; }
    void OpenBadFile();
    void WriteRecord() override;
    void CloseBadFile();
    void Finish() override;

    bool Written() const override { return WrittenFlag; }
    bool IsOpen() const { return OpenFlag; }
    const std::string& FileName() const override { return Name; }

private:
    std::string Name;
    bool WrittenFlag = false;
    bool OpenFlag = false;
    TDataReader* Reader = nullptr;
    std::unique_ptr<TTxtWriter> Writer;
    int32_t ColumnCount = 0;
};

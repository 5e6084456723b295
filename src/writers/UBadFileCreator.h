#pragma once
// The bad-record file: the raw values of every row that failed to be written, as CSV.
// The file is created at the first bad row and deleted again when an item had none.
// Its own failures are logged and never reach the conversion.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/UDataReader.h"
#include "writers/UTxtWriter.h"

class TBadFileCreator {
public:
    TBadFileCreator();

    // Takes the file name, header choice and column names of the opened reader.
    void Init(TDataReader* reader);
    void StartCreate() { WrittenFlag = false; }
    void OpenBadFile();
    // Copies the reader's current row into the file.
    void WriteRecord();
    void CloseBadFile();
    // Closes the file, and deletes it when no bad row went into it.
    void Finish();

    bool Written() const { return WrittenFlag; }
    bool IsOpen() const { return OpenFlag; }
    const std::string& FileName() const { return Name; }

private:
    std::string Name;
    bool WrittenFlag = false;
    bool OpenFlag = false;
    TDataReader* Reader = nullptr;
    std::unique_ptr<TTxtWriter> Writer;
    int32_t ColumnCount = 0;
};

#pragma once
// Where the converter copies the rows that failed to be written, so the user can see and
// load them again. The writers layer provides the file; the engine sees only this contract.
#include <string>

class TDataReader;

class TBadRecordFile {
public:
    virtual ~TBadRecordFile() = default;
    // Takes the file name, header choice and column names of the opened reader.
    virtual void Init(TDataReader* reader) = 0;
    // Begins an item: no bad row written yet.
    virtual void StartCreate() = 0;
    // Copies the reader's current row into the file.
    virtual void WriteRecord() = 0;
    // Closes the file, and removes it when no bad row went into it.
    virtual void Finish() = 0;
    virtual bool Written() const = 0;
    virtual const std::string& FileName() const = 0;
};

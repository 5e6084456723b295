/*
 * Describes a reader's position and class in text, and opens the whole source when no reader
 * overrides OpenFirst.
 */
#include "engine/UDataReader.h"

std::string TDataReader::GetPositionText() {
    return " Row " + std::to_string(RecordIndex);
}

std::string TDataReader::GetInfo() {
    return "DataReader class " + ClassNameOf(typeid(*this)) + "\r\n Desc: " + GetDesc();
}

void TDataReader::OpenFirst(int64_t /*rowCount*/) {
    Open();
}

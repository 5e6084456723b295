#include "engine/UDataReader.h"

std::string TDataReader::GetPositionText() {
    return " Row " + std::to_string(RecordIndex);
}

std::string TDataReader::GetInfo() {
    return "DataReader class " + ClassNameOf(typeid(*this)) + "\r\n Desc: " + GetDesc();
}

void TDataReader::OpenFirst(int32_t /*rowCount*/) {
    Open();
}

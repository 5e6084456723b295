#pragma once
// Little-endian integers and doubles in byte strings, as compound files and BIFF records
// store them. Readers check bounds before calling the getters.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace LittleEndian {

inline void Put8(std::string& b, uint8_t v) { b += static_cast<char>(v); }
inline void Put16(std::string& b, uint16_t v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>(v >> 8);
}
inline void Put32(std::string& b, uint32_t v) {
    Put16(b, static_cast<uint16_t>(v));
    Put16(b, static_cast<uint16_t>(v >> 16));
}
inline void PutDouble(std::string& b, double v) {
    char raw[8];
    std::memcpy(raw, &v, 8);
    b.append(raw, 8);
}
inline uint16_t Get16(std::string_view b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                                 static_cast<unsigned char>(b[at + 1]) << 8);
}
inline uint32_t Get32(std::string_view b, size_t at) {
    return Get16(b, at) | static_cast<uint32_t>(Get16(b, at + 2)) << 16;
}
inline uint64_t Get64(std::string_view b, size_t at) {
    return Get32(b, at) | static_cast<uint64_t>(Get32(b, at + 4)) << 32;
}
inline double GetDouble(std::string_view b, size_t at) {
    double v;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}

}  // namespace LittleEndian

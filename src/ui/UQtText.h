#pragma once
// The core's UTF-8 text and Qt's strings.
#include <QString>
#include <string>

inline QString ToQString(const std::string& text) {
    return QString::fromStdString(text);
}
inline std::string ToStdString(const QString& text) {
    return text.toStdString();
}

#include "platform/UExceptions.h"

#include <fmt/format.h>

#include <cstring>

EInOutError::EInOutError(int errorCode, const std::string& path)
    : EVellmarError(
          fmt::format("I/O error {}: {}: \"{}\"", errorCode, std::strerror(errorCode), path)),
      errorCode_(errorCode) {}

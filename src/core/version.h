#pragma once
// The program's version, as --version and the about box give it.

namespace lumeno {

inline const char* const kLumenoVersion = "2.00";

}  // namespace lumeno

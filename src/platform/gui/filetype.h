#pragma once
// The file-type description of status panel 4.
#include <string>

namespace lumeno {

// `extensionAsWritten` includes the dot (".JPG"). Order: the classes store
// (default value of key <ext>, then the default value of the key named by
// it); else the shared MIME database's comment for the file; else
// `extensionAsWritten` + " File". (The "File Folder" case of an empty
// selection is the caller's.)
std::string FileTypeDescription(const std::string& path, const std::string& extensionAsWritten);

// Only the classes-store step; "" when the store has no description.
std::string ClassesStoreTypeDescription(const std::string& extensionAsWritten);

}  // namespace lumeno

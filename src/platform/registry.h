#pragma once
// The settings store that stands in for the registry: a typed store of keys
// holding string and 32-bit integer values (and a default value, name ""),
// with case-insensitive key and value names. Each root is one REGEDIT4-style
// text file under $XDG_CONFIG_HOME/lumeno/ (default ~/.config/lumeno/),
// "user.reg" for the current user and "classes.reg" for the classes root,
// written atomically. Key paths use backslashes; a leading one is ignored.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/errors.h"

namespace lumeno {

enum class TRootKey { CurrentUser, ClassesRoot };

// Raised for a value read with the wrong type: "Invalid data type for '%s'".
class ERegistryException : public Exception {
 public:
  using Exception::Exception;
};

enum class TRegDataType { rdUnknown, rdString, rdInteger };

class TRegistry {
 public:
  explicit TRegistry(TRootKey root = TRootKey::CurrentUser);
  ~TRegistry();  // CloseKey
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  TRootKey RootKey() const { return root_; }
  void SetRootKey(TRootKey root);

  // Opens a key relative to the root; with `canCreate` a missing key (and its
  // parents) is made. Returns false when it does not exist and may not be made.
  bool OpenKey(const std::string& key, bool canCreate);
  // Writes pending changes to the file (atomically) and closes the current key.
  void CloseKey();
  bool KeyExists(const std::string& key) const;
  bool DeleteKey(const std::string& key);  // with its subkeys
  std::string CurrentPath() const { return current_; }

  bool ValueExists(const std::string& name) const;
  TRegDataType GetDataType(const std::string& name) const;
  bool DeleteValue(const std::string& name);
  std::vector<std::string> GetValueNames() const;
  std::vector<std::string> GetKeyNames() const;

  // Reads raise ERegistryException "Invalid data type for '%s'" when the value
  // exists with the other type. A missing value reads as "" or 0 (and a
  // ReadInteger of a missing value raises the same error, like the class library).
  std::string ReadString(const std::string& name) const;
  std::int32_t ReadInteger(const std::string& name) const;
  bool ReadBool(const std::string& name) const;  // any non-zero integer is true
  void WriteString(const std::string& name, const std::string& value);
  void WriteInteger(const std::string& name, std::int32_t value);
  void WriteBool(const std::string& name, bool value);

  // Folder of the store files ($XDG_CONFIG_HOME/lumeno).
  static std::string StoreFolder();
  // The file of one root: StoreFolder() + "/user.reg" or "/classes.reg".
  static std::string StoreFile(TRootKey root);
  // Writes every changed root to its file now (also done by CloseKey and at
  // destruction). Raises EFOpenError/EInOutError when a file cannot be written.
  static void FlushAll();

 private:
  TRootKey root_;
  std::string current_;  // canonical path of the open key, "" = none
  bool dirty_ = false;
};

}  // namespace lumeno

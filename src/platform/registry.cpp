#include "platform/registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <unordered_map>

#include "platform/fileio.h"
#include "platform/xdgdirs.h"

namespace lumeno {

namespace {

std::string lower(const std::string& s) {
  std::string r = s;
  for (char& c : r) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return r;
}

bool sameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && lower(a) == lower(b);
}

const char* rootName(TRootKey root) {
  return root == TRootKey::ClassesRoot ? "HKEY_CLASSES_ROOT" : "HKEY_CURRENT_USER";
}

struct RegValue {
  std::string name;  // as first written
  TRegDataType type = TRegDataType::rdString;
  std::string text;
  std::int32_t number = 0;
};

struct RegKey {
  std::string path;  // as first written, components joined by '\'
  std::vector<RegValue> values;
  std::unordered_map<std::string, std::size_t> index;  // lower-case name -> position in values

  RegValue* find(const std::string& name) {
    const auto it = index.find(lower(name));
    return it == index.end() ? nullptr : &values[it->second];
  }
  RegValue& add(RegValue value) {
    index.emplace(lower(value.name), values.size());
    values.push_back(std::move(value));
    return values.back();
  }
  bool erase(const std::string& name) {
    const auto it = index.find(lower(name));
    if (it == index.end()) return false;
    values.erase(values.begin() + std::ptrdiff_t(it->second));
    index.clear();
    for (std::size_t i = 0; i < values.size(); ++i) index.emplace(lower(values[i].name), i);
    return true;
  }
};

// A store file is refused past these: they keep a hostile file from costing
// more time or memory than any real settings could.
constexpr std::uintmax_t kMaxStoreBytes = 16u << 20;
constexpr std::size_t kMaxKeyDepth = 64;
constexpr std::size_t kMaxStoreEntries = 200000;  // keys and values

// What the file looked like when it was last read or written, so a change
// made by another instance of the program is noticed.
struct FileStamp {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  std::int64_t mtimeNs = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp stampOf(const std::string& file) {
  FileStamp s;
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return s;
  s.exists = true;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtimeNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return s;
}

// Splits "\A\\B\" into its non-empty components.
std::vector<std::string> splitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '\\') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// Text of a quoted REGEDIT4 string: backslash and quote escaped; line breaks
// escaped too, as a raw one would split the value over two lines.
std::string quote(const std::string& s) {
  std::string r = "\"";
  for (char c : s) {
    switch (c) {
      case '\\': r += "\\\\"; break;
      case '"': r += "\\\""; break;
      case '\n': r += "\\n"; break;
      case '\r': r += "\\r"; break;
      default: r += c;
    }
  }
  return r + "\"";
}

// Reads a quoted string starting at line[pos] == '"'; on success pos is past
// the closing quote.
bool unquote(const std::string& line, std::size_t& pos, std::string& out) {
  if (pos >= line.size() || line[pos] != '"') return false;
  out.clear();
  for (std::size_t i = pos + 1; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      pos = i + 1;
      return true;
    }
    if (c == '\\') {
      if (i + 1 >= line.size()) return false;
      const char e = line[++i];
      if (e == 'n') out += '\n';
      else if (e == 'r') out += '\r';
      else out += e;  // \\ and \" (and any other escaped character as itself)
    } else {
      out += c;
    }
  }
  return false;
}

class Store {
 public:
  explicit Store(TRootKey root) : root_(root) { clear(); }

  // The root key always exists; its map key is "".
  void clear() {
    keys_.clear();
    keys_.emplace("", RegKey{});
  }

  RegKey* find(const std::string& path) {
    auto it = keys_.find(canonical(path));
    return it == keys_.end() ? nullptr : &it->second;
  }

  // Finds or makes the key and its parents; the case first written stays.
  RegKey& make(const std::string& path) {
    if (auto it = keys_.find(canonical(path)); it != keys_.end()) return it->second;
    std::string display, low;
    RegKey* key = &keys_.at("");
    for (const auto& part : splitPath(path)) {
      if (!low.empty()) low += '\\';
      low += lower(part);
      auto it = keys_.find(low);
      if (it == keys_.end()) {
        RegKey k;
        k.path = display.empty() ? part : display + "\\" + part;
        it = keys_.emplace(low, std::move(k)).first;
        dirty = true;
      }
      display = it->second.path;
      key = &it->second;
    }
    return *key;
  }

  bool erase(const std::string& path) {
    const std::string low = canonical(path);
    if (low.empty() || !keys_.count(low)) return false;
    const std::string prefix = low + "\\";
    for (auto it = keys_.begin(); it != keys_.end();) {
      if (it->first == low || it->first.compare(0, prefix.size(), prefix) == 0) {
        it = keys_.erase(it);
      } else {
        ++it;
      }
    }
    dirty = true;
    return true;
  }

  std::vector<std::string> childNames(const std::string& path) const {
    const std::string low = canonical(path);
    const std::string prefix = low.empty() ? "" : low + "\\";
    std::vector<std::string> names;
    for (const auto& [k, key] : keys_) {
      if (k.empty() || k.size() <= prefix.size() || k.compare(0, prefix.size(), prefix) != 0) continue;
      if (k.find('\\', prefix.size()) != std::string::npos) continue;  // grandchild
      names.push_back(splitPath(key.path).back());
    }
    return names;
  }

  static std::string canonical(const std::string& path) {
    std::string low;
    for (const auto& part : splitPath(path)) {
      if (!low.empty()) low += '\\';
      low += lower(part);
    }
    return low;
  }

  // Reloads from disk when the file changed since it was last seen; pending
  // changes of our own win and are written over it later.
  void refresh(const std::string& file) {
    if (dirty && file == file_) return;
    const FileStamp now = stampOf(file);
    if (loaded_ && file == file_ && now == stamp_) return;
    load(file, now);
  }

  void load(const std::string& file, const FileStamp& stamp) {
    clear();
    file_ = file;
    stamp_ = stamp;
    loaded_ = true;
    dirty = false;
    if (!stamp.exists) return;
    std::string text, refusal;
    if (std::uintmax_t(stamp.size) > kMaxStoreBytes) {
      refusal = "it is larger than 16 MB";
    } else {
      try {
        const TBytes data = ReadWholeFile(file);
        text.assign(data.begin(), data.end());
      } catch (const Exception&) {
        return;  // unreadable: start empty rather than fail every read
      }
      refusal = parse(text);
    }
    dirty = false;
    if (!refusal.empty()) refuse(refusal);
  }

  void save() {
    std::string out = "REGEDIT4\n\n";
    for (const auto& [low, key] : keys_) {
      if (low.empty() && key.values.empty()) continue;
      out += "[";
      out += rootName(root_);
      if (!key.path.empty()) out += "\\" + key.path;
      out += "]\n";
      for (const auto& v : key.values) {
        out += v.name.empty() ? std::string("@") : quote(v.name);
        out += "=";
        if (v.type == TRegDataType::rdInteger) {
          char buf[32];
          std::snprintf(buf, sizeof buf, "dword:%08x", unsigned(std::uint32_t(v.number)));
          out += buf;
        } else {
          out += quote(v.text);
        }
        out += "\n";
      }
      out += "\n";
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(file_).parent_path(), ec);
    WriteFileAtomically(file_, ByteSpan(reinterpret_cast<const std::uint8_t*>(out.data()), out.size()));
    stamp_ = stampOf(file_);
    dirty = false;
  }

  bool dirty = false;

 private:
  // The file is not loaded: the defaults apply. It is kept beside as NAME.bad
  // (the first refused file only), or, where one is kept already, left as it
  // is until the settings are next written over it, as the line says.
  void refuse(const std::string& why) {
    clear();
    const std::string kept = file_ + ".bad";
    struct stat st {};
    const bool keep = ::lstat(kept.c_str(), &st) != 0 && ::rename(file_.c_str(), kept.c_str()) == 0;
    std::fprintf(stderr, "lumeno: the settings file %s is not read (%s): starting with the defaults; %s\n",
                 file_.c_str(), why.c_str(),
                 keep ? ("it is kept as " + kept).c_str() : "it is replaced when the settings are next saved");
    stamp_ = stampOf(file_);
  }

  // Reads the text into the keys; returns why the file is refused, or "".
  std::string parse(const std::string& text) {
    std::size_t entries = 0;
    const std::string rootPrefix = rootName(root_);
    RegKey* section = nullptr;  // null: outside a section of our root; lines skipped
    std::size_t start = 0;
    bool first = true;
    while (start <= text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      start = end + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (first) {
        first = false;
        if (line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
      }
      const std::size_t b = line.find_first_not_of(" \t");
      if (b == std::string::npos) continue;
      line.erase(0, b);
      if (line[0] == '[') {
        section = nullptr;
        const std::size_t close = line.rfind(']');
        if (close == std::string::npos) continue;
        const std::string name = line.substr(1, close - 1);
        if (!sameName(name.substr(0, std::min(name.size(), rootPrefix.size())), rootPrefix)) continue;
        if (name.size() > rootPrefix.size() && name[rootPrefix.size()] != '\\') continue;
        const std::string path = name.substr(rootPrefix.size());
        if (std::count(path.begin(), path.end(), '\\') > std::ptrdiff_t(kMaxKeyDepth) &&
            splitPath(path).size() > kMaxKeyDepth)
          return "a key path is deeper than 64 levels";
        const std::size_t before = keys_.size();
        section = &make(path);
        entries += keys_.size() - before;
        if (entries > kMaxStoreEntries) return "it holds more than 200000 keys and values";
        continue;
      }
      if (!section) continue;
      std::string valueName;
      std::size_t pos = 0;
      if (line[0] == '@') {
        pos = 1;
      } else if (!unquote(line, pos, valueName)) {
        continue;
      }
      if (pos >= line.size() || line[pos] != '=') continue;
      ++pos;
      RegValue v;
      v.name = valueName;
      if (pos < line.size() && line[pos] == '"') {
        if (!unquote(line, pos, v.text)) continue;
        v.type = TRegDataType::rdString;
      } else if (line.compare(pos, 6, "dword:") == 0) {
        const std::string digits = line.substr(pos + 6);
        if (digits.empty() || digits.size() > 8 ||
            digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
          continue;
        }
        v.type = TRegDataType::rdInteger;
        v.number = std::int32_t(std::uint32_t(std::strtoul(digits.c_str(), nullptr, 16)));
      } else {
        continue;  // binary and other kinds are not used by the program
      }
      if (RegValue* old = section->find(valueName)) {
        old->type = v.type;
        old->text = v.text;
        old->number = v.number;
      } else {
        section->add(std::move(v));
        if (++entries > kMaxStoreEntries) return "it holds more than 200000 keys and values";
      }
    }
    return {};
  }

  TRootKey root_;
  std::map<std::string, RegKey> keys_;
  std::string file_;
  FileStamp stamp_;
  bool loaded_ = false;
};

// One store per file, shared by every TRegistry of the process.
std::map<std::string, std::unique_ptr<Store>>& stores() {
  static std::map<std::string, std::unique_ptr<Store>> all;
  return all;
}

Store& storeFor(TRootKey root) {
  const std::string file = TRegistry::StoreFile(root);
  auto& slot = stores()[file];
  if (!slot) slot = std::make_unique<Store>(root);
  slot->refresh(file);
  return *slot;
}

[[noreturn]] void invalidType(const std::string& name) {
  throw ERegistryException("Invalid data type for '" + name + "'");
}

}  // namespace

TRegistry::TRegistry(TRootKey root) : root_(root) {}

TRegistry::~TRegistry() {
  try {
    CloseKey();
  } catch (const std::exception& e) {
    // A destructor must not throw; the settings are lost, say so.
    std::fprintf(stderr, "lumeno: the settings could not be saved: %s\n", e.what());
  }
}

void TRegistry::SetRootKey(TRootKey root) {
  if (root == root_) return;
  CloseKey();
  root_ = root;
}

std::string TRegistry::StoreFolder() { return XdgConfigHome() + "/lumeno"; }

std::string TRegistry::StoreFile(TRootKey root) {
  return StoreFolder() + (root == TRootKey::ClassesRoot ? "/classes.reg" : "/user.reg");
}

void TRegistry::FlushAll() {
  for (auto& [file, store] : stores()) {
    if (store->dirty) store->save();
  }
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  Store& s = storeFor(root_);
  const RegKey* k = s.find(key);
  if (!k) {
    if (!canCreate) return false;
    k = &s.make(key);
    dirty_ = true;
  }
  current_ = k->path;
  return true;
}

void TRegistry::CloseKey() {
  const std::string file = StoreFile(root_);
  auto it = stores().find(file);
  // Closed before the write, so a write that fails is raised once, not again
  // when this object goes (the store keeps the changes for a later write).
  const bool changed = dirty_;
  dirty_ = false;
  current_.clear();
  if (changed && it != stores().end() && it->second->dirty) it->second->save();
}

bool TRegistry::KeyExists(const std::string& key) const {
  return storeFor(root_).find(key) != nullptr;
}

bool TRegistry::DeleteKey(const std::string& key) {
  if (!storeFor(root_).erase(key)) return false;
  dirty_ = true;
  return true;
}

bool TRegistry::ValueExists(const std::string& name) const {
  RegKey* k = storeFor(root_).find(current_);
  return k && k->find(name);
}

TRegDataType TRegistry::GetDataType(const std::string& name) const {
  RegKey* k = storeFor(root_).find(current_);
  const RegValue* v = k ? k->find(name) : nullptr;
  return v ? v->type : TRegDataType::rdUnknown;
}

bool TRegistry::DeleteValue(const std::string& name) {
  Store& s = storeFor(root_);
  RegKey* k = s.find(current_);
  if (!k) return false;
  if (!k->erase(name)) return false;
  s.dirty = true;
  dirty_ = true;
  return true;
}

std::vector<std::string> TRegistry::GetValueNames() const {
  std::vector<std::string> names;
  if (RegKey* k = storeFor(root_).find(current_)) {
    for (const auto& v : k->values) names.push_back(v.name);
  }
  return names;
}

std::vector<std::string> TRegistry::GetKeyNames() const {
  return storeFor(root_).childNames(current_);
}

std::string TRegistry::ReadString(const std::string& name) const {
  RegKey* k = storeFor(root_).find(current_);
  const RegValue* v = k ? k->find(name) : nullptr;
  if (!v) return "";
  if (v->type != TRegDataType::rdString) invalidType(name);
  return v->text;
}

std::int32_t TRegistry::ReadInteger(const std::string& name) const {
  RegKey* k = storeFor(root_).find(current_);
  const RegValue* v = k ? k->find(name) : nullptr;
  if (!v || v->type != TRegDataType::rdInteger) invalidType(name);
  return v->number;
}

bool TRegistry::ReadBool(const std::string& name) const { return ReadInteger(name) != 0; }

namespace {

RegValue& valueToWrite(Store& s, const std::string& keyPath, const std::string& name) {
  RegKey& k = s.make(keyPath);
  RegValue* v = k.find(name);
  if (!v) {
    RegValue fresh;
    fresh.name = name;
    v = &k.add(std::move(fresh));
  }
  s.dirty = true;
  return *v;
}

}  // namespace

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  RegValue& v = valueToWrite(storeFor(root_), current_, name);
  v.type = TRegDataType::rdString;
  v.text = value;
  v.number = 0;
  dirty_ = true;
}

void TRegistry::WriteInteger(const std::string& name, std::int32_t value) {
  RegValue& v = valueToWrite(storeFor(root_), current_, name);
  v.type = TRegDataType::rdInteger;
  v.text.clear();
  v.number = value;
  dirty_ = true;
}

void TRegistry::WriteBool(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }

}  // namespace lumeno

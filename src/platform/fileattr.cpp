#include "platform/fileattr.h"

#include <sys/stat.h>
#include <unistd.h>

namespace lumeno {

namespace {

std::string baseName(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const std::size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace

bool FindFileInfo(const std::string& path, TSearchRec& rec) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  if (S_ISLNK(st.st_mode)) {
    struct stat target {};
    // A link stands for its target; a dangling one stays a special entry.
    if (::stat(path.c_str(), &target) == 0) st = target;
  }
  rec = TSearchRec{};
  rec.Name = baseName(path);
  rec.Time = std::int64_t(st.st_mtim.tv_sec);
  const bool regular = S_ISREG(st.st_mode);
  const bool directory = S_ISDIR(st.st_mode);
  if (regular) rec.Size = std::int64_t(st.st_size);
  int attr = 0;
  if (::access(path.c_str(), W_OK) != 0) attr |= faReadOnly;
  if (rec.Name.size() > 1 && rec.Name[0] == '.' && rec.Name != "..") attr |= faHidden;
  if (!regular && !directory) attr |= faSysFile;
  if (directory) attr |= faDirectory;
  if (regular) attr |= faArchive;
  rec.Attr = attr;
  return true;
}

int FileGetAttr(const std::string& path) {
  TSearchRec rec;
  return FindFileInfo(path, rec) ? rec.Attr : 0;
}

std::string AttributeWordText(int attr) {
  if (attr == 0) return "(none)";
  if (attr == faDirectory) return "D";
  // The table covers R, H and S in any mix, alone or with A, and nothing else.
  if ((attr & ~(faReadOnly | faHidden | faSysFile | faArchive)) != 0) return "";
  std::string text;
  auto add = [&](int bit, const char* letter) {
    if (!(attr & bit)) return;
    if (!text.empty()) text += ' ';
    text += letter;
  };
  add(faReadOnly, "R");
  add(faHidden, "H");
  add(faSysFile, "S");
  add(faArchive, "A");
  return text;
}

}  // namespace lumeno

#include "platform/keyfile.h"

#include <vector>

namespace lumeno {

namespace {

// Lines with their own line ends, so they go back byte for byte.
std::vector<std::string> splitKeepingEnds(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, next - start));
    start = next;
  }
  return lines;
}

std::string body(const std::string& line) {
  std::size_t n = line.size();
  while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) --n;
  return line.substr(0, n);
}

std::string trim(const std::string& s) {
  const std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  const std::size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

bool isGroupHeader(const std::string& b, std::string* name) {
  const std::string t = trim(b);
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
  if (name) *name = t.substr(1, t.size() - 2);
  return true;
}

// The key of an entry line, "" for blank lines and comments.
std::string keyOf(const std::string& b) {
  const std::string t = trim(b);
  if (t.empty() || t[0] == '#') return {};
  const std::size_t eq = b.find('=');
  return eq == std::string::npos ? std::string() : trim(b.substr(0, eq));
}

struct Found {
  int header = -1;     // the group's header line
  int entry = -1;      // the key's line
  int lastEntry = -1;  // the group's last entry line (or its header)
};

Found locate(const std::vector<std::string>& lines, const std::string& group, const std::string& key) {
  Found f;
  bool inGroup = false;
  for (int i = 0; i < int(lines.size()); ++i) {
    const std::string b = body(lines[i]);
    std::string name;
    if (isGroupHeader(b, &name)) {
      if (inGroup) break;  // the group ended
      inGroup = name == group;
      if (inGroup) f.header = f.lastEntry = i;
      continue;
    }
    if (!inGroup) continue;
    const std::string k = keyOf(b);
    if (k.empty()) continue;
    f.lastEntry = i;
    if (k == key && f.entry < 0) f.entry = i;
  }
  return f;
}

std::string lineEndOf(const std::string& line) {
  if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) return "\r\n";
  return "\n";
}

}  // namespace

std::optional<std::string> KeyFileValue(const std::string& text, const std::string& group, const std::string& key) {
  const std::vector<std::string> lines = splitKeepingEnds(text);
  const Found f = locate(lines, group, key);
  if (f.entry < 0) return std::nullopt;
  const std::string b = body(lines[f.entry]);
  return trim(b.substr(b.find('=') + 1));
}

std::string WithKeyFileValue(const std::string& text, const std::string& group, const std::string& key,
                             const std::optional<std::string>& value) {
  std::vector<std::string> lines = splitKeepingEnds(text);
  const Found f = locate(lines, group, key);
  if (f.entry >= 0) {
    if (value) {
      lines[f.entry] = key + "=" + *value + lineEndOf(lines[f.entry]);
    } else {
      lines.erase(lines.begin() + f.entry);
    }
  } else if (value) {
    if (f.header >= 0) {
      std::string& after = lines[f.lastEntry];
      if (after.empty() || after.back() != '\n') after += '\n';  // the file's last line had no end
      lines.insert(lines.begin() + f.lastEntry + 1, key + "=" + *value + lineEndOf(after));
    } else {
      if (!lines.empty() && lines.back().back() != '\n') lines.back() += '\n';
      lines.push_back("[" + group + "]\n");
      lines.push_back(key + "=" + *value + "\n");
    }
  }
  std::string out;
  for (const std::string& line : lines) out += line;
  return out;
}

}  // namespace lumeno

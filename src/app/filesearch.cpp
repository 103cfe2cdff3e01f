#include "app/filesearch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

#include "core/formattable.h"

namespace lumeno {

namespace {

bool sameLetter(QChar a, QChar b) { return a == b || a.toCaseFolded() == b.toCaseFolded(); }

bool hasWildcard(const QString& text) {
  return text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?'));
}

}  // namespace

bool IsSearchableName(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return false;
  const std::string ext = name.mid(dot).toLower().toStdString();
  static const std::vector<std::string> searched = SearchExtensions();
  return std::find(searched.begin(), searched.end(), ext) != searched.end();
}

bool MatchesSearchPattern(const QString& name, const QString& pattern) {
  // Greedy walk that remembers the last "*": on a mismatch the star takes one
  // more character and the walk resumes after it. No recursion, no blow-up.
  qsizetype n = 0, p = 0;
  qsizetype starAt = -1, resumeName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
      starAt = p++;
      resumeName = n;
    } else if (p < pattern.size() && (pattern[p] == QLatin1Char('?') || sameLetter(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (starAt >= 0) {
      p = starAt + 1;
      n = ++resumeName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == QLatin1Char('*')) ++p;
  return p == pattern.size();
}

QStringList SearchFileNames(const QString& folder, const QString& pattern) {
  if (pattern.isEmpty() || pattern.contains(QChar(0))) return {};
  const qsizetype slash = pattern.lastIndexOf(QLatin1Char('/'));
  const QString namePattern = slash < 0 ? pattern : pattern.mid(slash + 1);
  QString folderPart = slash < 0 ? QString() : pattern.left(slash + 1);
  if (namePattern.isEmpty() || hasWildcard(folderPart)) return {};
  // A bare word finds the names that hold it, as users of search boxes expect.
  const QString matchPattern =
      hasWildcard(namePattern) ? namePattern : QLatin1Char('*') + namePattern + QLatin1Char('*');

  QString where = folderPart.isEmpty() ? folder : QDir(folder).filePath(folderPart);
  if (where.isEmpty()) where = QStringLiteral(".");
  const QByteArray encodedFolder = QFile::encodeName(where);

  QStringList found;
  DIR* dir = ::opendir(encodedFolder.constData());
  if (!dir) return {};
  const int dirFd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const QString name = QFile::decodeName(entry->d_name);
    if (!MatchesSearchPattern(name, matchPattern) || !IsSearchableName(name)) continue;
    // A link is judged by what it points at, so a link to a folder is a
    // folder; a dangling link is no folder and is listed like a file.
    struct stat st {};
    if (::fstatat(dirFd, entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode)) continue;
    found.push_back(name);
  }
  ::closedir(dir);

  std::sort(found.begin(), found.end(), [](const QString& a, const QString& b) {
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
  });
  return found;
}

QString SearchResultPath(const QString& folder, const QString& resultName) {
  if (resultName.isEmpty() || folder.isEmpty()) return {};
  const QFileInfo info(QDir(folder).filePath(resultName));
  if (!info.exists() || info.isDir()) return {};
  return info.filePath();
}

}  // namespace lumeno

#pragma once
// The desktop's recent documents: $XDG_DATA_HOME/recently-used.xbel, the
// freedesktop bookmark file that file choosers and launchers read.
#include <QDateTime>
#include <QString>
#include <cstddef>

namespace lumeno {

// The file's path.
QString RecentFilesPath();

// The longest line of the file that is read: a bookmark's line holds one
// encoded path (at most 4,096 bytes, three times that encoded) and a few
// attributes. A file with a longer line is left alone.
inline constexpr std::size_t kMaxRecentFilesLineBytes = 65536;

// Records `file` as used now by the application `name` (started as `exec`,
// e.g. "'lumeno %u'"): a new bookmark, or the file's bookmark brought up to
// date and the application's count raised. Every other bookmark, and every
// other part of the file's one, is kept as it stands. The file is written
// through a temporary file. False when the existing file cannot be read as a
// bookmark file or holds a line longer than kMaxRecentFilesLineBytes (it is
// then left alone; the second says so on standard error) or the new one
// cannot be written.
bool AddToRecentFiles(const QString& file, const QString& name, const QString& exec,
                      const QDateTime& now = QDateTime::currentDateTimeUtc());

}  // namespace lumeno

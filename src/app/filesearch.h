#pragma once
// The "Search" page's work, without the page: which image files of a folder
// match what the user typed, and which file a clicked result opens.
#include <QString>
#include <QStringList>

namespace lumeno {

// True when the lower-cased extension of `name` (from its last ".") is one the
// search lists (SearchExtensions of the table of formats).
bool IsSearchableName(const QString& name);

// Matches a bare file name against a pattern in which "*" stands for any run
// of characters and "?" for exactly one; every other character stands for
// itself (a "[" is no set). Letter case is ignored, as the file list's mask
// ignores it. Takes time proportional to name length times pattern length,
// however many "*" the pattern holds.
bool MatchesSearchPattern(const QString& name, const QString& pattern);

// The bare names of the entries that match `pattern`, taken in `folder` when
// the pattern is relative: hidden and special entries included, directories
// (also links to directories) left out, only searchable names kept, sorted
// without regard to case. The pattern may carry a path ("../other/*.gif");
// wildcards belong to its last part only. A last part without a wildcard
// finds the names that contain it ("ele" as "*ele*"). An empty pattern, one ending in "/",
// one with wildcards in its folder part or one naming a folder that cannot be
// read gives an empty list. The pattern is never handed to a shell.
QStringList SearchFileNames(const QString& folder, const QString& pattern);

// The full path of the file a clicked result opens: `resultName` in `folder`
// (the folder shown now), when a file of that name exists there; "" otherwise.
QString SearchResultPath(const QString& folder, const QString& resultName);

}  // namespace lumeno

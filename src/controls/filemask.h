#pragma once
// A file list's mask ("*.pcx;*.jpg;...") and matching names against it.
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <string>

namespace lumeno {

// The mask split at ";" (empty parts dropped).
QStringList MaskPatterns(const QString& mask);
// Matches bare file names against a mask's patterns ("*" and "?"), without
// regard to case. The patterns are compiled once, so a folder of many
// thousand names costs one pass.
class TFileMaskMatcher {
 public:
  explicit TFileMaskMatcher(const QString& mask);
  bool Matches(const QString& fileName) const;
  const QStringList& Patterns() const { return patterns_; }

 private:
  QStringList patterns_;
  QRegularExpression expression_;
};

// A filter as the program writes it ("All Supported Images|*.jpg; *.bmp;")
// in the form the toolkit's file dialogs take ("All Supported Images (*.jpg *.bmp)").
QString DialogFilter(const std::string& filter);

}  // namespace lumeno

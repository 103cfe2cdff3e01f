#include "controls/filemask.h"

namespace lumeno {

QStringList MaskPatterns(const QString& mask) {
  QStringList parts = mask.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  for (QString& p : parts) p = p.trimmed();
  parts.removeAll(QString());
  return parts;
}

TFileMaskMatcher::TFileMaskMatcher(const QString& mask) : patterns_(MaskPatterns(mask)) {
  QStringList alternatives;
  for (const QString& pattern : patterns_)
    alternatives << QRegularExpression::wildcardToRegularExpression(
        pattern, QRegularExpression::DefaultWildcardConversion);
  // An empty mask matches nothing.
  expression_ = QRegularExpression(alternatives.isEmpty() ? QStringLiteral("(?!)") : alternatives.join('|'),
                                   QRegularExpression::CaseInsensitiveOption);
}

bool TFileMaskMatcher::Matches(const QString& fileName) const {
  return expression_.match(fileName).hasMatch();
}

QString DialogFilter(const std::string& filter) {
  const QString text = QString::fromStdString(filter);
  const QString name = text.section(QLatin1Char('|'), 0, 0);
  return name + QStringLiteral(" (") + MaskPatterns(text.section(QLatin1Char('|'), 1)).join(QLatin1Char(' ')) +
         QLatin1Char(')');
}

}  // namespace lumeno

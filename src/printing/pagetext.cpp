#include "printing/pagetext.h"

#include <QLocale>
#include <cmath>

namespace lumeno {

double ToInches(double length, TMeasureUnit unit) {
  return unit == TMeasureUnit::muMillimeters ? length * kInchesPerMillimetre : length;
}

double FromInches(double inches, TMeasureUnit unit) {
  return unit == TMeasureUnit::muMillimeters ? inches * kMillimetresPerInch : inches;
}

int ToDevicePixels(double length, TMeasureUnit unit, int pixelsPerInch) {
  return int(std::lround(ToInches(length, unit) * pixelsPerInch));
}

double UnitChangeFactor(TMeasureUnit from, TMeasureUnit to) {
  if (from == to) return 1.0;
  return to == TMeasureUnit::muMillimeters ? kMillimetresPerInch : kInchesPerMillimetre;
}

std::vector<TColumnFormat> ParseColumnFormat(const QString& format, QChar separator, double defaultWidth) {
  std::vector<TColumnFormat> columns;
  if (format.isEmpty()) return columns;
  for (const QString& raw : format.split(separator)) {
    QString entry = raw.trimmed();
    TColumnFormat column;
    column.width = defaultWidth;
    if (!entry.isEmpty() && (entry[0] == '<' || entry[0] == '>' || entry[0] == '^')) {
      column.alignment = char(entry[0].unicode());
      entry.remove(0, 1);
    }
    if (!entry.isEmpty()) {
      bool ok = false;
      const double width = QLocale::c().toDouble(entry, &ok);
      if (ok && std::isfinite(width)) column.width = width;
    }
    columns.push_back(column);
  }
  return columns;
}

namespace {

QString joinFormat(const std::vector<TColumnFormat>& columns, QChar separator) {
  QStringList entries;
  for (const auto& column : columns)
    entries << QChar(column.alignment) + QString::number(column.width, 'g', 15);
  return entries.join(separator);
}

}  // namespace

QString NormaliseColumnFormat(const QString& format, QChar separator, double defaultWidth) {
  return joinFormat(ParseColumnFormat(format, separator, defaultWidth), separator);
}

QString ScaleColumnFormat(const QString& format, QChar separator, double defaultWidth, double factor) {
  auto columns = ParseColumnFormat(format, separator, defaultWidth);
  for (auto& column : columns) column.width *= factor;
  return joinFormat(columns, separator);
}

QStringList SplitSegments(const QString& text, QChar separator) { return text.split(separator); }

QString ShortDateText(const QDateTime& now) { return QLocale().toString(now.date(), QLocale::ShortFormat); }
QString LongDateText(const QDateTime& now) { return QLocale().toString(now.date(), QLocale::LongFormat); }
QString ShortTimeText(const QDateTime& now) { return QLocale().toString(now.time(), QLocale::ShortFormat); }
QString LongTimeText(const QDateTime& now) { return QLocale().toString(now.time(), QLocale::LongFormat); }

TFriendlyText ConvertFriendlyText(const QString& friendly, QChar separator, double printableWidth,
                                  const QString& fileName, const QDateTime& now) {
  struct Segment {
    QChar alignment;  // null when the segment has no alignment code
    QString text;
  };
  std::vector<Segment> segments;
  Segment current;
  auto startSegment = [&](QChar alignment) {
    if (!current.text.isEmpty() || !current.alignment.isNull()) segments.push_back(current);
    current = Segment{alignment, {}};
  };
  for (qsizetype i = 0; i < friendly.size(); ++i) {
    const QChar c = friendly[i];
    if (c != '&') {
      current.text += c;
      continue;
    }
    const QChar code = i + 1 < friendly.size() ? friendly[++i] : QChar();
    QString yield;
    switch (code.unicode()) {
      case 'l': startSegment('<'); continue;
      case 'c': startSegment('^'); continue;
      case 'r': startSegment('>'); continue;
      case 'p': yield = "{$PAGE}"; break;
      case 'i': yield = "{$TITLE}"; break;
      case 'd': yield = ShortDateText(now); break;
      case 'D': yield = LongDateText(now); break;
      case 't': yield = ShortTimeText(now); break;
      case 'T': yield = LongTimeText(now); break;
      case 'f': {
        const qsizetype slash = fileName.lastIndexOf('/');
        yield = slash < 0 ? fileName : fileName.mid(slash + 1);
        break;
      }
      case 'F': yield = fileName; break;
      case '&': yield = "&"; break;
      default: break;
    }
    current.text += yield.isEmpty() ? QString(" ") : yield;
  }
  if (!current.text.isEmpty() || !current.alignment.isNull() || segments.empty()) segments.push_back(current);

  TFriendlyText result;
  QStringList texts, entries;
  const QString width = QString::number(printableWidth / double(segments.size()), 'f', 2);
  for (const auto& segment : segments) {
    texts << segment.text;
    entries << (segment.alignment.isNull() ? QChar('<') : segment.alignment) + width;
  }
  result.text = texts.join(separator);
  result.format = entries.join(separator);
  return result;
}

QString ExpandPageTokens(const QString& text, int line, int page, const QString& title, const QDateTime& now) {
  QString out = text;
  out.replace("{$LINE}", QString::number(line));
  out.replace("{$PAGE}", QString::number(page));
  out.replace("{$DATE}", ShortDateText(now));
  out.replace("{$TIME}", LongTimeText(now));
  out.replace("{$TITLE}", title);
  return out;
}

}  // namespace lumeno

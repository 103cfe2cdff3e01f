#include "platform/gui/recentfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/fileio.h"
#include "platform/xdgdirs.h"

namespace lumeno {

namespace {

const char* const kBookmarkNs = "http://www.freedesktop.org/standards/desktop-bookmarks";

QString stamp(const QDateTime& t) { return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz000Z")); }

QString escaped(const QString& text) { return text.toHtmlEscaped().replace('\'', QStringLiteral("&apos;")); }

QString applicationTag(const QString& name, const QString& exec, const QString& when, int count) {
  return QStringLiteral("<bookmark:application name=\"%1\" exec=\"%2\" modified=\"%3\" count=\"%4\"/>")
      .arg(escaped(name), escaped(exec), when)
      .arg(count);
}

QString bookmarkElement(const QString& href, const QString& added, const QString& mime, const QString& name,
                        const QString& exec, const QString& when) {
  return QStringLiteral(
             "  <bookmark href=\"%1\" added=\"%2\" modified=\"%3\" visited=\"%3\">\n"
             "    <info>\n"
             "      <metadata owner=\"http://freedesktop.org\">\n"
             "        <mime:mime-type type=\"%4\"/>\n"
             "        <bookmark:applications>\n"
             "          %5\n"
             "        </bookmark:applications>\n"
             "      </metadata>\n"
             "    </info>\n"
             "  </bookmark>\n")
      .arg(escaped(href), added, when, escaped(mime), applicationTag(name, exec, when, 1));
}

// The start tag again with `changes` put in place of (or after) its attributes.
QString startTag(const QString& qualifiedName, const QXmlStreamAttributes& attributes,
                 const std::vector<std::pair<QString, QString>>& changes, bool empty) {
  QString tag = "<" + qualifiedName;
  std::vector<std::pair<QString, QString>> pending = changes;
  for (const QXmlStreamAttribute& a : attributes) {
    QString value = a.value().toString();
    auto it = std::find_if(pending.begin(), pending.end(), [&](const auto& c) { return c.first == a.qualifiedName(); });
    if (it != pending.end()) {
      value = it->second;
      pending.erase(it);
    }
    tag += QStringLiteral(" %1=\"%2\"").arg(a.qualifiedName().toString(), escaped(value));
  }
  for (const auto& [key, value] : pending) tag += QStringLiteral(" %1=\"%2\"").arg(key, escaped(value));
  return tag + (empty ? "/>" : ">");
}

struct Edit {
  qsizetype from, to;
  QString text;
};

std::size_t longestLine(ByteSpan bytes) {
  std::size_t longest = 0, start = 0;
  for (std::size_t i = 0; i <= bytes.size(); ++i)
    if (i == bytes.size() || bytes[i] == '\n') {
      longest = std::max(longest, i - start);
      start = i + 1;
    }
  return longest;
}

}  // namespace

QString RecentFilesPath() { return QString::fromStdString(XdgDataHome()) + QStringLiteral("/recently-used.xbel"); }

bool AddToRecentFiles(const QString& file, const QString& name, const QString& exec, const QDateTime& now) {
  const QString href = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString(QUrl::FullyEncoded);
  const QString mime = QMimeDatabase().mimeTypeForFile(file).name();
  const QString when = stamp(now);
  const QString path = RecentFilesPath();

  QString text;
  if (QFileInfo::exists(path)) {
    TBytes bytes;
    try {
      bytes = ReadWholeFile(path.toStdString());
    } catch (const std::exception&) {
      return false;
    }
    // The file is other programs' too: one that holds a line longer than any
    // entry needs is left as it is, and this file is not added to it.
    if (longestLine(bytes) > kMaxRecentFilesLineBytes) {
      std::fprintf(stderr, "lumeno: %s has a line longer than %zu bytes; it is left as it is, without %s\n",
                   path.toLocal8Bit().constData(), kMaxRecentFilesLineBytes, file.toLocal8Bit().constData());
      return false;
    }
    text = QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
  }
  if (text.trimmed().isEmpty()) {
    text = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<xbel version=\"1.0\"\n"
        "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
        "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
        ">\n"
        "</xbel>\n");
  }

  // One pass over the file: where the root ends, and, for the file's own
  // bookmark, its start tag, our application's tag and the applications' end.
  QXmlStreamReader xml(text);
  // The reader reads one character ahead, so a tag's start is found from its
  // end: "<" cannot occur inside a tag.
  auto tagStart = [&](qsizetype end) { return text.lastIndexOf('<', end - 1); };
  qsizetype rootEnd = -1;
  qsizetype bookmarkStart = -1, bookmarkTagEnd = -1, bookmarkEnd = -1;
  QXmlStreamAttributes bookmarkAttributes;
  qsizetype appStart = -1, appEnd = -1, appsEnd = -1;
  QXmlStreamAttributes appAttributes;
  QString appTagName;
  int depth = 0;
  bool inOurs = false;
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    const qsizetype end = xml.characterOffset();
    if (token == QXmlStreamReader::StartElement) {
      ++depth;
      if (depth == 1 && xml.name() != QLatin1String("xbel")) return false;
      if (depth == 2 && xml.name() == QLatin1String("bookmark") && bookmarkStart < 0 &&
          QUrl(xml.attributes().value("href").toString()) == QUrl(href)) {
        inOurs = true;
        bookmarkStart = tagStart(end);
        bookmarkTagEnd = end;
        bookmarkAttributes = xml.attributes();
      } else if (inOurs && xml.namespaceUri() == QLatin1String(kBookmarkNs) &&
                 xml.name() == QLatin1String("application") && xml.attributes().value("name") == name &&
                 appStart < 0) {
        appStart = tagStart(end);
        appEnd = end;
        appAttributes = xml.attributes();
        appTagName = xml.qualifiedName().toString();
      }
    } else if (token == QXmlStreamReader::EndElement) {
      if (inOurs && xml.namespaceUri() == QLatin1String(kBookmarkNs) && xml.name() == QLatin1String("applications"))
        appsEnd = tagStart(end);
      if (inOurs && depth == 2) {
        inOurs = false;
        bookmarkEnd = end;
      }
      if (depth == 1) rootEnd = tagStart(end);
      --depth;
    }
  }
  if (xml.hasError() || rootEnd < 0) return false;

  std::vector<Edit> edits;
  if (bookmarkStart < 0) {
    edits.push_back({rootEnd, rootEnd, bookmarkElement(href, when, mime, name, exec, when)});
  } else if (appsEnd < 0) {
    // A bookmark with no applications list: made again, keeping when it was added.
    const QString added = bookmarkAttributes.value("added").toString();
    edits.push_back({bookmarkStart, bookmarkEnd,
                     bookmarkElement(href, added.isEmpty() ? when : added, mime, name, exec, when).trimmed()});
  } else {
    edits.push_back({bookmarkStart, bookmarkTagEnd,
                     startTag(QStringLiteral("bookmark"), bookmarkAttributes,
                              {{QStringLiteral("modified"), when}, {QStringLiteral("visited"), when}}, false)});
    if (appStart >= 0) {
      const int count = appAttributes.value("count").toInt() + 1;
      edits.push_back({appStart, appEnd,
                       startTag(appTagName, appAttributes,
                                {{QStringLiteral("modified"), when}, {QStringLiteral("count"), QString::number(count)}},
                                text.mid(appEnd - 2, 2) == QLatin1String("/>"))});
    } else {
      edits.push_back({appsEnd, appsEnd, "  " + applicationTag(name, exec, when, 1) + "\n        "});
    }
  }
  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.from > b.from; });
  for (const Edit& e : edits) text.replace(e.from, e.to - e.from, e.text);

  const QByteArray out = text.toUtf8();
  try {
    QDir().mkpath(QFileInfo(path).absolutePath());
    WriteFileAtomically(path.toStdString(), ByteSpan(reinterpret_cast<const std::uint8_t*>(out.data()), out.size()));
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace lumeno

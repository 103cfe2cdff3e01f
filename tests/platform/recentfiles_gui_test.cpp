// The recent-documents file: written as desktops write it, read back by an
// independent XML parser, other bookmarks kept byte for byte.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QXmlStreamReader>

#include "platform/gui/recentfiles.h"
#include "test_support.h"

namespace lumeno {
namespace {

QString readAll(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return QString::fromUtf8(f.readAll());
}

// What a bookmark file says about one file: its bookmark count and, for the
// application, its count, as parsed by python's own XML parser when python
// is there, else by Qt's.
struct Reading {
  int bookmarks = 0;
  int matches = 0;
  QString mime;
  int appCount = 0;
  QString modified;
};

Reading readBack(const QString& path, const QString& href, const QString& app) {
  Reading r;
  const QString python = QStandardPaths::findExecutable("python3");
  if (!python.isEmpty()) {
    const char* script =
        "import sys, xml.etree.ElementTree as ET\n"
        "B='{http://www.freedesktop.org/standards/desktop-bookmarks}'\n"
        "M='{http://www.freedesktop.org/standards/shared-mime-info}'\n"
        "root=ET.parse(sys.argv[1]).getroot()\n"
        "marks=root.findall('bookmark'); hits=[b for b in marks if b.get('href')==sys.argv[2]]\n"
        "mime=''; count=0; mod=''\n"
        "for b in hits:\n"
        "  t=b.find('info/metadata/'+M+'mime-type'); mime=t.get('type') if t is not None else ''\n"
        "  mod=b.get('modified')\n"
        "  for a in b.iter(B+'application'):\n"
        "    if a.get('name')==sys.argv[3]: count=int(a.get('count'))\n"
        "print(len(marks), len(hits), mime, count, mod)\n";
    QProcess p;
    p.start(python, {"-c", script, path, href, app});
    p.waitForFinished();
    const QStringList f = QString::fromUtf8(p.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    if (f.size() == 5) return {f[0].toInt(), f[1].toInt(), f[2], f[3].toInt(), f[4].trimmed()};
    return r;
  }
  QXmlStreamReader xml(readAll(path));
  bool ours = false;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("bookmark")) {
      ++r.bookmarks;
      ours = xml.attributes().value("href") == href;
      if (ours) {
        ++r.matches;
        r.modified = xml.attributes().value("modified").toString();
      }
    } else if (ours && xml.name() == QLatin1String("mime-type")) {
      r.mime = xml.attributes().value("type").toString();
    } else if (ours && xml.name() == QLatin1String("application") && xml.attributes().value("name") == app) {
      r.appCount = xml.attributes().value("count").toInt();
    }
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return r;
}

const QString kOther =
    "  <bookmark href=\"file:///home/u/notes%20one.txt\" added=\"2024-01-02T03:04:05.000006Z\" "
    "modified=\"2024-01-02T03:04:05.000006Z\" visited=\"2024-01-02T03:04:05.000006Z\">\n"
    "    <info>\n"
    "      <metadata owner=\"http://freedesktop.org\">\n"
    "        <mime:mime-type type=\"text/plain\"/>\n"
    "        <bookmark:applications>\n"
    "          <bookmark:application name=\"Text Editor\" exec=\"&apos;gedit %u&apos;\" "
    "modified=\"2024-01-02T03:04:05.000006Z\" count=\"3\"/>\n"
    "        </bookmark:applications>\n"
    "      </metadata>\n"
    "    </info>\n"
    "  </bookmark>\n";

class RecentFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    photo = QString::fromStdString(files.file("my photo.jpg"));
    test::WriteFileBytes(photo.toStdString(), TBytes{0xFF, 0xD8, 0xFF, 0xE0});
    href = "file://" + QString(QUrl::toPercentEncoding(photo, "/"));
  }
  test::ScopedXdgHome home;
  test::TempDir files;
  QString photo, href;
};

TEST_F(RecentFilesTest, ANewFileHoldsOneBookmark) {
  ASSERT_TRUE(AddToRecentFiles(photo, "Lumeno", "'lumeno %u'"));
  const Reading r = readBack(RecentFilesPath(), href, "Lumeno");
  EXPECT_EQ(r.bookmarks, 1);
  EXPECT_EQ(r.matches, 1);
  EXPECT_EQ(r.mime, "image/jpeg");
  EXPECT_EQ(r.appCount, 1);
}

TEST_F(RecentFilesTest, OtherBookmarksAreKeptAndTheFilesOwnIsBroughtUpToDate) {
  const QString head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<xbel version=\"1.0\"\n"
      "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
      "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
      ">\n";
  const QByteArray original = (head + kOther + "</xbel>").toUtf8();
  test::WriteFileBytes(RecentFilesPath().toStdString(), TBytes(original.begin(), original.end()));

  const QDateTime first = QDateTime::fromString("2025-05-06T07:08:09Z", Qt::ISODate);
  ASSERT_TRUE(AddToRecentFiles(photo, "Lumeno", "'lumeno %u'", first));
  ASSERT_TRUE(AddToRecentFiles(photo, "Lumeno", "'lumeno %u'", first.addSecs(60)));
  const QString text = readAll(RecentFilesPath());
  EXPECT_TRUE(text.startsWith(head + kOther)) << text.toStdString();
  EXPECT_TRUE(text.endsWith("</xbel>"));

  const Reading ours = readBack(RecentFilesPath(), href, "Lumeno");
  EXPECT_EQ(ours.bookmarks, 2);
  EXPECT_EQ(ours.matches, 1) << "one bookmark per file";
  EXPECT_EQ(ours.appCount, 2);
  EXPECT_EQ(ours.modified, "2025-05-06T07:09:09.000000Z");
  EXPECT_NE(text.indexOf("added=\"2025-05-06T07:08:09.000000Z\""), -1) << "when it was first added stays";
  const Reading other = readBack(RecentFilesPath(), "file:///home/u/notes%20one.txt", "Text Editor");
  EXPECT_EQ(other.appCount, 3);
}

TEST_F(RecentFilesTest, AnotherProgramsBookmarkOfTheFileGetsOurApplicationBeside) {
  QString theirs = kOther;
  theirs.replace("file:///home/u/notes%20one.txt", href).replace("text/plain", "image/jpeg");
  const QByteArray original =
      ("<?xml version=\"1.0\"?>\n<xbel version=\"1.0\" xmlns:bookmark=\"http://www.freedesktop.org/standards/"
       "desktop-bookmarks\" xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n" +
       theirs + "</xbel>\n")
          .toUtf8();
  test::WriteFileBytes(RecentFilesPath().toStdString(), TBytes(original.begin(), original.end()));
  ASSERT_TRUE(AddToRecentFiles(photo, "Lumeno", "'lumeno %u'"));
  EXPECT_EQ(readBack(RecentFilesPath(), href, "Lumeno").appCount, 1);
  EXPECT_EQ(readBack(RecentFilesPath(), href, "Text Editor").appCount, 3);
  EXPECT_EQ(readBack(RecentFilesPath(), href, "Lumeno").matches, 1);
}

TEST_F(RecentFilesTest, AFileThatIsNoBookmarkFileIsLeftAlone) {
  const std::string broken = "<xbel><bookmark href=";
  test::WriteFileBytes(RecentFilesPath().toStdString(), TBytes(broken.begin(), broken.end()));
  EXPECT_FALSE(AddToRecentFiles(photo, "Lumeno", "'lumeno %u'"));
  EXPECT_EQ(readAll(RecentFilesPath()).toStdString(), broken);
}

// A file with a line longer than any bookmark needs (another program's
// 100 MB attribute) is left byte for byte as it is, and the add is skipped
// with one line on standard error; at the bound it is read and added to.
TEST_F(RecentFilesTest, AFileWithAnOverlongLineIsLeftAsItIs) {
  const auto fileWith = [](std::size_t attribute) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\"\n"
           "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
           "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n>\n" +
           ("  <bookmark href=\"file:///x\" title=\"" + std::string(attribute, 'a') + "\"/>").substr(0) + "\n</xbel>\n";
  };
  const std::size_t around = kMaxRecentFilesLineBytes - std::string("  <bookmark href=\"file:///x\" title=\"\"/>").size();
  const std::string longer = fileWith(around + 1), within = fileWith(around);
  const std::string path = RecentFilesPath().toStdString();
  test::WriteFileBytes(path, TBytes(longer.begin(), longer.end()));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(AddToRecentFiles(photo, "Lumeno", "'lumeno %u'"));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(readAll(RecentFilesPath()).toStdString(), longer);
  EXPECT_EQ(said, "lumeno: " + path + " has a line longer than 65536 bytes; it is left as it is, without " +
                      photo.toStdString() + "\n");
  test::WriteFileBytes(path, TBytes(within.begin(), within.end()));
  EXPECT_TRUE(AddToRecentFiles(photo, "Lumeno", "'lumeno %u'"));
  const Reading r = readBack(RecentFilesPath(), href, "Lumeno");
  EXPECT_EQ(r.bookmarks, 2);
  EXPECT_EQ(r.matches, 1);
}

}  // namespace
}  // namespace lumeno

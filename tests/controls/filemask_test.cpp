// Matching names against a file list's mask, and filters in the form the
// toolkit's dialogs take.
#include <gtest/gtest.h>

#include "controls/filemask.h"
#include "core/formattable.h"

namespace lumeno {
namespace {

TEST(FileMask, TheBrowserMaskWithoutRegardToCase) {
  const TFileMaskMatcher mask(QString::fromStdString(BrowserFileMask()));
  EXPECT_EQ(mask.Patterns().size(), 18u);
  for (const char* listed : {"a.pcx", "A.JPG", "b.jpeg", "c.jfif", "d.Bmp", "e.gif", "f.tif", "g.tiff",
                             "h.tif2", "i.wmf", "j.ico", "k.emf", "l.icl", "many.dots.jpg", ".jpg", "m.PNG",
                             "n.webp", "o.heic", "p.heif", "q.avif", "r.jxl"})
    EXPECT_TRUE(mask.Matches(listed)) << listed;
  for (const char* skipped : {"a.psd", "b.dll", "c.exe", "d.ocx", "jpg", "e.jpg.txt", "f.bm", "g.jp"})
    EXPECT_FALSE(mask.Matches(skipped)) << skipped;
  EXPECT_FALSE(TFileMaskMatcher("").Matches("a.jpg"));
  EXPECT_EQ(DialogFilter(OpenDialogFilter("*.jpg;*.bmp;")).toStdString(), "All Supported Files (*.jpg *.bmp)");
  // The "; " between the Add filters' patterns and their closing ";" are no patterns.
  EXPECT_EQ(DialogFilter(BatchAddFilter()).toStdString(), "All Supported Images (*.jpg *.bmp *.gif *.tif *.png *.webp *.heic *.heif *.avif *.jxl)");
  EXPECT_EQ(DialogFilter(SaveAsFilter()).toStdString(), "All supported Files (*.bmp *.gif *.jpg *.tif *.jpeg *.tiff *.png *.webp)");
}

}  // namespace
}  // namespace lumeno

// Changing one value of a key file leaves every other byte alone.
#include <gtest/gtest.h>

#include "platform/keyfile.h"

namespace lumeno {
namespace {

TEST(KeyFile, ReadsTheValueOfItsOwnGroupOnly) {
  const std::string text =
      "[Added Associations]\nimage/gif=a.desktop;\n# image/gif=comment.desktop\n"
      "[Default Applications]\n  image/gif = b.desktop  \r\nimage/png=c.desktop\n";
  EXPECT_EQ(KeyFileValue(text, "Default Applications", "image/gif"), "b.desktop");
  EXPECT_EQ(KeyFileValue(text, "Added Associations", "image/gif"), "a.desktop;");
  EXPECT_EQ(KeyFileValue(text, "Default Applications", "image/jpeg"), std::nullopt);
  EXPECT_EQ(KeyFileValue(text, "Removed Associations", "image/gif"), std::nullopt);
  EXPECT_EQ(KeyFileValue("", "Default Applications", "image/gif"), std::nullopt);
}

TEST(KeyFile, SetsReplacesAndRemovesOneLine) {
  struct Case {
    const char* name;
    std::string before;
    std::optional<std::string> value;
    std::string after;
  };
  const Case cases[] = {
      {"replace keeps the CR LF", "[G]\r\nk=old\r\nz=1\r\n", "new", "[G]\r\nk=new\r\nz=1\r\n"},
      {"add after the group's last entry", "[G]\na=1\n\n[H]\nb=2\n", "v", "[G]\na=1\nk=v\n\n[H]\nb=2\n"},
      {"add to a last line without an end", "[G]\na=1", "v", "[G]\na=1\nk=v\n"},
      {"add a missing group", "# top\n[H]\nb=2", "v", "# top\n[H]\nb=2\n[G]\nk=v\n"},
      {"add to an empty file", "", "v", "[G]\nk=v\n"},
      {"remove", "[G]\na=1\nk=v\nz=2\n", std::nullopt, "[G]\na=1\nz=2\n"},
      {"remove what is not there", "[G]\na=1\n", std::nullopt, "[G]\na=1\n"},
      {"the same key of another group stays", "[H]\nk=h\n[G]\nk=g\n", "x", "[H]\nk=h\n[G]\nk=x\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WithKeyFileValue(c.before, "G", "k", c.value), c.after);
  }
}

}  // namespace
}  // namespace lumeno

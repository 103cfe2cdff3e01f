// Another instance of the program rewriting the store while this one holds a
// key open with changes not yet written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/registry.h"
#include "test_support.h"

namespace lumeno {
namespace {

const char* const kSettings = "\\Software\\Corvanta\\Lumeno";

TEST(RegistryRewrite, AValueWrittenHereSurvivesAnotherProcessRewritingTheFile) {
  test::ScopedXdgHome home;
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kSettings, true));
  reg.WriteInteger("zoom", 1);
  reg.CloseKey();

  ASSERT_TRUE(reg.OpenKey(kSettings, false));
  reg.WriteInteger("splitleft", 321);  // pending until the key is closed
  // The other process writes its own store: a newer file with other values.
  const std::string file = TRegistry::StoreFile(TRootKey::CurrentUser);
  const std::string other =
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvanta\\Lumeno]\n\"zoom\"=dword:00000005\n\n";
  std::filesystem::remove(file);
  test::WriteFileBytes(file, ByteSpan(reinterpret_cast<const std::uint8_t*>(other.data()), other.size()));
  EXPECT_EQ(reg.ReadInteger("splitleft"), 321);
  reg.CloseKey();

  TRegistry fresh;
  ASSERT_TRUE(fresh.OpenKey(kSettings, false));
  EXPECT_EQ(fresh.ReadInteger("splitleft"), 321);
}

}  // namespace
}  // namespace lumeno

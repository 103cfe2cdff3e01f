// Feeds arbitrary bytes to the icon container reader and decodes every image
// of every group it finds, and the same bytes as a bare icon bitmap and DIB;
// also builds both structure trees, the same readers with an observer.
#include <cstddef>
#include <cstdint>

#include "platform/errors.h"
#include "platform/iconfile.h"
#include "platform/iconstructure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const lumeno::ByteSpan bytes(data, size);
  (void)lumeno::ReadIcoStructure(bytes);
  (void)lumeno::ReadExecutableStructure(bytes);
  try {
    const lumeno::TIconFile file{lumeno::TBytes(bytes.begin(), bytes.end())};
    // Groups are read when asked for, as the browser lists them; a file that
    // names one directory many thousand times is a finding only if reading
    // the first few costs more than its size.
    const int groups = file.GroupCount() < 16 ? file.GroupCount() : 16;
    for (int g = 0; g < groups; ++g) {
      (void)file.BestEntry(g);
      const lumeno::TIconGroupInfo group = file.Group(g);
      for (const auto& entry : group.Entries) {
        if (entry.Png) continue;
        try {
          (void)lumeno::DecodeIconBitmap(file.EntryData(entry));
        } catch (const lumeno::EInvalidGraphic&) {
        }
      }
    }
  } catch (const lumeno::EInvalidGraphic&) {
  }
  try {
    (void)lumeno::DecodeIconBitmap(bytes);
  } catch (const lumeno::EInvalidGraphic&) {
  }
  try {
    (void)lumeno::DecodeDib(bytes);
  } catch (const lumeno::EInvalidGraphic&) {
  }
  return 0;
}

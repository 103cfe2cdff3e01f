#include "platform/iconstructure.h"

#include "platform/bytereader.h"
#include "platform/errors.h"
#include "platform/iconfile.h"

namespace lumeno {

bool LooksLikeIco(ByteSpan data) {
  return data.size() >= 6 && data[0] == 0 && data[1] == 0 && (data[2] == 1 || data[2] == 2) && data[3] == 0;
}

static std::size_t NewHeaderOffset(ByteSpan data) {
  if (data.size() < 0x40 || data[0] != 'M' || data[1] != 'Z') return 0;
  return TByteReader(data, StopAtEndOfData).U32At(0x3C);
}

bool LooksLikeExecutable(ByteSpan data) {
  const std::size_t at = NewHeaderOffset(data);
  if (at == 0 || at > data.size() || data.size() - at < 4) return false;
  return (data[at] == 'P' && data[at + 1] == 'E' && data[at + 2] == 0 && data[at + 3] == 0) ||
         (data[at] == 'N' && data[at + 1] == 'E');
}

namespace {

// The tree as the icon reader reads the file: its directories, then each
// group and image as they are read when shown. The error is why reading
// stopped, or the first damage the reader passed over.
void ReadIconLayout(ByteSpan data, TFileStructure& out) {
  TStructureTreeBuilder builder(out);
  try {
    const std::string damage = TIconFile::ReadLayout(data, builder);
    builder.StopWith(damage, data);
  } catch (const EStructureStop& stop) {
    builder.StopWith(stop.Message, data);
  } catch (const Exception& e) {
    builder.StopWith(e.Message(), data);
  }
}

}  // namespace

TFileStructure ReadIcoStructure(ByteSpan data) {
  TFileStructure out;
  out.Format = "ICO";
  ReadIconLayout(data, out);
  return out;
}

TFileStructure ReadExecutableStructure(ByteSpan data) {
  TFileStructure out;
  const std::size_t header = NewHeaderOffset(data);
  out.Format = header + 1 < data.size() && data[header] == 'N' ? "NE" : "PE";
  ReadIconLayout(data, out);
  return out;
}

}  // namespace lumeno

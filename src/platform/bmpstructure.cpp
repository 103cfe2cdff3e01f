#include "platform/bmpstructure.h"

#include "platform/bitmap.h"
#include "platform/errors.h"

namespace lumeno {

bool LooksLikeBmp(ByteSpan data) { return data.size() >= 2 && data[0] == 'B' && data[1] == 'M'; }

TFileStructure ReadBmpStructure(ByteSpan data) {
  TFileStructure out;
  out.Format = "BMP";
  // A refused file keeps what was read, the open blocks ending where reading reached.
  TStructureTreeBuilder builder(out);
  try {
    TBitmap::ReadLayout(data, builder);
  } catch (const EStructureStop& stop) {
    builder.StopWith(stop.Message, data);
  } catch (const Exception& e) {
    builder.StopWith(e.Message(), data);
  }
  return out;
}

}  // namespace lumeno

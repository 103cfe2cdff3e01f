#include "platform/bmpstructure.h"

#include "platform/bitmap.h"
#include "platform/errors.h"

namespace lumeno {

bool LooksLikeBmp(ByteSpan data) { return data.size() >= 2 && data[0] == 'B' && data[1] == 'M'; }

namespace {

class TBmpTreeBuilder final : public TStructureTreeBuilder {
 public:
  using TStructureTreeBuilder::TStructureTreeBuilder;

  // The reader refused the file for `reason`; what it had read stays, the
  // open blocks ending where reading reached.
  void Stopped(const std::string& reason, ByteSpan data) {
    const std::string dropped = DropUnfinished(data);
    Finish(reason.empty() ? dropped : reason);
  }
};

}  // namespace

TFileStructure ReadBmpStructure(ByteSpan data) {
  TFileStructure out;
  out.Format = "BMP";
  TBmpTreeBuilder builder(out);
  try {
    TBitmap::ReadLayout(data, builder);
  } catch (const EStructureStop& stop) {
    builder.Stopped(stop.Message, data);
  } catch (const Exception& e) {
    builder.Stopped(e.Message(), data);
  }
  return out;
}

}  // namespace lumeno

#include "formats/gif/gifstructure.h"

#include <algorithm>

#include "formats/gif/gifimage.h"

namespace lumeno {

bool LooksLikeGif(ByteSpan data) {
  return data.size() >= 6 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F' && data[3] == '8' &&
         (data[4] == '7' || data[4] == '9') && data[5] == 'a';
}

namespace {

class TGifTreeBuilder final : public TStructureTreeBuilder {
 public:
  using TStructureTreeBuilder::TStructureTreeBuilder;

  // The reader stopped with `message`: the open blocks end where reading
  // reached, and the error says where and why.
  void Stopped(const std::string& message, ByteSpan data) {
    std::string error = DropUnfinished(data);
    if (!error.empty()) {
    } else if (message == "Unknown GIF block type" && OpenDepth() == 0 && Reach() < data.size()) {
      error = "Unknown block " + HexValue(data[Reach()], 2) + " at offset " + MessageOffsetText(Reach());
    } else if (message == "Premature end of data" && OpenDepth() == 0) {
      error = "The file ends before the trailer";
    } else if (message == "Premature end of data") {
      const TStructureNode& open = Innermost();
      error = "The file ends inside the " + LowerFirst(open.Name) + " that starts at offset " + MessageOffsetText(open.Offset);
    } else {
      const std::size_t at = OpenDepth() == 0 ? Reach() : Outermost().Offset;
      error = message + " (in the block at offset " + MessageOffsetText(at) + ")";
    }
    Finish(error);
  }
};

}  // namespace

TFileStructure ReadGifStructure(ByteSpan data) {
  TFileStructure out;
  out.Format = "GIF";
  TGifTreeBuilder builder(out);
  try {
    TGIFImage::ReadLayout(data, builder);
  } catch (const GIFException& e) {
    builder.Stopped(e.what(), data);
    return out;
  }
  const TStructureNode& last = out.Roots.back();
  const std::size_t end = last.Offset + last.Length;
  if (end < data.size()) out.Roots.push_back(TStructureNode{end, data.size() - end, "Data after the trailer", {}, {}});
  return out;
}

}  // namespace lumeno

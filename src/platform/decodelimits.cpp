#include "platform/decodelimits.h"

namespace lumeno {

std::string PictureTooLargeMessage(std::uint64_t width, std::uint64_t height, const TDecodeLimits& limits) {
  const std::uint64_t megapixels = (width * height + 500000) / 1000000;
  return "Picture too large: " + std::to_string(width) + " x " + std::to_string(height) + " pixels (" +
         std::to_string(megapixels) + " megapixels) is more than the limit of " +
         std::to_string(limits.MaxMegapixels) + " megapixels";
}

}  // namespace lumeno

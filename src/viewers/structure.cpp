#include "viewers/structure.h"

#include <ostream>

#include "core/commandmodes.h"
#include "formats/gif/gifstructure.h"
#include "formats/jpeg/jpegstructure.h"
#include "formats/pcx/pcxstructure.h"
#include "formats/png/pngstructure.h"
#include "formats/tiff/tiffstructure.h"
#include "formats/webp/webpstructure.h"
#include "platform/bmpstructure.h"
#include "platform/errors.h"
#include "platform/fileio.h"
#include "platform/gui/metafilestructure.h"
#include "platform/iconstructure.h"

namespace lumeno {

TFileStructure ReadFileStructure(ByteSpan data) {
  if (LooksLikeBmp(data)) return ReadBmpStructure(data);
  if (LooksLikeGif(data)) return ReadGifStructure(data);
  if (LooksLikeJpeg(data)) return ReadJpegStructure(data);
  if (LooksLikePng(data)) return ReadPngStructure(data);
  if (LooksLikeWebP(data)) return ReadWebPStructure(data);
  if (LooksLikeTiff(data)) return ReadTiffStructure(data);
  if (LooksLikeEmf(data)) return ReadEmfStructure(data);
  if (LooksLikeWmf(data)) return ReadWmfStructure(data);
  if (LooksLikeExecutable(data)) return ReadExecutableStructure(data);
  if (LooksLikeIco(data)) return ReadIcoStructure(data);
  if (LooksLikePcx(data)) return ReadPcxStructure(data);
  TFileStructure none;
  none.Error = kNoStructureFormat;
  return none;
}

int RunStructureCommand(const TCommandLine& command, std::ostream& out, std::ostream& err) {
  const std::string& name = command.files.front();
  TBytes data;
  try {
    data = ReadWholeFile(name);
  } catch (const Exception& e) {
    err << "lumeno: " << e.Message() << "\n";
    return 1;
  }
  const TFileStructure structure = ReadFileStructure(data);
  if (structure.Format.empty()) {
    err << "lumeno: " << name << ": " << structure.Error << "\n";
    return 1;
  }
  out << FormatStructureLines(structure);
  out.flush();
  if (!structure.Error.empty()) {
    err << "lumeno: " << name << ": " << EscapeStructureText(structure.Error) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace lumeno

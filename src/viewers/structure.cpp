#include "viewers/structure.h"

#include <ostream>

#include "core/commandmodes.h"
#include "platform/errors.h"
#include "platform/fileio.h"

namespace lumeno {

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

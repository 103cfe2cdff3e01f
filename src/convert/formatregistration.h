#pragma once

namespace lumeno {

// Registers the picture formats the program reads by file name, in the
// program's order: icons and metafiles (the platform's kinds), PCX, then the
// GIF codec and the GIF animation reader. Safe to call more than once.
void RegisterAllPictureFormats();

}  // namespace lumeno

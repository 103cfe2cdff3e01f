#pragma once
// The browser's settings: program-wide variables with compiled-in defaults,
// read from the settings store at start and written back at exit. Other
// windows (preferences, full screen, batch conversion, tip of the day) read
// and change them directly in between.
#include <cstdint>
#include <string>

#include "platform/decodelimits.h"

namespace lumeno {

class TRegistry;

inline const char* const kSettingsKey = "\\Software\\Corvanta\\Lumeno";
// The slide show's options, kept in a key of their own below the settings key.
inline const char* const kSlideShowSettingsKey = "\\Software\\Corvanta\\Lumeno\\SlideShow";

struct TSettings {
  std::string filename;        // file selected at shutdown
  std::int32_t zoom = 9;       // zoom box item index ("To Fit")
  std::int32_t splitleft = 200;  // file window width
  std::string skin;            // bitmap tiled behind the toolbar and the image area
  bool enableskin = true;
  bool tbvisible = true;
  bool fwvisible = true;
  bool iwvisible = false;
  bool showname = true;
  bool showfile = true;        // "Remember Filename"
  std::int32_t jpegquality = 80;
  std::int32_t jpegdither = 0;   // 0 ordered, 1 none
  std::int32_t jpegcolours = 2;  // 0 16 colours, 1 256 colours, 2 true colour
  bool jpeggrey = false;
  std::int32_t gifcolours = 6;
  std::int32_t gifdither = 0;
  bool bmpassoc = false;
  bool gifassoc = false;
  bool jpgassoc = false;
  bool pcxassoc = false;
  bool tifassoc = false;
  bool checkassoc = true;
  bool showtip = true;
  // Pictures of more megapixels are refused before they are decoded.
  std::int32_t maxmegapixels = kDefaultMaxMegapixels;
  // The WebP writer's quality (0..100) and whether it writes lossless files.
  std::int32_t webpquality = 80;
  bool webplossless = false;
  // Slide show ("SlideShow" key): "delay" in seconds (1..20), "showdescription",
  // "showcontrolpanel", "autorun".
  std::int32_t slidedelay = 1;
  bool slidedescription = false;
  bool slidecontrolpanel = true;
  bool slideautorun = true;

  friend bool operator==(const TSettings&, const TSettings&) = default;
};

// The decoded-size limit the settings ask for; a value below 1 gives the default.
TDecodeLimits DecodeLimitsOf(const TSettings& settings);

// The program's settings variables.
TSettings& Settings();

struct TSettingsReadResult {
  bool keyExisted = false;  // false on the very first run
  std::string error;        // "Invalid data type for '<name>'" when a value had the wrong type
};

// Reads every value that exists, in the order of the settings table, into
// `settings` (missing values keep what `settings` holds). A value of the wrong
// type stops the reading there: the values before it keep what was read, that
// one and the rest keep what they had, and the error's text is returned.
// Writes nothing, not even the key.
TSettingsReadResult ReadSettings(TSettings& settings);

// Opens (creating it when missing) the settings key and writes every value, in
// the order the program has always written them.
void WriteSettings(const TSettings& settings);

}  // namespace lumeno

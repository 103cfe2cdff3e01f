#include "core/settings.h"

#include "platform/registry.h"

namespace lumeno {

TSettings& Settings() {
  static TSettings settings;
  return settings;
}

namespace {

void readString(TRegistry& reg, const char* name, std::string& value) {
  if (reg.ValueExists(name)) value = reg.ReadString(name);
}
void readInteger(TRegistry& reg, const char* name, std::int32_t& value) {
  if (reg.ValueExists(name)) value = reg.ReadInteger(name);
}
void readBool(TRegistry& reg, const char* name, bool& value) {
  if (reg.ValueExists(name)) value = reg.ReadBool(name);
}

}  // namespace

TSettingsReadResult ReadSettings(TSettings& s) {
  TSettingsReadResult result;
  TRegistry reg(TRootKey::CurrentUser);
  if (!reg.KeyExists(kSettingsKey)) return result;
  result.keyExisted = true;
  if (!reg.OpenKey(kSettingsKey, false)) return result;
  // A wrong-typed value throws before it is assigned, so its variable keeps its value.
  try {
    readString(reg, "filename", s.filename);
    readInteger(reg, "zoom", s.zoom);
    readInteger(reg, "splitleft", s.splitleft);
    readString(reg, "skin", s.skin);
    readBool(reg, "enableskin", s.enableskin);
    readBool(reg, "tbvisible", s.tbvisible);
    readBool(reg, "fwvisible", s.fwvisible);
    readBool(reg, "iwvisible", s.iwvisible);
    readBool(reg, "showname", s.showname);
    readBool(reg, "showfile", s.showfile);
    readInteger(reg, "jpegquality", s.jpegquality);
    readInteger(reg, "jpegdither", s.jpegdither);
    readInteger(reg, "jpegcolours", s.jpegcolours);
    readBool(reg, "jpeggrey", s.jpeggrey);
    readInteger(reg, "gifcolours", s.gifcolours);
    readInteger(reg, "gifdither", s.gifdither);
    readBool(reg, "bmpassoc", s.bmpassoc);
    readBool(reg, "gifassoc", s.gifassoc);
    readBool(reg, "jpgassoc", s.jpgassoc);
    readBool(reg, "pcxassoc", s.pcxassoc);
    readBool(reg, "tifassoc", s.tifassoc);
    readBool(reg, "checkassoc", s.checkassoc);
    readBool(reg, "showtip", s.showtip);
    readInteger(reg, "maxmegapixels", s.maxmegapixels);
    readInteger(reg, "webpquality", s.webpquality);
    readBool(reg, "webplossless", s.webplossless);
  } catch (const ERegistryException& e) {
    result.error = e.Message();
  }
  // The slide show's key is read on its own, so a bad value there never
  // stops the reading of the browser's values.
  if (!reg.OpenKey(kSlideShowSettingsKey, false)) return result;
  try {
    readInteger(reg, "delay", s.slidedelay);
    readBool(reg, "showdescription", s.slidedescription);
    readBool(reg, "showcontrolpanel", s.slidecontrolpanel);
    readBool(reg, "autorun", s.slideautorun);
  } catch (const ERegistryException& e) {
    if (result.error.empty()) result.error = e.Message();
  }
  return result;
}

TDecodeLimits DecodeLimitsOf(const TSettings& s) {
  TDecodeLimits limits;
  if (s.maxmegapixels >= 1) limits.MaxMegapixels = s.maxmegapixels;
  return limits;
}

void WriteSettings(const TSettings& s) {
  TRegistry reg(TRootKey::CurrentUser);
  if (!reg.OpenKey(kSettingsKey, true)) return;
  reg.WriteString("filename", s.filename);
  reg.WriteInteger("zoom", s.zoom);
  reg.WriteInteger("splitleft", s.splitleft);
  reg.WriteBool("enableskin", s.enableskin);
  reg.WriteString("skin", s.skin);
  reg.WriteBool("tbvisible", s.tbvisible);
  reg.WriteBool("fwvisible", s.fwvisible);
  reg.WriteBool("iwvisible", s.iwvisible);
  reg.WriteBool("showname", s.showname);
  reg.WriteBool("showfile", s.showfile);
  reg.WriteInteger("jpegquality", s.jpegquality);
  reg.WriteInteger("jpegdither", s.jpegdither);
  reg.WriteInteger("jpegcolours", s.jpegcolours);
  reg.WriteBool("jpeggrey", s.jpeggrey);
  reg.WriteInteger("gifdither", s.gifdither);
  reg.WriteInteger("gifcolours", s.gifcolours);
  reg.WriteBool("bmpassoc", s.bmpassoc);
  reg.WriteBool("gifassoc", s.gifassoc);
  reg.WriteBool("jpgassoc", s.jpgassoc);
  reg.WriteBool("pcxassoc", s.pcxassoc);
  reg.WriteBool("tifassoc", s.tifassoc);
  reg.WriteBool("checkassoc", s.checkassoc);
  reg.WriteBool("showtip", s.showtip);
  reg.WriteInteger("maxmegapixels", s.maxmegapixels);
  reg.WriteInteger("webpquality", s.webpquality);
  reg.WriteBool("webplossless", s.webplossless);
  reg.CloseKey();
  if (!reg.OpenKey(kSlideShowSettingsKey, true)) return;
  reg.WriteInteger("delay", s.slidedelay);
  reg.WriteBool("showdescription", s.slidedescription);
  reg.WriteBool("showcontrolpanel", s.slidecontrolpanel);
  reg.WriteBool("autorun", s.slideautorun);
  reg.CloseKey();
}

}  // namespace lumeno

#pragma once
// The manual (an HTML file shipped with the program, opened in the desktop's
// browser) and the maker's web site.
#include <QString>

namespace lumeno {

inline const char* const kWebSiteUrl = "https://www.corvanta.example/lumeno/";
inline const char* const SHelpNotFound = "Help file not found";
inline const char* const SHelpNotExecuted = "Could not execute help file!";

// The shipped manual: help/index.html beside the program or in share/lumeno.
QString HelpFilePath();

// Opens `file` in the desktop's browser: "Help file not found" when it is not
// there, "Could not execute help file!" and the manual's file:// address on
// the next line when nothing could open it.
void ShowHelpFile(const QString& file);

// "&Corvanta Web Site": the address in the desktop's browser; the result is not examined.
void OpenWebSite();

}  // namespace lumeno

#pragma once
// Text of the status bar's attribute panel.
#include <QString>
#include <optional>

namespace lumeno {

// The letters for an attribute word that matches the table exactly
// ("(none)", "R", "R H", ... "R H S A", "D", "A"); nullopt for any other word,
// in which case the panel keeps the text it had.
std::optional<QString> attributeText(int attr);

}  // namespace lumeno

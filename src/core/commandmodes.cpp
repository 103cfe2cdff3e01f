#include "core/commandmodes.h"
#include "core/wordlists.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <ostream>

#include "core/version.h"

namespace lumeno {

namespace {

std::vector<TCommandLineMode>& modes() {
  static std::vector<TCommandLineMode> registered;
  return registered;
}

bool sameInAnyCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The declared spelling of a choice; null when `value` is none of them.
const std::string* findChoice(const TOptionSpec& spec, const std::string& value) {
  for (const std::string& choice : spec.choices)
    if (sameInAnyCase(choice, value)) return &choice;
  return nullptr;
}

TOptionSpec valued(std::string name, TValueKind kind, std::string placeholder, std::string help) {
  TOptionSpec spec;
  spec.name = std::move(name);
  spec.takesValue = true;
  spec.kind = kind;
  spec.placeholder = std::move(placeholder);
  spec.help = std::move(help);
  return spec;
}

}  // namespace

bool ParseIntegerValue(const std::string& text, int low, int high, int& value) {
  int v = 0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, v);
  if (text.empty() || result.ec != std::errc() || result.ptr != end || v < low || v > high) return false;
  value = v;
  return true;
}

bool ParseSizeValue(const std::string& text, int low, int high, int& width, int& height) {
  const auto x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  auto side = [&](const std::string& digits, int& value) {
    // Digits only: from_chars alone would take a leading minus.
    return !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos &&
           ParseIntegerValue(digits, low, high, value);
  };
  int w = 0, h = 0;
  if (!side(text.substr(0, x), w) || !side(text.substr(x + 1), h)) return false;
  width = w;
  height = h;
  return true;
}

bool TCommandLine::Has(const std::string& option) const {
  for (const auto& [name, value] : options)
    if (name == option) return true;
  return false;
}

std::string TCommandLine::Value(const std::string& option, const std::string& fallback) const {
  std::string found = fallback;
  for (const auto& [name, value] : options)
    if (name == option) found = value;
  return found;
}

int TCommandLine::Integer(const std::string& option, int fallback) const {
  int value = fallback;
  if (Has(option)) ParseIntegerValue(Value(option), -2147483647 - 1, 2147483647, value);
  return value;
}

bool TCommandLine::Size(const std::string& option, int& width, int& height) const {
  return Has(option) && ParseSizeValue(Value(option), 0, 2147483647, width, height);
}

std::string TOptionSpec::Check(const std::string& value) const {
  switch (kind) {
    case TValueKind::None:
    case TValueKind::Text:
      return {};
    case TValueKind::Integer: {
      int v = 0;
      if (ParseIntegerValue(value, low, high, v)) return {};
      return name + " needs " + std::to_string(low) + " to " + std::to_string(high) + ", not '" + value + "'";
    }
    case TValueKind::Choice:
      return findChoice(*this, value) ? std::string() : name + " needs " + OrList(choices) + ", not '" + value + "'";
    case TValueKind::Folder: {
      if (value.empty()) return name + " needs a folder";
      std::error_code ec;
      if (std::filesystem::exists(value, ec) && !std::filesystem::is_directory(value, ec))
        return value + " is not a folder";
      return {};
    }
    case TValueKind::File:
      return value.empty() ? name + " needs a file name" : std::string();
    case TValueKind::Size: {
      int w = 0, h = 0;
      if (ParseSizeValue(value, low, high, w, h)) return {};
      return name + " needs WxH, each " + std::to_string(low) + " to " + std::to_string(high) + ", not '" + value +
             "'";
    }
  }
  return {};
}

std::string TOptionSpec::Synopsis() const {
  if (!takesValue) return name;
  if (!placeholder.empty()) return name + " " + placeholder;
  if (kind == TValueKind::Integer) return name + " " + std::to_string(low) + "-" + std::to_string(high);
  if (kind == TValueKind::Choice) {
    std::string joined;
    for (const std::string& choice : choices) joined += (joined.empty() ? "" : "|") + choice;
    return name + " " + joined;
  }
  return name + " VALUE";
}

std::string TOptionSpec::HelpText() const {
  if (kind == TValueKind::Choice && !placeholder.empty()) return help + ": " + OrList(choices);
  return help;
}

TOptionSpec SwitchOption(std::string name, std::string help) {
  TOptionSpec spec;
  spec.name = std::move(name);
  spec.help = std::move(help);
  return spec;
}

TOptionSpec IntegerOption(std::string name, int low, int high, std::string help) {
  TOptionSpec spec = valued(std::move(name), TValueKind::Integer, {}, std::move(help));
  spec.low = low;
  spec.high = high;
  return spec;
}

TOptionSpec ChoiceOption(std::string name, std::vector<std::string> choices, std::string help,
                         std::string placeholder) {
  TOptionSpec spec = valued(std::move(name), TValueKind::Choice, std::move(placeholder), std::move(help));
  spec.choices = std::move(choices);
  return spec;
}

TOptionSpec FolderOption(std::string name, std::string placeholder, std::string help) {
  return valued(std::move(name), TValueKind::Folder, std::move(placeholder), std::move(help));
}

TOptionSpec FileOption(std::string name, std::string placeholder, std::string help) {
  return valued(std::move(name), TValueKind::File, std::move(placeholder), std::move(help));
}

TOptionSpec SizeOption(std::string name, int low, int high, std::string help) {
  TOptionSpec spec = valued(std::move(name), TValueKind::Size, "WxH", std::move(help));
  spec.low = low;
  spec.high = high;
  return spec;
}

TOptionSpec TextOption(std::string name, std::string placeholder, std::string help) {
  return valued(std::move(name), TValueKind::Text, std::move(placeholder), std::move(help));
}

void RegisterCommandLineMode(TCommandLineMode mode) {
  for (auto& existing : modes())
    if (existing.name == mode.name) {
      existing = std::move(mode);
      return;
    }
  modes().push_back(std::move(mode));
}

const std::vector<TCommandLineMode>& CommandLineModes() { return modes(); }

const TCommandLineMode* FindCommandLineMode(const std::string& name) {
  for (const auto& mode : modes())
    if (mode.name == name) return &mode;
  return nullptr;
}

namespace {

bool isOption(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

// Whether any mode's option of that name takes a value; nullopt when no mode knows it.
std::optional<bool> optionTakesValue(const std::string& name) {
  for (const auto& mode : modes())
    for (const auto& option : mode.options)
      if (option.name == name) return option.takesValue;
  return std::nullopt;
}

const TOptionSpec* findOption(const TCommandLineMode& mode, const std::string& name) {
  for (const auto& option : mode.options)
    if (option.name == name) return &option;
  return nullptr;
}

// The modes that accept `name`, for a helpful complaint: "--convert or --print".
std::string modesAccepting(const std::string& name) {
  std::string list;
  for (const auto& mode : modes())
    if (findOption(mode, name)) list += (list.empty() ? "" : " or ") + mode.name;
  return list;
}

struct TWord {
  std::string name;
  std::string value;
  bool hasValue = false;
};

}  // namespace

TParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  TParsedCommandLine parsed;
  bool help = false, version = false;
  std::string error;  // the first complaint, in argument order
  auto complain = [&](const std::string& text) {
    if (error.empty()) error = text;
  };
  const TCommandLineMode* mode = nullptr;
  std::vector<TWord> options;

  // First the words are split into the mode, options and files; which names
  // take a value is known from every mode, so the mode may come anywhere.
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (optionsEnded || !isOption(word)) {
      parsed.line.files.push_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    if (word == "-h" || word == "--help") {
      help = true;
      continue;
    }
    if (word == "--version") {
      version = true;
      continue;
    }
    TWord option;
    const auto equals = word.find('=');
    if (word.rfind("--", 0) == 0 && equals != std::string::npos) {
      option.name = word.substr(0, equals);
      option.value = word.substr(equals + 1);
      option.hasValue = true;
    } else {
      option.name = word;
    }
    const TCommandLineMode* named = FindCommandLineMode(option.name);
    const bool takesValue = named ? named->takesValue : optionTakesValue(option.name).value_or(false);
    if (takesValue && !option.hasValue) {
      if (i + 1 < args.size()) {
        option.value = args[++i];
        option.hasValue = true;
      } else {
        complain(option.name + " needs a value");
        continue;
      }
    }
    if (named) {
      if (mode) {
        complain(mode == named ? option.name + " is given twice"
                               : mode->name + " and " + named->name + " cannot be used together");
        continue;
      }
      if (option.hasValue && !named->takesValue) {
        complain(option.name + " takes no value");
        continue;
      }
      mode = named;
      parsed.line.mode = named->name;
      parsed.line.modeValue = option.value;
      continue;
    }
    options.push_back(std::move(option));
  }

  // Then each option is checked against the mode asked for.
  if (mode && mode->checkValue) {
    const std::string complaint = mode->checkValue(parsed.line.modeValue);
    if (!complaint.empty()) complain(complaint);
  }
  auto given = [&](const std::string& name) {
    return std::any_of(options.begin(), options.end(), [&](const TWord& word) { return word.name == name; });
  };
  for (const TWord& option : options) {
    const TOptionSpec* spec = mode ? findOption(*mode, option.name) : nullptr;
    if (!spec) {
      const std::string owners = modesAccepting(option.name);
      if (owners.empty()) complain("unknown option '" + option.name + "'");
      else if (mode) complain(option.name + " is not an option of " + mode->name);
      else complain(option.name + " needs " + owners);
      continue;
    }
    if (option.hasValue && !spec->takesValue) {
      complain(option.name + " takes no value");
      continue;
    }
    const std::string complaint = spec->Check(option.value);
    if (!complaint.empty()) {
      complain(complaint);
      continue;
    }
    if (!spec->needs.empty() && !given(spec->needs)) {
      complain(option.name + " needs " + spec->needs);
      continue;
    }
    const std::string* choice = spec->kind == TValueKind::Choice ? findChoice(*spec, option.value) : nullptr;
    parsed.line.options.emplace_back(option.name, choice ? *choice : option.value);
  }
  if (error.empty() && mode && mode->check) complain(mode->check(parsed.line));

  if (help) parsed.action = TCommandLineAction::Help;
  else if (version) parsed.action = TCommandLineAction::Version;
  else if (!error.empty()) {
    parsed.action = TCommandLineAction::Error;
    parsed.error = error;
  } else if (mode) {
    parsed.action = TCommandLineAction::Mode;
    parsed.mode = mode;
  }
  return parsed;
}

namespace {

// `text` broken at spaces into lines that end before column 80, every line
// after the first indented by `indent` (where the first one starts).
std::string wrapped(const std::string& text, std::size_t indent) {
  constexpr std::size_t kColumns = 79;
  const std::size_t room = kColumns > indent + 20 ? kColumns - indent : 20;
  std::string result;
  std::size_t start = 0;
  while (text.size() - start > room) {
    std::size_t cut = text.rfind(' ', start + room);
    if (cut == std::string::npos || cut <= start) cut = text.find(' ', start + room);
    if (cut == std::string::npos) break;
    result += text.substr(start, cut - start) + "\n" + std::string(indent, ' ');
    start = cut + 1;
  }
  return result + text.substr(start);
}

}  // namespace

std::string CommandLineUsage() {
  std::string text = "usage: lumeno [FILE | FOLDER]\n";
  for (const auto& mode : modes())
    if (!mode.usage.empty()) text += "       " + mode.usage + "\n";
  text += "       lumeno --help | --version\n";
  text += "\nShows FILE (or the file shown when the program last closed) in the image\nbrowser.\n";
  for (const auto& mode : modes()) {
    if (mode.summary.empty() && mode.options.empty()) continue;
    text += "\n" + wrapped(mode.name + ": " + mode.summary, 2) + "\n";
    // The help sentences of a mode line up after its longest synopsis; one
    // longer than kSynopsisColumns has its sentence on the next line.
    constexpr std::size_t kSynopsisColumns = 20;
    std::size_t width = 0;
    for (const auto& option : mode.options)
      if (option.Synopsis().size() <= kSynopsisColumns) width = std::max(width, option.Synopsis().size());
    for (const auto& option : mode.options) {
      if (option.help.empty()) continue;
      const std::string synopsis = option.Synopsis();
      const std::string indent(width + 4, ' ');
      text += "  " + synopsis +
              (synopsis.size() > width ? "\n" + indent : std::string(width + 2 - synopsis.size(), ' ')) +
              wrapped(option.HelpText(), width + 4) + "\n";
    }
  }
  text +=
      "\nOptions and files may come in any order; \"--\" ends the options. At most one of\n"
      "the modes above may be given.\n"
      "Exit status: 0 when everything asked for was done, 1 when a file could not be\n"
      "read or written (the others are still processed), 2 for a malformed command\n"
      "line.\n";
  return text;
}

std::optional<int> AnswerCommandLine(const TParsedCommandLine& parsed, std::ostream& out, std::ostream& err) {
  switch (parsed.action) {
    case TCommandLineAction::Help:
      out << CommandLineUsage() << std::flush;
      return 0;
    case TCommandLineAction::Version:
      out << "Lumeno " << kLumenoVersion << "\n" << std::flush;
      return 0;
    case TCommandLineAction::Error:
      err << "lumeno: " << parsed.error << " (see lumeno --help)\n" << std::flush;
      return kUsageErrorStatus;
    case TCommandLineAction::Mode:
    case TCommandLineAction::Browse:
      break;
  }
  return std::nullopt;
}

}  // namespace lumeno

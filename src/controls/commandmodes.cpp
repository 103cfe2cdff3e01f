#include "controls/commandmodes.h"

#include <QCoreApplication>
#include <optional>

namespace lumeno {

namespace {

std::vector<TCommandLineMode>& modes() {
  static std::vector<TCommandLineMode> registered;
  return registered;
}

}  // namespace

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
    if (spec->check) {
      const std::string complaint = spec->check(option.value);
      if (!complaint.empty()) {
        complain(complaint);
        continue;
      }
    }
    parsed.line.options.emplace_back(option.name, option.value);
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
std::function<void()>& applicationMaker() {
  static std::function<void()> maker;
  return maker;
}
}  // namespace

void SetGuiApplicationMaker(std::function<void()> maker) { applicationMaker() = std::move(maker); }

void EnsureGuiApplication() {
  if (!QCoreApplication::instance() && applicationMaker()) applicationMaker()();
}

std::string CommandLineUsage() {
  std::string text = "usage: lumeno [FILE | FOLDER]\n";
  for (const auto& mode : modes())
    if (!mode.usage.empty()) text += "       " + mode.usage + "\n";
  text += "       lumeno --help | --version\n";
  text += "\nShows FILE (or the file shown when the program last closed) in the image browser.\n";
  for (const auto& mode : modes()) {
    if (mode.summary.empty() && mode.options.empty()) continue;
    text += "\n" + mode.name + ": " + mode.summary + "\n";
    for (const auto& option : mode.options)
      if (!option.help.empty()) text += "  " + option.help + "\n";
  }
  text +=
      "\nOptions and files may come in any order; \"--\" ends the options. At most one of\n"
      "the modes above may be given.\n"
      "Exit status: 0 when everything asked for was done, 1 when a file could not be\n"
      "read or written (the others are still processed), 2 for a malformed command line.\n";
  return text;
}

}  // namespace lumeno

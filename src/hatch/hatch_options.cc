/*
 * Turns the arguments of a hatch without questions into the answers the dialogue would have
 * collected. Each argument is matched to an option, converted to code page 437, held to the limits
 * for typed answers and then stored. The first argument that fails ends the reading with a problem
 * text, so the options may then be only partly filled. Required options are checked last, once all
 * arguments have been seen.
 */
#include "hatch/hatch_options.h"

#include <optional>

#include "hatch/line_editor.h"
#include "platform/cp437.h"
#include "support/text.h"
#include "toss/tic_name_check.h"

namespace quorv {
namespace {

// The enumerators also index the seen array in ReadHatchOptions, which has one element per row of
// kOptions. A new option therefore needs its row there too, or its index would fall outside the
// array.
enum class Option { kFile, kArea, kDesc, kAuthor, kComment, kReplaces };

struct OptionName {
  Option option;
  std::string_view name;   // upper case, with its "="
  std::string_view value;  // what the usage calls its value
};

constexpr OptionName kOptions[] = {
    {Option::kFile, "--FILE=", "PATH"},       {Option::kArea, "--AREA=", "TAG"},
    {Option::kDesc, "--DESC=", "TEXT"},       {Option::kAuthor, "--AUTHOR=", "NAME"},
    {Option::kComment, "--COMMENT=", "TEXT"}, {Option::kReplaces, "--REPLACES=", "NAME"},
};

const OptionName* FindOption(std::string_view arg) {
  for (const OptionName& option : kOptions) {
    // Only as many characters as the name has are compared, "=" included: "--Desc=New" is cut to
    // "--Desc=" and matches, while "--desc" without "=" matches nothing and is reported as
    // unknown.
    if (UpperCase(LeftChars(std::string(arg), option.name.size())) == option.name) return &option;
  }
  return nullptr;
}

// The option's name as a sysop writes it: "--desc".
std::string Shown(const OptionName& option) {
  // Drops the closing "=", so callers that want it in a message add it back.
  std::string name(option.name.substr(0, option.name.size() - 1));
  for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return name;
}

// The length of the UTF-8 character that `lead` begins; 0 for a byte that begins none.
size_t Utf8Length(unsigned char lead) {
  // 0xC0 and 0xC1 could only begin overlong forms, and bytes above 0xF4 would pass the end of
  // Unicode, so both fall through to 0, as do continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    const size_t length = Utf8Length(lead);
    // Checked before the continuation bytes are read, so a character cut off at the end of the
    // text is refused without reading past it.
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

// A value in UTF-8 as code page 437 bytes; other bytes as they are, as a file's keys are taken.
// None when a character has no code page 437 byte.
std::optional<std::string> Cp437Value(std::string_view value) {
  // A value typed in code page 437 usually fails the UTF-8 test: a lone 0x82 is a continuation
  // byte without a lead, so the whole value is kept unchanged.
  if (!IsUtf8(value)) return std::string(value);
  std::string text;
  for (size_t i = 0; i < value.size();) {
    const auto lead = static_cast<unsigned char>(value[i]);
    if (lead < 0x80) {
      text += value[i++];
      continue;
    }
    const size_t length = Utf8Length(lead);
    const std::optional<uint8_t> byte = Cp437HighByte(value.substr(i, length));
    if (!byte) return std::nullopt;
    text += static_cast<char>(*byte);
    i += length;
  }
  return text;
}

}  // namespace

// Looks at the name only: "--desc=" counts as a hatch option here, and ReadHatchOptions refuses it
// later for its empty value.
bool IsHatchOption(std::string_view arg) { return FindOption(arg) != nullptr; }

HatchOptionsRead ReadHatchOptions(const std::vector<std::string>& args) {
  HatchOptionsRead read;
  // One argument starting with "--" is enough to make the run scripted, and from then on every
  // argument must be a known option. Without one, the arguments are left unexamined and no problem
  // is set.
  for (const std::string& arg : args) read.given = read.given || arg.starts_with("--");
  if (!read.given) return read;

  HatchOptions& o = read.options;
  bool seen[std::size(kOptions)] = {};
  for (const std::string& arg : args) {
    const OptionName* option = FindOption(arg);
    if (option == nullptr) {
      // An unquoted value is split by the shell: --desc=New file arrives as "--desc=New" and
      // "file", and the second lands here.
      read.problem = arg.starts_with("--")
                         ? "Unknown hatch option: " + arg
                         : "Not a hatch option: " + arg + " (quote a value that holds blanks)";
      return read;
    }
    const std::string name = Shown(*option);
    const auto index = static_cast<size_t>(option->option);
    // Comments alone may repeat, each adding a line; for the others a second value would silently
    // replace the first.
    if (seen[index] && option->option != Option::kComment) {
      read.problem = "Hatch option given twice: " + name;
      return read;
    }
    seen[index] = true;
    // Converted before the length is measured, so the limits count code page 437 bytes: an é sent
    // as two UTF-8 bytes counts as one character.
    const std::optional<std::string> value = Cp437Value(arg.substr(option->name.size()));
    if (!value) {
      read.problem = "Hatch option " + name + " holds a character that code page 437 lacks";
      return read;
    }
    // An empty value would be no answer; an empty author is one only when left out.
    if (value->empty()) {
      read.problem = "Hatch option without a value: " + name + "=";
      return read;
    }
    // What the dialogue's line editor for the answer would have taken.
    auto fits = [&](bool fileName, size_t maxLength) {
      if (fileName ? FitsFileNameLine(*value, maxLength) : FitsTextLine(*value, maxLength)) {
        return true;
      }
      // The reason is worked out after the refusal: a value within maxLength can only have failed
      // for a character it holds.
      read.problem = value->size() > maxLength ? "Hatch option " + name + " is longer than " +
                                                     std::to_string(maxLength) + " characters"
                                               : "Hatch option " + name + " holds " +
                                                     (fileName ? "a blank, a control character or *"
                                                               : "a control character");
      return false;
    };
    switch (option->option) {
      case Option::kFile:
        if (!fits(true, kHatchPathLength)) return read;
        o.file = *value;
        break;
      case Option::kArea:
        if (!fits(false, kHatchTagLength)) return read;
        // FindAreaByTag first compares tags exactly, and this spelling is also the area tag the
        // outbound TIC carries.
        o.area = UpperCase(*value);
        break;
      case Option::kDesc:
        if (!fits(false, kHatchDescLength)) return read;
        o.desc = *value;
        break;
      case Option::kAuthor:
        if (!fits(false, kHatchAuthorLength)) return read;
        o.author = *value;
        break;
      case Option::kComment:
        if (!fits(false, kHatchCommentLength)) return read;
        // Tested before the line is added, so the list never exceeds the number of comment lines a
        // TIC is given.
        if (o.comments.size() == kHatchCommentLines) {
          read.problem = "More than " + std::to_string(kHatchCommentLines) +
                         " hatch comments: " + name + "=" + *value;
          return read;
        }
        o.comments.push_back(*value);
        break;
      case Option::kReplaces:
        // The name goes into the TIC's Replaces line, which downlinks act on.
        if (!IsSafeReplacesValue(*value)) {
          read.problem = "Hatch option " + name + " names no file a TIC can replace: " + *value;
          return read;
        }
        o.replaces = *value;
        break;
    }
  }
  // Walks the table rather than the arguments, so with several options missing the first in table
  // order is named: without file and description, the message asks for --file=PATH.
  for (const OptionName& option : kOptions) {
    const bool required = option.option == Option::kFile || option.option == Option::kArea ||
                          option.option == Option::kDesc;
    if (required && !seen[static_cast<size_t>(option.option)]) {
      read.problem = "Missing hatch option: " + Shown(option) + "=" + std::string(option.value);
      return read;
    }
  }
  return read;
}

}  // namespace quorv

/*
 * Parses a dictionary literal in one forward pass, with a Reader made anew for each parse. dict()
 * walks the keys and values, and value() picks string(), nested() or number() by the first
 * character. They all share the position at_, which each leaves just past what it read, so the
 * next step starts there. The first failure ends the parse with a message built from at_, and
 * items read before it stay in the caller's vector.
 */
#include "PythonDict.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

namespace omx::viewer {
namespace {

using Type = TypedGraphBuilder::Type;

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

class Reader {
public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool dict(std::vector<PythonDict::Item>* items, QString* error);

private:
  // Returns false so that callers can fail and return in one statement. The place is counted in
  // bytes from 1: at_ 0 is character 1.
  bool fail(const QString& what, QString* error) const {
    *error = QString("%1 at character %2").arg(what).arg(at_ + 1);
    return false;
  }
  void skipSpace() {
    while (at_ < text_.size() && isSpace(text_[at_]))
      ++at_;
  }
  // Moves past blanks even when c is not there, but never past c itself: the caller steps over it.
  // False at the end of the text too.
  bool peek(char c) {
    skipSpace();
    return at_ < text_.size() && text_[at_] == c;
  }
  // string() and nested() read text_[at_] unchecked, so at_ must be on their first character;
  // value() makes sure of it.
  bool string(QString* out, QString* error);
  bool value(PythonDict::Item* item, QString* error);
  bool number(PythonDict::Item* item, QString* error);
  bool nested(QString* error);

  // A view, not a copy: the caller's text must outlive the Reader.
  std::string_view text_;
  std::size_t at_ = 0;
};

void appendCode(std::string* out, char32_t code) {
  const QString s = QString::fromUcs4(&code, 1);
  *out += s.toStdString();
}

bool Reader::string(QString* out, QString* error) {
  const char quote = text_[at_++];
  // Collected as UTF-8 and converted once at the end, so that a character of several bytes, copied
  // byte by byte, stays whole.
  std::string bytes;
  while (at_ < text_.size() && text_[at_] != quote) {
    const char c = text_[at_++];
    if (c != '\\') {
      bytes += c;
      continue;
    }
    // A backslash as the last character leaves the loop for the error of a string that does not
    // end.
    if (at_ >= text_.size())
      break;
    const char e = text_[at_++];
    int hexDigits = 0;
    switch (e) {
    case 'n': bytes += '\n'; break;
    case 't': bytes += '\t'; break;
    case 'r': bytes += '\r'; break;
    case '0': bytes += '\0'; break;
    case 'a': bytes += '\a'; break;
    case 'b': bytes += '\b'; break;
    case 'f': bytes += '\f'; break;
    case 'v': bytes += '\v'; break;
    case '\\':
    case '\'':
    case '"': bytes += e; break;
    case 'x': hexDigits = 2; break;
    case 'u': hexDigits = 4; break;
    case 'U': hexDigits = 8; break;
    default: bytes += '\\'; bytes += e; break; // Python keeps an unknown escape as it is
    }
    if (hexDigits > 0) {
      unsigned code = 0;
      // Checked before digits + hexDigits is formed, which could point past the text; without room
      // from_chars gets an empty range.
      const bool room = at_ + static_cast<std::size_t>(hexDigits) <= text_.size();
      const char* digits = text_.data() + at_;
      const auto [ptr, ec] = std::from_chars(digits, room ? digits + hexDigits : digits, code, 16);
      // Exactly hexDigits digits must be used: "\x4g" stops after one and is refused. 0x10FFFF is
      // the last Unicode code point.
      if (!room || ec != std::errc() || ptr != digits + hexDigits || code > 0x10FFFF)
        return fail(QString("a \\%1 escape without %2 hexadecimal digits").arg(e).arg(hexDigits), error);
      at_ += hexDigits;
      appendCode(&bytes, code);
    }
  }
  if (at_ >= text_.size())
    return fail("a string that does not end", error);
  ++at_;
  *out = QString::fromStdString(bytes);
  return true;
}

bool Reader::number(PythonDict::Item* item, QString* error) {
  const std::size_t start = at_;
  // Takes the whole word before judging it, so "1e-5" stays in one piece and "12abc" is refused
  // rather than read as 12.
  while (at_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '.' ||
                                text_[at_] == '+' || text_[at_] == '-' || text_[at_] == '_'))
    ++at_;
  const std::string word(text_.substr(start, at_ - start));
  if (word == "True" || word == "False") {
    item->type = Type::Boolean;
    item->text = word == "True" ? "true" : "false";
    return true;
  }
  if (word == "None") {
    item->type = Type::String;
    item->text = "None";
    return true;
  }
  long long whole = 0;
  const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), whole);
  if (ec == std::errc() && ptr == word.data() + word.size() && !word.empty()) {
    item->type = Type::Long;
    item->number = static_cast<double>(whole);
    // Integers beyond what a double holds exactly are kept as their text.
    if (whole > (1LL << 53) || whole < -(1LL << 53)) {
      // 9007199254740992 (2^53) stays a Long; 9007199254740993 would be rounded as a double and
      // becomes text.
      item->type = Type::String;
      item->text = QString::fromStdString(word);
    }
    return true;
  }
  // Too long for a long long, such as 99999999999999999999: kept as text here, before strtod could
  // round it.
  if (ec == std::errc::result_out_of_range) {
    item->type = Type::String;
    item->text = QString::fromStdString(word);
    return true;
  }
  char* end = nullptr;
  const double v = word.empty() ? 0.0 : std::strtod(word.c_str(), &end);
  // strtod also takes hexadecimal numbers, "inf" and "nan", which the letters x, p and n rule out;
  // isfinite() refuses an overflow such as 1e999.
  if (word.empty() || end != word.c_str() + word.size() || !std::isfinite(v) ||
      word.find_first_of("xXpPnN") != std::string::npos) {
    // Back to the start of the word, so that the message points at it.
    at_ = start;
    return fail(QString("'%1' is no value (a string, a number, True or False)").arg(QString::fromStdString(word).left(40)),
                error);
  }
  item->type = Type::Double;
  item->number = v;
  return true;
}

// A list, tuple, set or dictionary: skipped over, quotes and brackets matched.
bool Reader::nested(QString* error) {
  // The closing brackets still awaited, innermost last: within "[1, (2" it holds "])", and the
  // next closer must be ')'.
  std::string closers;
  const std::size_t start = at_;
  do {
    const char c = text_[at_];
    // Read as a string so that brackets inside quotes do not count. string() has already moved
    // past the closing quote, hence no step here.
    if (c == '\'' || c == '"') {
      QString ignored;
      if (!string(&ignored, error))
        return false;
      continue;
    }
    if (c == '[' || c == '(' || c == '{')
      closers += c == '[' ? ']' : c == '(' ? ')' : '}';
    else if (c == ']' || c == ')' || c == '}') {
      if (closers.empty() || closers.back() != c)
        return fail(QString("a '%1' that closes nothing").arg(c), error);
      closers.pop_back();
    }
    ++at_;
  } while (!closers.empty() && at_ < text_.size());
  if (!closers.empty()) {
    // Reports the opening bracket rather than the end of the text.
    at_ = start;
    return fail("a list or dictionary that does not end", error);
  }
  return true;
}

bool Reader::value(PythonDict::Item* item, QString* error) {
  skipSpace();
  if (at_ >= text_.size())
    return fail("the text ends before a value", error);
  const char c = text_[at_];
  if (c == '\'' || c == '"') {
    item->type = Type::String;
    return string(&item->text, error);
  }
  if (c == '[' || c == '(' || c == '{') {
    const std::size_t start = at_;
    if (!nested(error))
      return false;
    item->type = Type::String;
    item->text = QString::fromUtf8(text_.data() + start, static_cast<int>(at_ - start));
    return true;
  }
  return number(item, error);
}

bool Reader::dict(std::vector<PythonDict::Item>* items, QString* error) {
  items->clear();
  if (!peek('{'))
    return fail("no '{'", error);
  ++at_;
  while (!peek('}')) {
    // peek('}') is false at the end of the text as well, so this tells the two apart.
    if (at_ >= text_.size())
      return fail("the dictionary does not end (a '}' is missing)", error);
    PythonDict::Item key;
    if (!value(&key, error))
      return false;
    // number() leaves text empty for these types; without this, number keys would share one empty
    // name and replace each other. Key 1 becomes "1", the same key as '1'.
    if (key.type == Type::Long || key.type == Type::Double)
      key.text = QString::number(key.number, 'g', 17);
    if (!peek(':'))
      return fail("no ':' after a key", error);
    ++at_;
    PythonDict::Item item;
    if (!value(&item, error))
      return false;
    item.key = key.text;
    bool replaced = false;
    // A repeated key takes the later value but keeps its first place: {'a': 1, 'b': 2, 'a': 3}
    // gives a = 3, then b = 2.
    for (PythonDict::Item& known : *items)
      if (known.key == item.key) {
        known = item;
        replaced = true;
      }
    if (!replaced)
      items->push_back(std::move(item));
    // After a comma the loop tests for '}' again, so a trailing comma is accepted.
    if (peek(',')) {
      ++at_;
      continue;
    }
    if (!peek('}'))
      return fail("no ',' or '}' after a value", error);
  }
  ++at_;
  skipSpace();
  if (at_ != text_.size())
    return fail("text after the dictionary's '}'", error);
  return true;
}

} // namespace

bool PythonDict::looksLikeOne(std::string_view text) {
  while (!text.empty() && isSpace(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back()))
    text.remove_suffix(1);
  // The size comes first because front() and back() need a text that is not empty. What lies
  // between the braces is not looked at, so parse() can still fail on it.
  return text.size() >= 2 && text.front() == '{' && text.back() == '}';
}

bool PythonDict::parse(std::string_view text, std::vector<Item>* items, QString* error) {
  return Reader(text).dict(items, error);
}

} // namespace omx::viewer

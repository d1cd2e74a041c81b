#pragma once

#include <QByteArray>
#include <QString>

#include <string_view>

namespace omx::viewer::gml {

// The tokens of a GML text: keys, integers, reals, quoted strings (with
// their character references decoded), '[' and ']'; '#' starts a comment
// that runs to the end of its line. Reads from bytes it borrows; a key's
// or a number's token is a view of those bytes, with no text made for it.
class Tokenizer {
public:
  enum class Kind { Key, Integer, Real, String, Open, Close, End, Error };
  struct Token {
    Kind kind = Kind::End;
    int line = 0;
    std::string_view bytes; // a key's name, a number's text: ASCII, as the file writes it
    QString text;           // a string's decoded text, an error's reason
  };

  // bytes must outlive the tokenizer.
  explicit Tokenizer(const QByteArray& bytes, int tokenBytes)
      : p_(bytes.constData()), end_(bytes.constData() + bytes.size()), tokenBytes_(tokenBytes) {}

  // The next token into *token, whose text is kept only for a string or an
  // error; Kind::Error with the reason in text at a byte that starts none,
  // or a string that does not end. A reader that takes every token fills
  // one in place rather than returning each.
  void next(Token* token);
  Token next() {
    Token token;
    next(&token);
    return token;
  }
  int line() const { return line_; }
  // Position in the bytes, for a scan's progress.
  const char* position() const { return p_; }

private:
  void string(Token* t);
  static QString decode(const char* begin, const char* end);

  const char* p_;
  const char* end_;
  int tokenBytes_;
  int line_ = 1;
};

// Text with GML's character references decoded: &quot; &amp; &lt; &gt;
// &apos; and numeric ones (&#233; &#x00e9;); other '&' are kept as they are.
QString decodeReferences(const QString& text);

} // namespace omx::viewer::gml

#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace omx::viewer::gml {

// The tokens of a GML text: keys, integers, reals, quoted strings (with
// their character references decoded), '[' and ']'; '#' starts a comment
// that runs to the end of its line. Reads from bytes it borrows.
class Tokenizer {
public:
  enum class Kind { Key, Integer, Real, String, Open, Close, End, Error };
  struct Token {
    Kind kind = Kind::End;
    int line = 0;
    QString text; // a key's name, a number's text, a string's decoded text
  };

  // bytes must outlive the tokenizer.
  explicit Tokenizer(const QByteArray& bytes, int tokenBytes)
      : p_(bytes.constData()), end_(bytes.constData() + bytes.size()), tokenBytes_(tokenBytes) {}

  // The next token; Kind::Error with the reason in text at a byte that
  // starts none, or a string that does not end.
  Token next();
  int line() const { return line_; }
  // Position in the bytes, for a scan's progress.
  const char* position() const { return p_; }

private:
  Token string(int line);
  static QString decode(const char* begin, const char* end);

  // Keys met so far (a file repeats a few dozen), so that a key's text is
  // shared rather than allocated for every token.
  const QString& key(const char* begin, int size);
  std::vector<std::pair<QByteArray, QString>> keys_;
  QString scratch_;

  const char* p_;
  const char* end_;
  int tokenBytes_;
  int line_ = 1;
};

// Text with GML's character references decoded: &quot; &amp; &lt; &gt;
// &apos; and numeric ones (&#233; &#x00e9;); other '&' are kept as they are.
QString decodeReferences(const QString& text);

} // namespace omx::viewer::gml

/*
 * Cuts GML text into tokens, one for each call of next(), which moves a cursor through the buffer
 * and counts newlines as it goes. Keys and numbers come back as views of the input bytes, so the
 * buffer must outlive them; strings are converted from UTF-8 and have their character references
 * replaced.
 */
#include "GmlTokenizer.h"

#include <cstring>

namespace omx::viewer::gml {
namespace {

bool isKeyStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isKeyChar(char c) { return isKeyStart(c) || (c >= '0' && c <= '9'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

// Works in a single pass, so "&amp;lt;" becomes "&lt;" and is not decoded again.
QString decodeReferences(const QString& text) {
  if (!text.contains('&'))
    return text;
  QString out;
  out.reserve(text.size());
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    const int semicolon = c == '&' ? text.indexOf(';', i + 1) : -1;
    // A name may have at most 11 characters; a plain '&' with a distant semicolon stays text.
    if (semicolon < 0 || semicolon - i > 12) {
      out += c;
      continue;
    }
    const QStringRef name = text.midRef(i + 1, semicolon - i - 1);
    char32_t code = 0;
    bool ok = true;
    if (name == QLatin1String("quot"))
      code = '"';
    else if (name == QLatin1String("amp"))
      code = '&';
    else if (name == QLatin1String("lt"))
      code = '<';
    else if (name == QLatin1String("gt"))
      code = '>';
    else if (name == QLatin1String("apos"))
      code = '\'';
    else if (name.startsWith('#') && name.size() > 1 && (name.at(1) == 'x' || name.at(1) == 'X'))
      code = name.mid(2).toUInt(&ok, 16);
    else if (name.startsWith('#'))
      code = name.mid(1).toUInt(&ok, 10);
    else
      ok = false;
    // A reference to no character (0, a surrogate, past U+10FFFF) stays text.
    if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      // Only the '&' is copied here; the following rounds copy the rest, so "&foo;" comes out
      // unchanged.
      out += c;
      continue;
    }
    out += QString::fromUcs4(&code, 1);
    i = semicolon;
  }
  return out;
}

QString Tokenizer::decode(const char* begin, const char* end) {
  return decodeReferences(QString::fromUtf8(begin, static_cast<int>(end - begin)));
}

void Tokenizer::next(Token* t) {
  for (;;) {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\r' || *p_ == '\n')) {
      if (*p_ == '\n')
        ++line_;
      ++p_;
    }
    if (p_ < end_ && *p_ == '#') {
      const void* nl = std::memchr(p_, '\n', static_cast<std::size_t>(end_ - p_));
      // Stops on the newline, not past it, so that the whitespace loop above counts it.
      p_ = nl ? static_cast<const char*>(nl) : end_;
      continue;
    }
    break;
  }
  // Taken before the token is read, so a string over several lines carries the line of its opening
  // quote.
  t->line = line_;
  if (p_ < end_ && *p_ == '"') {
    string(t);
    return;
  }
  if (!t->text.isNull())
    t->text.clear();
  t->bytes = std::string_view();
  if (p_ >= end_) {
    t->kind = Kind::End;
    return;
  }
  const char c = *p_;
  if (c == '[' || c == ']') {
    ++p_;
    t->kind = c == '[' ? Kind::Open : Kind::Close;
    return;
  }
  const char* begin = p_;
  if (isKeyStart(c)) {
    while (p_ < end_ && isKeyChar(*p_))
      ++p_;
    t->kind = Kind::Key;
    t->bytes = std::string_view(begin, static_cast<std::size_t>(p_ - begin));
    return;
  }
  if (isDigit(c) || c == '-' || c == '+' || c == '.') {
    bool real = false;
    ++p_;
    // A sign continues the number only right after an exponent letter: "1e-5" is one token, "1-5"
    // is two.
    while (p_ < end_ && (isDigit(*p_) || *p_ == '.' || *p_ == 'e' || *p_ == 'E' ||
                         ((*p_ == '-' || *p_ == '+') && (p_[-1] == 'e' || p_[-1] == 'E')))) {
      real = real || !isDigit(*p_);
      ++p_;
    }
    // A sign before INF or NAN, as NetworkX writes infinities.
    if (!real && p_ < end_ && (c == '-' || c == '+') && p_ == begin + 1 && isKeyStart(*p_)) {
      // Only signed names get here; a bare INF has already been returned as a Key.
      while (p_ < end_ && isKeyChar(*p_))
        ++p_;
      real = true;
    }
    t->bytes = std::string_view(begin, static_cast<std::size_t>(p_ - begin));
    t->kind = real ? Kind::Real : Kind::Integer;
    return;
  }
  // The cursor stays on the byte, so another call reports the same error.
  t->kind = Kind::Error;
  t->text = c >= 0x20 && c < 0x7F ? QString("'%1' starts no key, number, string or list").arg(QChar(c))
                                 : QString("byte 0x%1 starts no key, number, string or list")
                                       .arg(static_cast<unsigned char>(c), 2, 16, QChar('0'));
}

void Tokenizer::string(Token* t) {
  t->bytes = std::string_view();
  const char* begin = ++p_;
  // References are still undecoded here, so &quot; cannot end the string.
  const void* quote = std::memchr(p_, '"', static_cast<std::size_t>(end_ - p_));
  if (!quote) {
    t->kind = Kind::Error;
    t->text = "a string that starts here does not end (its closing '\"' is missing)";
    return;
  }
  const char* stop = static_cast<const char*>(quote);
  // Counts raw bytes, before decode() narrows the length to int.
  if (stop - begin > tokenBytes_) {
    t->kind = Kind::Error;
    t->text = QString("a string of %1 bytes, more than the limit of %2").arg(stop - begin).arg(tokenBytes_);
    return;
  }
  // next() never sees these newlines, so later tokens would get too low a line without this count.
  for (const char* q = begin; q < stop; ++q)
    line_ += *q == '\n';
  p_ = stop + 1;
  t->kind = Kind::String;
  t->text = decode(begin, stop);
}

} // namespace omx::viewer::gml

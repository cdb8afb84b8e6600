#include "command_syntax.h"

#include <cctype>

#include "unicode.h"

namespace fmhost {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The cast keeps bytes from 0x80 up from reaching std::isalpha as negative values, for which its
// behaviour is undefined.
bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c) || c == '.'; }

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ >= text_.size(); }
  // Returning '\0' at the end lets every test on the next character stand without a separate
  // bounds check.
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
  void SkipBlanks() {
    while (!AtEnd() && IsBlank(text_[pos_])) ++pos_;
  }
  bool Accept(char c) {
    if (Peek() != c) return false;
    ++pos_;
    return true;
  }

  std::string Name() {
    const size_t start = pos_;
    if (!IsNameStart(Peek())) throw SyntaxError("expected a function name");
    while (!AtEnd() && IsNameChar(text_[pos_])) ++pos_;
    return std::string(text_.substr(start, pos_ - start));
  }

  std::u16string Value() {
    SkipBlanks();
    std::u16string value;
    if (Peek() == '"') {
      value = StringLiteral();
    } else if (IsDigit(Peek()) || Peek() == '-' || Peek() == '+' || Peek() == '.') {
      value = Number();
    } else if (AtEnd()) {
      throw SyntaxError("expected a value");
    } else {
      throw SyntaxError(std::string("expected a value at \"") + std::string(text_.substr(pos_)) +
                        "\" (texts are written in double quotes)");
    }
    SkipBlanks();
    return value;
  }

 private:
  std::u16string StringLiteral() {
    ++pos_;               // the opening quote
    std::string pending;  // UTF-8 bytes not yet converted
    std::u16string value;
    const auto flush = [&] {
      value += fmwrapper::unicode::Utf8ToUtf16(pending);
      pending.clear();
    };
    for (;;) {
      if (AtEnd()) throw SyntaxError("text without its closing double quote");
      const char c = text_[pos_++];
      if (c == '"') break;
      if (c != '\\') {
        pending.push_back(c);
        continue;
      }
      if (AtEnd()) throw SyntaxError("text without its closing double quote");
      const char escaped = text_[pos_++];
      switch (escaped) {
        case '"':
        case '\\':
          pending.push_back(escaped);
          break;
        case 'r':
          pending.push_back('\r');
          break;
        case 'n':
          pending.push_back('\n');
          break;
        case 't':
          pending.push_back('\t');
          break;
        case 'u': {
          flush();
          value.push_back(HexUnit());
          break;
        }
        default:
          throw SyntaxError(std::string("unknown escape \\") + escaped +
                            " (known: \\\" \\\\ \\r \\n \\t \\uXXXX)");
      }
    }
    flush();
    return value;
  }

  char16_t HexUnit() {
    unsigned unit = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = HexValue(Peek());
      if (digit < 0) throw SyntaxError("\\u takes exactly four hexadecimal digits");
      unit = unit * 16 + static_cast<unsigned>(digit);
      ++pos_;
    }
    return static_cast<char16_t>(unit);
  }

  // Written as FileMaker writes numbers: -12, 3.5, .5, 1e3. Passed on as
  // written, since every parameter reaches the plug-in as text.
  std::u16string Number() {
    const size_t start = pos_;
    if (Peek() == '-' || Peek() == '+') ++pos_;
    size_t digits = 0;
    while (IsDigit(Peek())) ++pos_, ++digits;
    if (Accept('.')) {
      while (IsDigit(Peek())) ++pos_, ++digits;
    }
    // At least one digit is needed before or after the point: ".", "-" and "+" alone fail, while
    // "1." and ".5" pass.
    if (digits == 0) throw SyntaxError("expected a number");
    if (Peek() == 'e' || Peek() == 'E') {
      ++pos_;
      if (Peek() == '-' || Peek() == '+') ++pos_;
      if (!IsDigit(Peek())) throw SyntaxError("expected the exponent's digits");
      while (IsDigit(Peek())) ++pos_;
    }
    // The number must end the text or be followed by a blank, ";" or ")", so 12abc fails.
    if (!AtEnd() && !IsBlank(Peek()) && Peek() != ';' && Peek() != ')') {
      throw SyntaxError("unexpected character after a number");
    }
    // The characters are passed on unchanged: +1.5e3 stays +1.5e3.
    return fmwrapper::unicode::Utf8ToUtf16(text_.substr(start, pos_ - start));
  }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

FunctionCall ParseFunctionCall(std::string_view text) {
  Reader reader(Trim(text));
  FunctionCall call;
  call.name = reader.Name();
  reader.SkipBlanks();
  // A call without parentheses, with "()" or with "( )" has no parameters; "Name ( 1 )", with a
  // blank before the parenthesis, is read too.
  if (reader.Accept('(')) {
    reader.SkipBlanks();
    if (!reader.Accept(')')) {
      for (;;) {
        call.parameters.push_back(reader.Value());
        if (reader.Accept(')')) break;
        // An empty parameter fails: in "F( 1 ; )" Value finds ")" where a value must be.
        if (!reader.Accept(';')) throw SyntaxError("expected \";\" or \")\" after a parameter");
      }
    }
    reader.SkipBlanks();
  }
  if (!reader.AtEnd()) throw SyntaxError("unexpected text after the function call");
  return call;
}

std::vector<std::u16string> ParseValueList(std::string_view text) {
  Reader reader(Trim(text));
  std::vector<std::u16string> values;
  if (reader.AtEnd()) return values;
  for (;;) {
    values.push_back(reader.Value());
    // A trailing ";" fails, since Value then finds the end of the text.
    if (reader.AtEnd()) break;
    if (!reader.Accept(';')) throw SyntaxError("expected \";\" after a value");
  }
  return values;
}

}  // namespace fmhost

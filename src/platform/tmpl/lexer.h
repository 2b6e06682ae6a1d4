// Lexer splits template text into items: text between actions and, inside
// "{{" and "}}", the action's words. It handles the trim markers "{{- " and
// " -}}" and drops comments. Items are produced one at a time on demand; an
// error item ends the stream.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrelin::tmpl {

enum class ItemType {
  kError,
  kBool,
  kChar,          // a printable ASCII character that is not otherwise used, e.g. ','
  kCharConstant,  // 'a'
  kAssign,        // =
  kDeclare,       // :=
  kEOF,
  kField,  // .Name
  kIdentifier,
  kLeftDelim,
  kLeftParen,
  kNumber,
  kPipe,
  kRawString,
  kRightDelim,
  kRightParen,
  kSpace,
  kString,
  kText,
  kVariable,  // $name or $
  // Keywords from here on.
  kKeyword,
  kBlock,
  kBreak,
  kContinue,
  kDot,
  kDefine,
  kElse,
  kEnd,
  kIf,
  kRange,
  kNil,
  kTemplate,
  kWith,
};

struct Item {
  ItemType type = ItemType::kEOF;
  size_t pos = 0;        // byte offset of the item in the input
  std::string_view val;  // the item's text (for errors: empty, see err)
  std::string err;       // the error message of an error item
  int line = 1;          // line of the item's start

  // String describes the item for messages: EOF, the error text, "<end>" for
  // keywords, otherwise the quoted text (cut after ten characters).
  std::string String() const;
};

class Lexer {
 public:
  explicit Lexer(std::string_view input) : in_(input) {}
  // Next returns the next item; after EOF or an error it keeps returning EOF.
  Item Next();

 private:
  Item LexText();
  Item LexLeftDelim();
  Item LexComment();
  Item LexRightDelim(bool trim);
  Item LexInsideAction();
  Item LexSpace();
  Item LexIdentifier();
  Item LexFieldOrVariable(ItemType type);
  Item LexNumber();
  // LexQuoted scans a string or character constant up to its closing
  // `quote`, passing over escapes; `unterminated` is the error when the line
  // or the input ends first.
  Item LexQuoted(char quote, ItemType type, std::string_view unterminated);
  Item LexRawQuote();
  bool ScanNumber();

  // Emit makes an item of in_[start_, pos_) and moves start_ to pos_.
  Item Emit(ItemType type);
  // Ignore skips in_[start_, pos_).
  void Ignore();
  Item Errorf(std::string message);
  bool AtRightDelim(bool* trim) const;
  bool AtTerminator() const;
  int Peek() const { return pos_ < in_.size() ? static_cast<unsigned char>(in_[pos_]) : -1; }
  bool Accept(std::string_view valid);
  void AcceptRun(std::string_view valid);

  std::string_view in_;
  size_t pos_ = 0;
  size_t start_ = 0;
  int line_ = 1;  // line at start_
  bool inside_ = false;
  int paren_depth_ = 0;
  bool done_ = false;
};

// RuneName writes a character the way messages show it: U+0029 ')'.
std::string RuneName(unsigned r);

}  // namespace tavrelin::tmpl

/*
 * Turns a component tree into text, as nested "object ... end" blocks with one entry per property,
 * and builds or fills a tree from such text. Writer walks the root, its properties and the
 * components it owns; Reader does the reverse, fed by a Lexer that keeps one token of lookahead.
 * References between components are collected during reading and set once every component exists,
 * and only then is Loaded called. If reading fails, the components made so far are freed before
 * the exception goes on. The stream functions at the end only move this text in and out of a
 * TStream.
 */
#include "host/rtl/form.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "host/rtl/classes.h"
#include "host/rtl/component.h"
#include "host/rtl/exception.h"
#include "host/rtl/format.h"
#include "host/rtl/internal/number_text_p.h"
#include "host/rtl/stream.h"
#include "host/rtl/strings.h"
#include "host/rtl/sysutils.h"
#include "host/rtl/typinfo.h"
#include "host/rtl/scope_guard.h"
#include "host/rtl/internal/ascii_p.h"

namespace host {

namespace {

// 'text' with quotes doubled; control characters as #nn between quoted runs.
std::string quote_form_string(const std::string &s) {
  // The loop below writes nothing for an empty string, and the reader needs a string token here.
  if (s.empty()) return "''";
  std::string out;
  bool in_quote = false;
  for (char c : s) {
    // As plain char, bytes from 128 up may be negative and would pass for control characters.
    auto u = static_cast<unsigned char>(c);
    // The quoted run is closed first, so a, line feed, b comes out as 'a'#10'b'. A digit after the
    // code stands inside new quotes and cannot be taken as part of it.
    if (u < ' ') {
      if (in_quote) {
        out += '\'';
        in_quote = false;
      }
      out += '#' + std::to_string(u);
    } else {
      if (!in_quote) {
        out += '\'';
        in_quote = true;
      }
      out += c;
      if (c == '\'') out += '\'';
    }
  }
  if (in_quote) out += '\'';
  return out;
}

// Produces the forms that read_property parses: quoted strings, True or False, enumeration names
// and plain numbers.
std::string value_text(const TObject &obj, const TPropInfo &p) {
  Variant v = p.Get(obj);
  switch (p.Kind) {
    case tkString:
      return quote_form_string(v.AsString());
    case tkBool:
      return v.AsBool() ? "True" : "False";
    case tkEnumeration: {
      int ord = v.AsInteger();
      // An ordinal outside the name table is printed as a number instead of indexing past the end.
      if (ord >= 0 && ord < static_cast<int>(p.EnumNames.size()))
        return p.EnumNames[static_cast<std::size_t>(ord)];
      return std::to_string(ord);
    }
    case tkFloat:
      return print_double_exact(v.AsDouble());  // reads back exactly, anywhere
    default:
      return std::to_string(v.AsInt64());
  }
}

}  // namespace

// A string list comes back as one comma text, unlike the multi-line form Writer gives it; a null
// list gives an empty text. The cast is needed because GetStrings takes a non-const object.
std::string GetPropText(const TObject &Instance, const TPropInfo &Prop) {
  if (Prop.Kind == tkStrings) {
    TStrings *s = Prop.GetStrings(const_cast<TObject &>(Instance));
    return s == nullptr ? std::string() : s->GetCommaText();
  }
  return value_text(Instance, Prop);
}

namespace form_detail {

// Gathers the whole text in out_ before returning it, so if writing throws, the caller gets no
// partial text.
class Writer {
 public:
  explicit Writer(TComponent *root) : root_(root) {}

  std::string run() {
    write(root_, 0);
    return out_;
  }

 private:
  void line(int indent, const std::string &text) {
    out_.append(static_cast<std::size_t>(indent) * 2, ' ');
    out_ += text;
    out_ += '\n';
  }

  void write(TComponent *c, int indent) {
    // csWriting stays on while this component's properties and children are written; the guard's
    // task is to turn it off again.
    c->SetComponentStateItem(csWriting, true);
    ScopeGuard cleanup([&] { c->SetComponentStateItem(csWriting, false); });
    // A component without a name is written as its class alone; read_object tells the two forms
    // apart by the colon.
    const std::string header = c->FName.empty() ? c->ClassName() : c->FName + ": " + c->ClassName();
    line(indent, "object " + header);
    write_properties(c, indent + 1);
    // Only the root lists children, all one level below it, because the reader makes the root the
    // owner of every component. The loop runs over a copy of the list, so a change to FComponents
    // meanwhile does not break the iteration.
    if (c == root_) {
      for (TComponent *child : std::vector<TComponent *>(c->FComponents)) write(child, indent + 1);
    }
    line(indent, "end");
    cleanup.finish();
  }

  void write_properties(TComponent *c, int indent) {
    const TClassInfo *info = c->ClassInfo();
    if (info == nullptr) return;
    for (const TPropInfo *p : info->Properties()) {
      // Read-only properties are left out because read_property rejects them.
      if (!p->IsWritable() || !p->IsStored(*c)) continue;
      if (p->Kind == tkStrings) {
        TStrings *s = p->GetStrings(*c);
        // Null and empty lists are not written, so reading does not clear a list the target
        // already holds.
        if (s == nullptr || s->GetCount() == 0) continue;
        line(indent, p->Name + ".Strings = (");
        for (int i = 0; i < s->GetCount(); ++i) {
          // The closing parenthesis goes on the last string's line; the lexer treats line ends as
          // blanks, so this is layout only.
          line(indent + 1, quote_form_string(s->Get(i)) + (i + 1 == s->GetCount() ? ")" : ""));
        }
        continue;
      }
      if (p->Kind == tkClass) {
        const std::string target = reference_text(p->GetReference(*c));
        // A null reference, or one to something without a name, leaves no entry at all.
        if (!target.empty()) line(indent, p->Name + " = " + target);
        continue;
      }
      // A value equal to the declared default is dropped, and reading then leaves the property as
      // the object had it. Default must therefore match what a newly created object holds, or the
      // value is lost on the way.
      if (p->Default && VarSameValue(p->Get(*c), *p->Default)) continue;
      line(indent, p->Name + " = " + value_text(*c, *p));
    }
  }

  // A component of this form by its name, the root by its own, one of
  // another named root as Root.Name; nothing for a component that has no
  // name to be found by.
  std::string reference_text(const TComponent *target) const {
    if (target == nullptr || target->FName.empty()) return {};
    const TComponent *owner = target->FOwner;
    if (target == root_ || owner == root_ || owner == nullptr) return target->FName;
    if (owner->FName.empty()) return {};
    return owner->FName + "." + target->FName;
  }

  TComponent *root_;
  std::string out_;
};

// ---- reading ----------------------------------------------------------------

enum class Tok { End, Ident, String, Integer, Float, Symbol };

struct Token {
  Tok kind = Tok::End;
  std::string text;  // identifier, decoded string, number text, or the symbol
  // The line the token starts on, used in error messages.
  int line = 1;
};

// Splits the text into tokens, always holding the next one ready in tok_. It keeps a reference to
// the text, which must outlive it.
class Lexer {
 public:
  explicit Lexer(const std::string &text) : s_(text) { advance(); }

  const Token &peek() const { return tok_; }
  // Returns a copy because advance overwrites tok_; a reference obtained from peek shows the new
  // token after this call.
  Token next() {
    Token t = tok_;
    advance();
    return t;
  }

  [[noreturn]] void fail(const std::string &what) const {
    throw EParserError(Format("Line %d: %s", {tok_.line, what}));
  }

 private:
  void advance() {
    skip_blanks();
    // A fresh Token has kind End, so at the end of the text each further call yields End again.
    tok_ = Token{};
    tok_.line = line_;
    if (pos_ >= s_.size()) return;
    char c = s_[pos_];
    if (is_alpha(c)) {
      std::size_t start = pos_;
      // Dots belong to identifiers, so Items.Strings or Form1.Edit1 arrives as one token and is
      // split by the reader.
      while (pos_ < s_.size() && (is_alpha(s_[pos_]) || is_digit(s_[pos_]) || s_[pos_] == '.'))
        ++pos_;
      tok_.kind = Tok::Ident;
      tok_.text = s_.substr(start, pos_ - start);
      return;
    }
    if (c == '\'' || c == '#') {
      tok_.kind = Tok::String;
      tok_.text = read_string();
      // 'a' + 'b' continues a long string over lines.
      for (;;) {
        // Looks past blanks for a '+'. If there is none, both position and line go back; otherwise
        // the line ends skipped here would be counted again by the next advance.
        std::size_t save = pos_;
        int save_line = line_;
        skip_blanks();
        if (pos_ < s_.size() && s_[pos_] == '+') {
          ++pos_;
          skip_blanks();
          if (pos_ < s_.size() && (s_[pos_] == '\'' || s_[pos_] == '#')) {
            tok_.text += read_string();
            continue;
          }
          fail("String expected after '+'");
        }
        pos_ = save;
        line_ = save_line;
        break;
      }
      return;
    }
    // A sign belongs to a number only if a digit follows directly; otherwise it becomes a symbol.
    if (is_digit(c) || ((c == '-' || c == '+') && pos_ + 1 < s_.size() && is_digit(s_[pos_ + 1]))) {
      std::size_t start = pos_++;
      bool is_float = false;
      while (pos_ < s_.size()) {
        char d = s_[pos_];
        if (is_digit(d)) {
          // The scan is generous: a sign is taken only after e, as in 1e-5, but repeated dots
          // pass. Whether the text is a number is decided by the conversion in read_property.
          ++pos_;
        } else if (d == '.' || d == 'e' || d == 'E' ||
                   ((d == '-' || d == '+') && (s_[pos_ - 1] == 'e' || s_[pos_ - 1] == 'E'))) {
          is_float = true;
          ++pos_;
        } else {
          break;
        }
      }
      tok_.kind = is_float ? Tok::Float : Tok::Integer;
      tok_.text = s_.substr(start, pos_ - start);
      return;
    }
    tok_.kind = Tok::Symbol;
    tok_.text = std::string(1, c);
    ++pos_;
  }

  // Joins adjacent quoted runs and #nn codes into one string: 'a'#10'b' gives three bytes.
  std::string read_string() {
    std::string out;
    while (pos_ < s_.size()) {
      if (s_[pos_] == '\'') {
        ++pos_;
        for (;;) {
          // A quoted run must close on its own line; longer strings are continued with '+'.
          if (pos_ >= s_.size() || s_[pos_] == '\n') fail("Unterminated string");
          if (s_[pos_] == '\'') {
            // Two quotes inside a run stand for one: 'it''s' reads as it's.
            if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
              out += '\'';
              pos_ += 2;
              continue;
            }
            ++pos_;
            break;
          }
          out += s_[pos_++];
        }
      } else if (s_[pos_] == '#') {
        ++pos_;
        int code = 0, digits = 0;
        // At most four digits are read, so code cannot overflow. Each code makes a single byte,
        // hence the limit of 255.
        while (pos_ < s_.size() && is_digit(s_[pos_]) && digits < 4) {
          code = code * 10 + (s_[pos_++] - '0');
          ++digits;
        }
        if (digits == 0 || code > 255) fail("Invalid character code");
        out += static_cast<char>(code);
      } else {
        break;
      }
    }
    return out;
  }

  void skip_blanks() {
    // Every byte up to the space counts as blank. The unsigned comparison keeps bytes from 128 up
    // out of that range where char is signed.
    while (pos_ < s_.size() && static_cast<unsigned char>(s_[pos_]) <= ' ') {
      if (s_[pos_] == '\n') ++line_;
      ++pos_;
    }
  }
  static bool is_alpha(char c) { return ascii::is_ident_start(c); }
  static bool is_digit(char c) { return ascii::is_digit(c); }

  const std::string &s_;
  std::size_t pos_ = 0;
  int line_ = 1;
  Token tok_;
};

// Recursive descent over the tokens. It either fills the root it was given or creates one by class
// name, and keeps lists of what it created, what it loaded and which references are open, for run
// and cleanup to work through.
class Reader {
 public:
  Reader(const std::string &text, TComponent *root, TComponent *owner)
      : lex_(text), givenRoot_(root), owner_(owner) {}

  TComponent *run() {
    TComponent *root = nullptr;
    try {
      root = read_object(nullptr);
      if (lex_.peek().kind != Tok::End) lex_.fail("End of file expected");
      // From here on csReading is off while csLoading stays on, so reference setters and Loaded
      // still find the component loading.
      for (TComponent *c : loaded_) c->SetComponentStateItem(csReading, false);
      resolve_references(root);
      // A separate pass after the references, so that each Loaded sees the whole tree with its
      // links set.
      for (TComponent *c : loaded_) c->Loaded();
      for (TComponent *c : loaded_) c->SetComponentStateItem(csLoading, false);
    } catch (...) {
      cleanup();
      throw;
    }
    return root;
  }

 private:
  void cleanup() {
    // Free what this read created, newest first; a root we created takes its
    // children with it.
    if (createdRoot_ != nullptr) {
      Free(createdRoot_);
      // Going on to created_ would free the children a second time.
      return;
    }
    // The given root belongs to the caller and is not freed; it keeps the values already read and
    // only has its two flags cleared.
    for (auto it = created_.rbegin(); it != created_.rend(); ++it) Free(*it);
    if (givenRoot_ != nullptr) {
      givenRoot_->SetComponentStateItem(csReading, false);
      givenRoot_->SetComponentStateItem(csLoading, false);
    }
  }

  // A component reference read from the file, assigned once the whole tree
  // exists, since a component may name one that comes after it.
  struct Reference {
    TComponent *component;
    const TPropInfo *prop;
    std::string target;
    // Kept because the lexer has reached the end of the text by the time references are resolved.
    int line;
  };

  void resolve_references(TComponent *root) {
    for (const Reference &r : references_) {
      TComponent *target = find_reference(root, r.target);
      const std::string who =
          r.component->FName.empty() ? r.component->ClassName() : r.component->FName;
      // A name that leads nowhere and a component the property does not accept both end the read;
      // no reference is skipped silently.
      if (target == nullptr || !r.prop->AcceptsReference(target)) {
        throw EReadError(Format("Line %d: Error reading %s.%s: %s",
                                {r.line, who, r.prop->Name,
                                 target == nullptr ? "Unresolved reference to " + r.target
                                                   : std::string("Invalid property value")}));
      }
      r.prop->SetReference(*r.component, target);
    }
  }

  // Names compare without regard to case. With a root called Form1, Form1.Edit1 and Edit1 find the
  // same component, while any other prefix finds nothing. The root itself is tried last, so an
  // owned component of the same name wins.
  static TComponent *find_reference(TComponent *root, const std::string &name) {
    std::string local = name;
    if (auto dot = name.find('.'); dot != std::string::npos) {
      if (!SameText(name.substr(0, dot), root->FName)) return nullptr;
      local = name.substr(dot + 1);
    }
    if (TComponent *c = root->FindComponent(local)) return c;
    return SameText(local, root->FName) ? root : nullptr;
  }

  std::string expect_ident(const char *what) {
    if (lex_.peek().kind != Tok::Ident) lex_.fail(std::string(what) + " expected");
    return lex_.next().text;
  }

  void expect_symbol(char c) {
    if (lex_.peek().kind != Tok::Symbol || lex_.peek().text[0] != c) {
      lex_.fail(Format("'%s' expected", {std::string(1, c)}));
    }
    lex_.next();
  }

  // Reads one block from its keyword to its end and calls itself for nested blocks. root is null
  // only for the outermost one, which uses the given root or creates a new one.
  TComponent *read_object(TComponent *root) {
    std::string keyword = expect_ident("'object'");
    if (!SameText(keyword, "object") && !SameText(keyword, "inherited") &&
        !SameText(keyword, "inline")) {
      lex_.fail("'object' expected");
    }
    // Taken before the name is consumed, so class errors point to the block's header.
    const int line = lex_.peek().line;
    std::string name = expect_ident("Name");
    std::string class_name;
    // "Button1: TButton" gives name and class; a single identifier is the class of a nameless
    // component.
    if (lex_.peek().kind == Tok::Symbol && lex_.peek().text == ":") {
      lex_.next();
      class_name = expect_ident("Class name");
    } else {
      class_name = name;
      name.clear();
    }

    TComponent *c = nullptr;
    if (root == nullptr && givenRoot_ != nullptr) {
      c = givenRoot_;
      // Text saved from another class is refused before anything on the given root is changed.
      if (!SameText(c->ClassName(), class_name)) {
        throw EReadError(
            Format("Line %d: Root class %s does not match %s", {line, class_name, c->ClassName()}));
      }
    } else {
      const TClassInfo *info = GetClass(class_name);
      if (info == nullptr)
        throw EClassNotFound(Format("Line %d: Class %s not found", {line, class_name}));
      if (!info->Create)
        throw EReadError(Format("Line %d: Cannot create an instance of %s", {line, class_name}));
      // The owner is the root at whatever depth the block stands, never the enclosing component.
      // owner_ serves only a newly created root.
      c = info->Create(root == nullptr ? owner_ : root);
      // Recorded at once, so cleanup can free it if anything after this line throws.
      if (root == nullptr) {
        createdRoot_ = c;
      } else {
        created_.push_back(c);
      }
    }
    // Both flags go on before the name and the first property are set, so setters can tell loading
    // from ordinary use.
    c->SetComponentStateItem(csLoading, true);
    c->SetComponentStateItem(csReading, true);
    loaded_.push_back(c);
    if (!name.empty()) c->SetName(name);
    // The outermost component becomes the root for the blocks nested in it.
    if (root == nullptr) root = c;

    for (;;) {
      // t refers to the lexer's current token and must not be used after the lexer moves on.
      const Token &t = lex_.peek();
      if (t.kind == Tok::End) lex_.fail("'end' expected");
      if (t.kind != Tok::Ident) lex_.fail("Property name expected");
      if (SameText(t.text, "end")) {
        lex_.next();
        break;
      }
      if (SameText(t.text, "object") || SameText(t.text, "inherited") ||
          SameText(t.text, "inline")) {
        read_object(root);
        continue;
      }
      read_property(c);
    }
    c->SetComponentStateItem(csReading, false);
    return c;
  }

  // Reads "Name = value" and checks the value's token against the property's kind before calling
  // the setter. Strings lists and references take their own paths and return early.
  void read_property(TComponent *c) {
    // Taken before any token is consumed, so errors name the line the property starts on even when
    // its value spans several.
    const int line = lex_.peek().line;
    std::string name = lex_.next().text;
    expect_symbol('=');
    const TClassInfo *info = c->ClassInfo();
    const std::string who = c->FName.empty() ? c->ClassName() : c->FName;
    auto error = [&](const std::string &what) {
      return EReadError(Format("Line %d: Error reading %s.%s: %s", {line, who, name, what}));
    };

    std::string prop_name = name;
    bool strings_form = false;
    // Items.Strings means the property Items. The suffix is optional for string lists and an error
    // on any other kind.
    if (auto dot = name.rfind('.');
        dot != std::string::npos && SameText(name.substr(dot + 1), "Strings")) {
      prop_name = name.substr(0, dot);
      strings_form = true;
    }
    const TPropInfo *p = info == nullptr ? nullptr : info->FindProperty(prop_name);
    if (p == nullptr || (strings_form && p->Kind != tkStrings)) {
      throw error(Format("Property %s does not exist", {name}));
    }
    if (!p->IsWritable()) throw error(Format("Property %s is read-only", {name}));

    if (p->Kind == tkStrings) {
      expect_symbol('(');
      // The strings are gathered before the list is touched, so a syntax error among them leaves
      // its old contents in place.
      std::vector<std::string> lines;
      while (!(lex_.peek().kind == Tok::Symbol && lex_.peek().text == ")")) {
        if (lex_.peek().kind != Tok::String) lex_.fail("String expected");
        lines.push_back(lex_.next().text);
      }
      lex_.next();
      TStrings *list = p->GetStrings(*c);
      if (list == nullptr) throw error("Invalid property value");
      // Clearing and filling form one update, and the guard is there so that EndUpdate follows
      // BeginUpdate even if Add throws.
      list->BeginUpdate();
      ScopeGuard end_update([&] { list->EndUpdate(); });
      list->Clear();
      for (const std::string &s : lines) list->Add(s);
      end_update.finish();
      return;
    }

    Token v = lex_.next();
    if (p->Kind == tkClass) {
      if (v.kind != Tok::Ident) throw error("Invalid property value");
      // Only noted here, since the target may come later in the text; resolve_references does the
      // assignment.
      references_.push_back({c, p, v.text, line});
      return;
    }
    Variant value;
    switch (p->Kind) {
      case tkString:
        if (v.kind != Tok::String) throw error("Invalid property value");
        value = Variant(v.text);
        break;
      case tkBool:
        if (v.kind != Tok::Ident || (!SameText(v.text, "True") && !SameText(v.text, "False"))) {
          throw error("Invalid property value");
        }
        value = Variant(SameText(v.text, "True"));
        break;
      case tkEnumeration: {
        // Only names are accepted; a number gets -1 here and is refused like an unknown name.
        int ord = v.kind == Tok::Ident ? p->EnumValue(v.text) : -1;
        if (ord < 0) throw error("Invalid property value");
        value = Variant(ord);
        break;
      }
      case tkFloat: {
        // A whole number such as 3 is accepted for a float.
        if (v.kind != Tok::Integer && v.kind != Tok::Float) throw error("Invalid property value");
        double d = 0;
        if (!read_double(v.text, d)) throw error("Invalid property value");
        value = Variant(d);
        break;
      }
      default: {
        std::int64_t i = 0;
        if (v.kind != Tok::Integer || !TryStrToInt64(v.text, i))
          throw error("Invalid property value");
        // tkInteger holds 32 bits, so 3000000000 is an error here instead of being cut down; the
        // other kinds in this branch take the full 64-bit range.
        if (p->Kind == tkInteger && (i < INT32_MIN || i > INT32_MAX))
          throw error("Invalid property value");
        value = Variant(i);
        break;
      }
    }
    p->Set(*c, value);
  }

  Lexer lex_;
  TComponent *givenRoot_;
  // Owner for a root created here; unused when a root was given.
  TComponent *owner_;
  TComponent *createdRoot_ = nullptr;
  // Components made for nested blocks, in order of creation; a created root is kept apart in
  // createdRoot_.
  std::vector<TComponent *> created_;
  // Every component read, the root first and given or created alike, in the order their blocks
  // open; Loaded is called in this order.
  std::vector<TComponent *> loaded_;
  std::vector<Reference> references_;
};

}  // namespace form_detail

std::string WriteComponentToText(TComponent *Root) {
  if (Root == nullptr) throw EWriteError("Stream write error");
  return form_detail::Writer(Root).run();
}

void WriteComponent(TStream &Stream, TComponent *Root) {
  std::string text = WriteComponentToText(Root);
  // Writes the bare text with no length or terminator, which is why ReadComponent takes everything
  // up to the end of the stream.
  Stream.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
}

// With a Root its properties are set in place and the same pointer comes back; with null a new
// root is created under Owner and returned.
TComponent *ReadComponentFromText(const std::string &Text, TComponent *Root, TComponent *Owner) {
  return form_detail::Reader(Text, Root, Owner).run();
}

TComponent *ReadComponent(TStream &Stream, TComponent *Root, TComponent *Owner) {
  // Reads from the current position to the end, so the text must be the last thing in the stream.
  // With nothing left the text is empty and the reader raises EParserError.
  std::int64_t n = Stream.GetSize() - Stream.GetPosition();
  std::string text(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (!text.empty()) Stream.ReadBuffer(text.data(), static_cast<std::int64_t>(text.size()));
  return ReadComponentFromText(text, Root, Owner);
}

}  // namespace host

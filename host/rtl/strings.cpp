/*
 * String lists: the base class builds adding, moving, text conversion and name/value access on a
 * few item operations such as Get, Insert and Delete, and TStringList supplies those over a vector
 * of text and object pairs. Changes made of several steps are bracketed by BeginUpdate and
 * EndUpdate, with a ScopeGuard closing the bracket if a step throws. TStringList calls Changing
 * before it touches the vector and Changed after, and within a bracket these shrink to at most one
 * event of each kind. A sorted list is searched by halving, so its order must match
 * CompareStrings, which the sort and the search share.
 */
#include "host/rtl/strings.h"

#include "host/rtl/scope_guard.h"

#include <algorithm>

#include "host/rtl/exception.h"
#include "host/rtl/format.h"
#include "host/rtl/stream.h"
#include "host/rtl/sysutils.h"

namespace host {

// ---- TStrings -------------------------------------------------------------

TStrings::~TStrings() = default;

void TStrings::Error(const char *Msg, int Data) const {
  throw EStringListError(Format(Msg, {Data}));
}

TObject *TStrings::GetObject(int) const { return nullptr; }

// Replaces by deleting and reinserting. The object is fetched first because Delete drops it along
// with the text.
void TStrings::Put(int Index, const std::string &S) {
  TObject *obj = GetObject(Index);
  BeginUpdate();
  ScopeGuard end_update([this] { EndUpdate(); });
  Delete(Index);
  InsertObject(Index, S, obj);
  end_update.finish();
}

void TStrings::PutObject(int, TObject *) {}

// The index returned is the old count, which holds because the item goes in at the end.
int TStrings::Add(const std::string &S) {
  int n = GetCount();
  Insert(n, S);
  return n;
}

// The object is attached at the index Add reports, which need not be the last one: a sorted
// TStringList places the item by order, and with dupIgnore it returns the existing entry, whose
// object is then replaced.
int TStrings::AddObject(const std::string &S, TObject *AObject) {
  int i = Add(S);
  PutObject(i, AObject);
  return i;
}

void TStrings::InsertObject(int Index, const std::string &S, TObject *AObject) {
  Insert(Index, S);
  PutObject(Index, AObject);
}

void TStrings::AddStrings(const TStrings *Strings) {
  if (Strings == nullptr) return;
  BeginUpdate();
  ScopeGuard end_update([this] { EndUpdate(); });
  for (int i = 0; i < Strings->GetCount(); ++i) AddObject(Strings->Get(i), Strings->GetObject(i));
  end_update.finish();
}

// NewIndex counts positions after the removal, so it is where the item ends up: Move(0, 2) on a,
// b, c, d deletes to b, c, d and inserts to b, c, a, d.
void TStrings::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  BeginUpdate();
  ScopeGuard end_update([this] { EndUpdate(); });
  std::string s = Get(CurIndex);
  TObject *obj = GetObject(CurIndex);
  Delete(CurIndex);
  InsertObject(NewIndex, s, obj);
  end_update.finish();
}

void TStrings::Exchange(int Index1, int Index2) {
  BeginUpdate();
  ScopeGuard end_update([this] { EndUpdate(); });
  // Both texts and both objects are taken before the first Put, which would otherwise overwrite
  // one of them.
  std::string s1 = Get(Index1), s2 = Get(Index2);
  TObject *o1 = GetObject(Index1);
  TObject *o2 = GetObject(Index2);
  Put(Index1, s2);
  PutObject(Index1, o2);
  Put(Index2, s1);
  PutObject(Index2, o1);
  end_update.finish();
}

int TStrings::IndexOf(const std::string &S) const {
  for (int i = 0; i < GetCount(); ++i) {
    if (SameText(Get(i), S)) return i;
  }
  return -1;
}

// Compares the part before the first separator. A line without a separator never matches, even if
// its whole text equals Name.
int TStrings::IndexOfName(const std::string &Name) const {
  for (int i = 0; i < GetCount(); ++i) {
    std::string line = Get(i);
    auto p = line.find(NameValueSeparator);
    if (p != std::string::npos && SameText(std::string_view(line).substr(0, p), Name)) return i;
  }
  return -1;
}

int TStrings::IndexOfObject(const TObject *AObject) const {
  for (int i = 0; i < GetCount(); ++i) {
    if (GetObject(i) == AObject) return i;
  }
  return -1;
}

// Compares texts exactly and in order, while IndexOf goes by SameText. Attached objects are not
// compared.
bool TStrings::Equals(const TStrings *Strings) const {
  if (Strings == nullptr || Strings->GetCount() != GetCount()) return false;
  for (int i = 0; i < GetCount(); ++i) {
    if (Get(i) != Strings->Get(i)) return false;
  }
  return true;
}

// Ends each line with a line feed, the last one too. That keeps a list of one empty string, "\n",
// distinct from an empty list, "".
std::string TStrings::GetTextStr() const {
  std::string r;
  for (int i = 0; i < GetCount(); ++i) {
    r += Get(i);
    r += '\n';
  }
  return r;
}

// Accepts CR, LF or CR LF as a line end. A break at the very end of Value adds no further empty
// line, so text from GetTextStr gives back the same number of lines.
void TStrings::SetTextStr(const std::string &Value) {
  BeginUpdate();
  ScopeGuard end_update([this] { EndUpdate(); });
  Clear();
  std::size_t i = 0;
  while (i < Value.size()) {
    std::size_t j = Value.find_first_of("\r\n", i);
    if (j == std::string::npos) {
      Add(Value.substr(i));
      break;
    }
    Add(Value.substr(i, j - i));
    i = j + 1;
    // Takes CR LF as one break: in "a\r\nb", j is 1 and i moves to 2, then to 3, so the next line
    // is "b" with no empty line between.
    if (Value[j] == '\r' && i < Value.size() && Value[i] == '\n') ++i;
  }
  end_update.finish();
}

std::string TStrings::GetDelimitedText() const {
  const int n = GetCount();
  // A single empty item is written as a pair of quotes, since an empty result already stands for a
  // list with no items.
  if (n == 1 && Get(0).empty()) return std::string(2, QuoteChar);
  std::string r;
  for (int i = 0; i < n; ++i) {
    std::string s = Get(i);
    bool quote = false;
    for (char c : s) {
      if (static_cast<unsigned char>(c) <= ' ' || c == QuoteChar || c == Delimiter) quote = true;
    }
    // Quotes inside a quoted item are doubled so that the parser can tell them from the closing
    // one. With a double quote as QuoteChar, a "b" becomes "a ""b""".
    if (quote) {
      std::string q(1, QuoteChar);
      for (char c : s) {
        q += c;
        if (c == QuoteChar) q += c;
      }
      q += QuoteChar;
      s = q;
    }
    if (i > 0) r += Delimiter;
    r += s;
  }
  return r;
}

// Blanks separate items as the delimiter does, so with a comma as Delimiter, a b,c gives three
// items. Blanks around a delimiter are skipped; those inside quotes are kept.
void TStrings::SetDelimitedText(const std::string &Value) {
  auto blank = [](char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; };
  BeginUpdate();
  ScopeGuard end_update([this] { EndUpdate(); });
  Clear();
  std::size_t p = 0;
  const std::size_t n = Value.size();
  while (p < n && blank(Value[p])) ++p;
  while (p < n) {
    std::string s;
    if (Value[p] == QuoteChar) {
      ++p;
      while (p < n) {
        if (Value[p] == QuoteChar) {
          // A doubled quote stands for one quote character in the item, and a lone one closes it.
          // If the closing quote is absent, the item runs to the end of Value.
          if (p + 1 < n && Value[p + 1] == QuoteChar) {
            s += QuoteChar;
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        s += Value[p++];
      }
    } else {
      std::size_t start = p;
      while (p<n &&static_cast<unsigned char>(Value[p])> ' ' && Value[p] != Delimiter) ++p;
      s = Value.substr(start, p - start);
    }
    Add(s);
    while (p < n && blank(Value[p])) ++p;
    if (p < n && Value[p] == Delimiter) {
      // A delimiter as the last character still has an empty item after it, which the loop would
      // not reach: "a," gives "a" and "".
      if (p + 1 == n) Add("");
      ++p;
      while (p < n && blank(Value[p])) ++p;
    }
  }
  end_update.finish();
}

std::string TStrings::GetCommaText() const { return GetDelimitedText(); }
void TStrings::SetCommaText(const std::string &Value) { SetDelimitedText(Value); }

std::string TStrings::GetName(int Index) const {
  std::string line = Get(Index);
  auto p = line.find(NameValueSeparator);
  return p == std::string::npos ? std::string() : line.substr(0, p);
}

// IndexOfName only returns lines that hold a separator, so the find here succeeds. Only the first
// separator splits: with '=' as separator, k=a=b has the value a=b.
std::string TStrings::GetValue(const std::string &Name) const {
  int i = IndexOfName(Name);
  if (i < 0) return {};
  std::string line = Get(i);
  return line.substr(line.find(NameValueSeparator) + 1);
}

// An empty Value removes the line, or does nothing when the name is absent. Otherwise the first
// line with that name is replaced whole, taking the spelling of Name given here.
void TStrings::SetValue(const std::string &Name, const std::string &Value) {
  int i = IndexOfName(Name);
  if (!Value.empty()) {
    std::string line = Name + NameValueSeparator + Value;
    if (i < 0) {
      Add(line);
    } else {
      Put(i, line);
    }
  } else if (i >= 0) {
    Delete(i);
  }
}

// Gives an empty string both for a line without a separator and for one with nothing after it.
std::string TStrings::GetValueFromIndex(int Index) const {
  std::string line = Get(Index);
  auto p = line.find(NameValueSeparator);
  return p == std::string::npos ? std::string() : line.substr(p + 1);
}

// Brackets nest, and only the outermost one calls SetUpdateState. The count rises after that call,
// so an exception from it leaves no bracket open.
void TStrings::BeginUpdate() {
  if (FUpdateCount == 0) SetUpdateState(true);
  ++FUpdateCount;
}

// The count drops before SetUpdateState(false), so a change handler run from there sees the list
// as no longer updating. A call without a matching BeginUpdate is ignored.
void TStrings::EndUpdate() {
  if (FUpdateCount == 0) return;
  --FUpdateCount;
  if (FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

void TStrings::Assign(const TPersistent *Source) {
  if (const auto *src = dynamic_cast<const TStrings *>(Source)) {
    // Assigning a list to itself must stop here, because Clear would empty the source before it is
    // copied.
    if (src == this) return;
    BeginUpdate();
    ScopeGuard end_update([this] { EndUpdate(); });
    Clear();
    Delimiter = src->Delimiter;
    QuoteChar = src->QuoteChar;
    NameValueSeparator = src->NameValueSeparator;
    // Copies the object pointers along with the texts, so both lists then refer to the same
    // objects.
    AddStrings(src);
    end_update.finish();
    return;
  }
  TPersistent::Assign(Source);
}

// Reads from the current position to the end, without rewinding as TMemoryStream::LoadFromStream
// does. With nothing left to read, the list ends up empty.
void TStrings::LoadFromStream(TStream &Stream) {
  std::int64_t size = Stream.GetSize() - Stream.GetPosition();
  std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (!text.empty()) Stream.ReadBuffer(text.data(), static_cast<std::int64_t>(text.size()));
  SetTextStr(text);
}

void TStrings::SaveToStream(TStream &Stream) const {
  std::string text = GetTextStr();
  Stream.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
}

// ---- TStringList ------------------------------------------------------------

TStringList::~TStringList() {
  // Destruction is not a change: no events.
  OnChange = nullptr;
  OnChanging = nullptr;
}

void TStringList::check(int Index) const {
  if (Index < 0 || Index >= GetCount()) Error("List index out of bounds (%d)", Index);
}

// Called before a change, so a handler that throws prevents it. Outside a bracket it fires for
// each change, inside one only for the first. The flag is set before the call, so edits made by
// the handler do not fire it again.
void TStringList::Changing() {
  if (GetUpdateCount() == 0) {
    if (OnChanging) OnChanging(this);
  } else if (!FChangingSent) {
    FChangingSent = true;
    if (OnChanging) OnChanging(this);
  }
}

// Inside a bracket the change is only noted; SetUpdateState raises the single OnChange when the
// outermost bracket closes.
void TStringList::Changed() {
  if (GetUpdateCount() == 0) {
    if (OnChange) OnChange(this);
  } else {
    FChangedInUpdate = true;
  }
}

void TStringList::SetUpdateState(bool Updating) {
  if (Updating) {
    FChangingSent = false;
    FChangedInUpdate = false;
    return;
  }
  // The flag is copied and both are reset before the handler runs, so they are clean for a new
  // bracket it may open, and stay so if it throws. A bracket in which nothing changed raises no
  // event.
  bool changed = FChangedInUpdate;
  FChangingSent = false;
  FChangedInUpdate = false;
  if (changed && OnChange) OnChange(this);
}

std::string TStringList::Get(int Index) const {
  check(Index);
  return FList[static_cast<std::size_t>(Index)].S;
}

TObject *TStringList::GetObject(int Index) const {
  check(Index);
  return FList[static_cast<std::size_t>(Index)].Object;
}

void TStringList::Put(int Index, const std::string &S) {
  // New text could break the order that Find depends on. PutObject has no such test, as objects
  // play no part in the order.
  if (FSorted) throw EStringListError("Operation not allowed on sorted list");
  check(Index);
  Changing();
  FList[static_cast<std::size_t>(Index)].S = S;
  Changed();
}

void TStringList::PutObject(int Index, TObject *AObject) {
  check(Index);
  Changing();
  FList[static_cast<std::size_t>(Index)].Object = AObject;
  Changed();
}

// On a sorted list Find supplies the insertion point, and Duplicates matters only there. With
// dupIgnore a repeated string raises no events; with dupAccept it goes in ahead of its equals.
int TStringList::Add(const std::string &S) {
  int index = GetCount();
  if (FSorted) {
    if (Find(S, index)) {
      switch (Duplicates) {
        case dupIgnore:
          return index;
        case dupError:
          throw EStringListError("String list does not allow duplicates");
        case dupAccept:
          break;
      }
    }
  }
  InsertItem(index, S, nullptr);
  return index;
}

// An Index equal to the count appends. Add calls InsertItem directly, since this method refuses a
// sorted list.
void TStringList::Insert(int Index, const std::string &S) {
  if (FSorted) throw EStringListError("Operation not allowed on sorted list");
  if (Index < 0 || Index > GetCount()) Error("List index out of bounds (%d)", Index);
  InsertItem(Index, S, nullptr);
}

// Does not check Index or the sort order; Add and Insert settle both before calling.
void TStringList::InsertItem(int Index, const std::string &S, TObject *AObject) {
  Changing();
  try {
    FList.insert(FList.begin() + Index, Item{S, AObject});
  } catch (const std::bad_alloc &) {
    throw EOutOfMemory("Out of memory");
  }
  Changed();
}

void TStringList::Delete(int Index) {
  check(Index);
  Changing();
  FList.erase(FList.begin() + Index);
  Changed();
}

void TStringList::Clear() {
  if (FList.empty()) return;
  Changing();
  FList.clear();
  Changed();
}

// Swaps text and object together. Both indexes are checked before Changing, so a bad one raises no
// event.
void TStringList::Exchange(int Index1, int Index2) {
  check(Index1);
  check(Index2);
  if (Index1 == Index2) return;
  Changing();
  std::swap(FList[static_cast<std::size_t>(Index1)], FList[static_cast<std::size_t>(Index2)]);
  Changed();
}

// The one ordering behind Sort, Find and IndexOf. If the search used a different one from the
// sort, it could miss items that are present.
int TStringList::CompareStrings(const std::string &A, const std::string &B) const {
  return FCaseSensitive ? CompareStr(A, B) : CompareText(A, B);
}

// IndexOf and Find call each other, but on opposite values of FSorted, so the calls cannot loop.
int TStringList::IndexOf(const std::string &S) const {
  if (FSorted) {
    int i = 0;
    return Find(S, i) ? i : -1;
  }
  for (int i = 0; i < GetCount(); ++i) {
    if (CompareStrings(FList[static_cast<std::size_t>(i)].S, S) == 0) return i;
  }
  return -1;
}

// On a sorted list Index receives the match or, if there is none, the place to insert: looking for
// d in a, c, e moves lo to 2, then hi to 1, and gives 2. On an unsorted list a miss gives the
// count.
bool TStringList::Find(const std::string &S, int &Index) const {
  if (!FSorted) {
    Index = IndexOf(S);
    if (Index >= 0) return true;
    Index = GetCount();
    return false;
  }
  int lo = 0, hi = GetCount() - 1;
  bool found = false;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = CompareStrings(FList[static_cast<std::size_t>(mid)].S, S);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // Without dupAccept, lo = mid puts lo above hi and ends the search at this match. With
        // dupAccept the search goes on to the left, so Index becomes the first of the equal items.
        if (Duplicates != dupAccept) lo = mid;
      }
    }
  }
  Index = lo;
  return found;
}

void TStringList::Sort() {
  CustomSort([](TStringList *list, int a, int b) {
    return list->CompareStrings(list->FList[static_cast<std::size_t>(a)].S,
                                list->FList[static_cast<std::size_t>(b)].S);
  });
}

// order[k] is the old index of the item that goes to place k: c, a, b gives 1, 2, 0. The sort is
// stable, so items that compare equal keep their order. Items are moved only once sorting is done,
// so a Compare that throws leaves the list as it was.
void TStringList::CustomSort(const std::function<int(TStringList *, int, int)> &Compare) {
  if (GetCount() < 2) return;
  Changing();
  // Sort an index permutation so Compare sees the list as it is.
  std::vector<int> order(FList.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return Compare(this, a, b) < 0; });
  std::vector<Item> sorted;
  sorted.reserve(FList.size());
  for (int i : order) sorted.push_back(std::move(FList[static_cast<std::size_t>(i)]));
  FList = std::move(sorted);
  Changed();
}

// Sorts before setting the flag, so an exception from Compare or a handler does not leave an
// unordered list marked as sorted. Clearing the flag keeps the present order.
void TStringList::SetSorted(bool Value) {
  if (FSorted == Value) return;
  if (Value) Sort();
  FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
  if (FCaseSensitive == Value) return;
  // Must be set before Sort, which reads it through CompareStrings. A sorted list needs the new
  // order at once, or Find would search by a rule the items do not follow.
  FCaseSensitive = Value;
  if (FSorted) Sort();
}

}  // namespace host

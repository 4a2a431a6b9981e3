// TStrings and TStringList: lists of text lines, each with an optional
// object pointer (never owned).
//
// TStrings holds the operations every string list has (Text, CommaText,
// name=value access, Assign, update brackets); TStringList stores the lines
// and reports changes: OnChanging fires before the first change and
// OnChange after it, and inside BeginUpdate/EndUpdate both fire at most once,
// OnChange on the outermost EndUpdate and only when something changed.
// Not synchronised.
#ifndef ZERK2_HOST_RTL_STRINGS_H
#define ZERK2_HOST_RTL_STRINGS_H

#include <functional>
#include <string>
#include <vector>

#include "host/rtl/index_iterator.h"
#include "host/rtl/object.h"
#include "host/rtl/property.h"

namespace host {

class TStream;

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStrings : public TPersistent {
 public:
  TStrings() = default;
  ~TStrings() override;

  virtual std::string Get(int Index) const = 0;
  virtual int GetCount() const = 0;
  virtual TObject *GetObject(int Index) const;
  virtual void Put(int Index, const std::string &S);
  virtual void PutObject(int Index, TObject *AObject);
  virtual void Insert(int Index, const std::string &S) = 0;
  virtual void Delete(int Index) = 0;
  virtual void Clear() = 0;
  virtual int Add(const std::string &S);
  int AddObject(const std::string &S, TObject *AObject);
  void InsertObject(int Index, const std::string &S, TObject *AObject);
  void AddStrings(const TStrings *Strings);
  void Append(const std::string &S) { Add(S); }
  void Move(int CurIndex, int NewIndex);
  virtual void Exchange(int Index1, int Index2);
  virtual int IndexOf(const std::string &S) const;  // case-insensitive
  int IndexOfName(const std::string &Name) const;
  int IndexOfObject(const TObject *AObject) const;
  bool Equals(const TStrings *Strings) const;

  // Lines joined with "\n" after each; setting splits at \n, \r\n or \r.
  virtual std::string GetTextStr() const;
  virtual void SetTextStr(const std::string &Value);
  // Items separated by ',', quoted with '"' when they hold blanks, commas or quotes.
  std::string GetCommaText() const;
  void SetCommaText(const std::string &Value);
  std::string GetDelimitedText() const;
  void SetDelimitedText(const std::string &Value);
  // "name=value" lines; a line without '=' has no name.
  std::string GetName(int Index) const;
  std::string GetValue(const std::string &Name) const;
  // Setting an empty value deletes the line; a new name appends a line.
  void SetValue(const std::string &Name, const std::string &Value);
  std::string GetValueFromIndex(int Index) const;

  void BeginUpdate();
  void EndUpdate();
  int GetUpdateCount() const noexcept { return FUpdateCount; }

  void Assign(const TPersistent *Source) override;
  void LoadFromStream(TStream &Stream);
  void SaveToStream(TStream &Stream) const;

  std::string operator[](int Index) const { return Get(Index); }

  // `for (const std::string &line : list)`: the lines in order, each read
  // through Get.
  using const_iterator = IndexIterator<TStrings, std::string, &TStrings::Get>;
  const_iterator begin() const noexcept { return {this, 0}; }
  const_iterator end() const noexcept { return {this, GetCount()}; }

  ReadOnlyProperty<&TStrings::GetCount> Count{this};
  IndexedProperty<&TStrings::Get, &TStrings::Put> Strings{this};
  IndexedProperty<&TStrings::GetObject, &TStrings::PutObject> Objects{this};
  IndexedProperty<&TStrings::GetName> Names{this};
  IndexedProperty<&TStrings::GetValue, &TStrings::SetValue> Values{this};
  IndexedProperty<&TStrings::GetValueFromIndex> ValueFromIndex{this};
  Property<&TStrings::GetTextStr, &TStrings::SetTextStr> Text{this};
  Property<&TStrings::GetCommaText, &TStrings::SetCommaText> CommaText{this};
  Property<&TStrings::GetDelimitedText, &TStrings::SetDelimitedText> DelimitedText{this};
  char Delimiter = ',';
  char QuoteChar = '"';
  char NameValueSeparator = '=';

 protected:
  // Called with true by the outermost BeginUpdate and false by its EndUpdate.
  virtual void SetUpdateState(bool Updating);
  [[noreturn]] void Error(const char *Msg, int Data) const;

 private:
  int FUpdateCount = 0;
};

class TStringList : public TStrings {
 public:
  TStringList() = default;
  ~TStringList() override;

  std::string Get(int Index) const override;
  int GetCount() const override { return static_cast<int>(FList.size()); }
  TObject *GetObject(int Index) const override;
  void Put(int Index, const std::string &S) override;
  void PutObject(int Index, TObject *AObject) override;
  // Sorted lists place the line by order and apply Duplicates.
  int Add(const std::string &S) override;
  // EStringListError "Operation not allowed on sorted list" when Sorted.
  void Insert(int Index, const std::string &S) override;
  void Delete(int Index) override;
  void Clear() override;
  void Exchange(int Index1, int Index2) override;
  int IndexOf(const std::string &S) const override;
  // Binary search of a sorted list (linear otherwise); Index gets the
  // position where S is or would be.
  bool Find(const std::string &S, int &Index) const;
  virtual void Sort();
  void CustomSort(const std::function<int(TStringList *, int, int)> &Compare);

  bool GetSorted() const noexcept { return FSorted; }
  void SetSorted(bool Value);
  bool GetCaseSensitive() const noexcept { return FCaseSensitive; }
  void SetCaseSensitive(bool Value);

  Property<&TStringList::GetSorted, &TStringList::SetSorted> Sorted{this};
  Property<&TStringList::GetCaseSensitive, &TStringList::SetCaseSensitive> CaseSensitive{this};
  TDuplicates Duplicates = dupIgnore;

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  void SetUpdateState(bool Updating) override;
  virtual void Changing();
  virtual void Changed();
  int CompareStrings(const std::string &A, const std::string &B) const;

 private:
  struct Item {
    std::string S;
    TObject *Object = nullptr;
  };
  void InsertItem(int Index, const std::string &S, TObject *AObject);
  void check(int Index) const;

  std::vector<Item> FList;
  bool FSorted = false;
  bool FCaseSensitive = false;
  bool FChangingSent = false;  // OnChanging already fired in this update bracket
  bool FChangedInUpdate = false;
};

}  // namespace host

#endif  // ZERK2_HOST_RTL_STRINGS_H

// Streams: TStream with its virtual byte operations, TMemoryStream over a
// growable block it owns, TStringStream over a std::string it owns.
//
// Read and Write move up to Count bytes and return how many moved; the
// *Buffer forms insist on all of them (EReadError "Stream read error",
// EWriteError "Stream write error").  Not synchronised.
#ifndef ZERK2_HOST_RTL_STREAM_H
#define ZERK2_HOST_RTL_STREAM_H

#include <cstdint>
#include <string>

#include "host/rtl/object.h"
#include "host/rtl/property.h"

namespace host {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
 public:
  virtual std::int64_t Read(void *Buffer, std::int64_t Count) = 0;
  virtual std::int64_t Write(const void *Buffer, std::int64_t Count) = 0;
  virtual std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) = 0;
  virtual void SetSize(std::int64_t NewSize);
  virtual std::int64_t GetSize() const;
  virtual std::int64_t GetPosition() const;
  void SetPosition(std::int64_t Pos) { Seek(Pos, soBeginning); }

  void ReadBuffer(void *Buffer, std::int64_t Count);
  void WriteBuffer(const void *Buffer, std::int64_t Count);
  // Copies Count bytes from Source's position; Count 0 copies all of Source
  // from its beginning.  Returns the bytes copied.
  std::int64_t CopyFrom(TStream &Source, std::int64_t Count);

  Property<&TStream::GetPosition, &TStream::SetPosition> Position{this};
  Property<&TStream::GetSize, &TStream::SetSize> Size{this};

 protected:
  TStream() = default;
};

// A stream over memory it owns.  Memory() stays valid until the next size
// change.  Allocation failure raises EOutOfMemory.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  ~TMemoryStream() override;

  std::int64_t Read(void *Buffer, std::int64_t Count) override;
  std::int64_t Write(const void *Buffer, std::int64_t Count) override;
  std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(std::int64_t NewSize) override;
  std::int64_t GetSize() const override { return FSize; }
  std::int64_t GetPosition() const override { return FPosition; }

  void *Memory() noexcept { return FMemory; }
  const void *Memory() const noexcept { return FMemory; }
  void Clear();
  // Replaces the content with all of Stream (from its beginning).
  void LoadFromStream(TStream &Stream);
  void SaveToStream(TStream &Stream) const;
  // EFOpenError / EFCreateError "Cannot open file \"%s\"..." on failure.
  void LoadFromFile(const std::string &FileName);
  void SaveToFile(const std::string &FileName) const;

 protected:
  void SetCapacity(std::int64_t NewCapacity);

 private:
  char *FMemory = nullptr;
  std::int64_t FSize = 0;
  std::int64_t FPosition = 0;
  std::int64_t FCapacity = 0;
};

class TStringStream : public TStream {
 public:
  explicit TStringStream(std::string AString = {}) : FDataString(std::move(AString)) {}

  std::int64_t Read(void *Buffer, std::int64_t Count) override;
  std::int64_t Write(const void *Buffer, std::int64_t Count) override;
  std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(std::int64_t NewSize) override;
  std::int64_t GetSize() const override { return static_cast<std::int64_t>(FDataString.size()); }
  std::int64_t GetPosition() const override { return FPosition; }

  const std::string &DataString() const noexcept { return FDataString; }
  std::string ReadString(std::int64_t Count);
  void WriteString(const std::string &AString);

 private:
  std::string FDataString;
  std::int64_t FPosition = 0;
};

}  // namespace host

#endif  // ZERK2_HOST_RTL_STREAM_H

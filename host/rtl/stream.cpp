/*
 * Byte streams: the base class builds its size, position, exact-transfer and copy helpers on the
 * virtual Read, Write and Seek, and two classes implement those over a heap block and a
 * std::string. Each transfer starts at FPosition and advances it by the bytes moved. The memory
 * stream keeps FSize apart from FCapacity, so shrinking and regrowing need not reallocate, and
 * lets the position lie past the end. The string stream keeps its position within the string. The
 * file helpers load or save a memory stream's whole content.
 */
#include "host/rtl/stream.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "host/rtl/exception.h"

namespace host {

// ---- TStream ----------------------------------------------------------------

void TStream::SetSize(std::int64_t) {}

// Finds the size by seeking to the end and then back to the saved position, so the stream must
// support seeking. The const_cast is needed because Seek is not const; the position is restored
// before returning.
std::int64_t TStream::GetSize() const {
  auto *self = const_cast<TStream *>(this);
  std::int64_t pos = self->Seek(0, soCurrent);
  std::int64_t size = self->Seek(0, soEnd);
  self->Seek(pos, soBeginning);
  return size;
}

std::int64_t TStream::GetPosition() const {
  return const_cast<TStream *>(this)->Seek(0, soCurrent);
}

// A short read still throws after Read has stored some bytes and moved the position, so a caller
// that catches the error must not assume the stream is where it was. Count 0 never reaches Read.
void TStream::ReadBuffer(void *Buffer, std::int64_t Count) {
  if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void *Buffer, std::int64_t Count) {
  if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

// Works in chunks of at most 64 KiB: 150000 bytes go as 65536, 65536 and 18928. A Source that runs
// short raises EReadError, with the earlier chunks already written here.
std::int64_t TStream::CopyFrom(TStream &Source, std::int64_t Count) {
  if (Count == 0) {
    // Rewinding makes the full size the right Count, since the loop reads from the current
    // position.
    Source.SetPosition(0);
    Count = Source.GetSize();
  }
  const std::int64_t total = Count;
  char buf[64 * 1024];
  while (Count > 0) {
    std::int64_t n = std::min<std::int64_t>(Count, sizeof buf);
    Source.ReadBuffer(buf, n);
    WriteBuffer(buf, n);
    Count -= n;
  }
  return total;
}

// ---- TMemoryStream ------------------------------------------------------------

TMemoryStream::~TMemoryStream() { std::free(FMemory); }

// Resizes the block only; FSize and FPosition are left to the caller.
void TMemoryStream::SetCapacity(std::int64_t NewCapacity) {
  if (NewCapacity == FCapacity) return;
  // Zero is handled apart because realloc to size 0 may return null, which would look like a
  // failed allocation below.
  if (NewCapacity == 0) {
    std::free(FMemory);
    FMemory = nullptr;
    FCapacity = 0;
    return;
  }
  // The result goes to a local first: if realloc fails, FMemory still owns the old block and the
  // content survives the exception.
  void *p = std::realloc(FMemory, static_cast<std::size_t>(NewCapacity));
  if (p == nullptr) throw EOutOfMemory("Out of memory while expanding memory stream");
  FMemory = static_cast<char *>(p);
  FCapacity = NewCapacity;
}

// Returns 0 at or past the end; that test also keeps FSize - FPosition positive for the copy.
std::int64_t TMemoryStream::Read(void *Buffer, std::int64_t Count) {
  if (Count <= 0 || FPosition >= FSize) return 0;
  std::int64_t n = std::min(Count, FSize - FPosition);
  std::memcpy(Buffer, FMemory + FPosition, static_cast<std::size_t>(n));
  FPosition += n;
  return n;
}

std::int64_t TMemoryStream::Write(const void *Buffer, std::int64_t Count) {
  if (Count <= 0) return 0;
  std::int64_t end = FPosition + Count;
  if (end > FSize) {
    if (end > FCapacity) {
      // Grow geometrically so a run of small writes stays linear.
      std::int64_t cap = std::max<std::int64_t>(end, FCapacity + FCapacity / 2);
      // Rounds up to a multiple of 8192. The first one-byte write gives cap 1 and a capacity of
      // 8192; outgrowing that by one byte gives cap 12288, rounded to 16384.
      SetCapacity((cap + 0x1FFF) & ~std::int64_t{0x1FFF});
    }
    // A write past the end leaves the gap zero-filled.
    if (FPosition > FSize)
      std::memset(FMemory + FSize, 0, static_cast<std::size_t>(FPosition - FSize));
    FSize = end;
  }
  std::memcpy(FMemory + FPosition, Buffer, static_cast<std::size_t>(Count));
  FPosition = end;
  return Count;
}

// Returns the resulting position. With FSize 10, Seek(-3, soEnd) gives 7 and Seek(-20, soEnd)
// gives 0.
std::int64_t TMemoryStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
  std::int64_t base = Origin == soBeginning ? 0 : (Origin == soCurrent ? FPosition : FSize);
  std::int64_t pos = base + Offset;
  // The position may lie past the end (a later write fills the gap) but never before 0.
  FPosition = pos < 0 ? 0 : pos;
  return FPosition;
}

// Growing allocates exactly NewSize, without the rounding Write does. Shrinking keeps the block
// and pulls the position back to the new end.
void TMemoryStream::SetSize(std::int64_t NewSize) {
  if (NewSize < 0) NewSize = 0;
  std::int64_t old = FSize;
  if (NewSize > FCapacity) SetCapacity(NewSize);
  // Bytes past the old size may be uninitialised or left from before a shrink, so they are cleared
  // before they become content.
  if (NewSize > old) std::memset(FMemory + old, 0, static_cast<std::size_t>(NewSize - old));
  FSize = NewSize;
  if (FPosition > NewSize) FPosition = NewSize;
}

// Unlike SetSize(0), this also gives the block back.
void TMemoryStream::Clear() {
  SetCapacity(0);
  FSize = 0;
  FPosition = 0;
}

// The block is sized first, so the bytes are read straight into it. Stream is left at its end and
// this stream at 0.
void TMemoryStream::LoadFromStream(TStream &Stream) {
  Stream.SetPosition(0);
  std::int64_t n = Stream.GetSize();
  SetSize(n);
  if (n != 0) Stream.ReadBuffer(FMemory, n);
  FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream &Stream) const {
  if (FSize != 0) Stream.WriteBuffer(FMemory, FSize);
}

void TMemoryStream::LoadFromFile(const std::string &FileName) {
  std::unique_ptr<std::FILE, int (*)(std::FILE *)> f(std::fopen(FileName.c_str(), "rb"),
                                                     std::fclose);
  if (!f) throw EFOpenError("Cannot open file \"" + FileName + "\". " + std::strerror(errno));
  // Cleared only once the file is open, so a failed open leaves the old content in place. A read
  // error later leaves what was loaded so far.
  Clear();
  char buf[64 * 1024];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0)
    Write(buf, static_cast<std::int64_t>(n));
  if (std::ferror(f.get())) throw EReadError("Stream read error");
  FPosition = 0;
}

void TMemoryStream::SaveToFile(const std::string &FileName) const {
  std::unique_ptr<std::FILE, int (*)(std::FILE *)> f(std::fopen(FileName.c_str(), "wb"),
                                                     std::fclose);
  if (!f) throw EFCreateError("Cannot create file \"" + FileName + "\". " + std::strerror(errno));
  if (FSize != 0 && std::fwrite(FMemory, 1, static_cast<std::size_t>(FSize), f.get()) !=
                        static_cast<std::size_t>(FSize)) {
    throw EWriteError("Stream write error");
  }
  // Buffered data may reach the disk only at close, so the result of fclose counts as part of the
  // write. release() hands the file over first, so that the unique_ptr does not close it a second
  // time.
  if (std::fclose(f.release()) != 0) throw EWriteError("Stream write error");
}

// ---- TStringStream ------------------------------------------------------------

std::int64_t TStringStream::Read(void *Buffer, std::int64_t Count) {
  std::int64_t size = GetSize();
  if (Count <= 0 || FPosition >= size) return 0;
  std::int64_t n = std::min(Count, size - FPosition);
  std::memcpy(Buffer, FDataString.data() + FPosition, static_cast<std::size_t>(n));
  FPosition += n;
  return n;
}

// Overwrites from the position and extends the string when the data runs past its end. Seek and
// SetSize hold FPosition within the string, so no gap can arise here.
std::int64_t TStringStream::Write(const void *Buffer, std::int64_t Count) {
  if (Count <= 0) return 0;
  auto end = static_cast<std::size_t>(FPosition + Count);
  if (end > FDataString.size()) FDataString.resize(end, '\0');
  std::memcpy(FDataString.data() + FPosition, Buffer, static_cast<std::size_t>(Count));
  FPosition += Count;
  return Count;
}

// Clamps at both ends, unlike the memory stream: with 5 bytes held, seeking to 10 lands on 5.
std::int64_t TStringStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
  std::int64_t base = Origin == soBeginning ? 0 : (Origin == soCurrent ? FPosition : GetSize());
  std::int64_t pos = base + Offset;
  FPosition = std::clamp<std::int64_t>(pos, 0, GetSize());
  return FPosition;
}

void TStringStream::SetSize(std::int64_t NewSize) {
  FDataString.resize(static_cast<std::size_t>(NewSize < 0 ? 0 : NewSize), '\0');
  if (FPosition > GetSize()) FPosition = GetSize();
}

// Returns fewer than Count bytes when the string ends first, and an empty string at the end or for
// a Count of 0 or less.
std::string TStringStream::ReadString(std::int64_t Count) {
  std::int64_t n = std::min(Count, GetSize() - FPosition);
  if (n <= 0) return {};
  std::string r =
      FDataString.substr(static_cast<std::size_t>(FPosition), static_cast<std::size_t>(n));
  FPosition += n;
  return r;
}

void TStringStream::WriteString(const std::string &AString) {
  Write(AString.data(), static_cast<std::int64_t>(AString.size()));
}

}  // namespace host

/*
 * Converts modem initialisation scripts between an in-memory model and a block of the hex-text
 * configuration image. Variants refer to frames by index into one shared list, so a frame that
 * drops out of use is marked released and keeps its slot. Loading decodes everything into locals
 * and commits only at the end. Saving validates the model first, then assigns record addresses,
 * writes the variant and reference tables and the records, and puts the checksum in last.
 */
#include "controller/modem_init.h"

#include <cstdint>

#include "controller/area_bytes.h"
#include "controller/area_limits.h"
#include "controller/checksums.h"

namespace {

constexpr size_t kMaxStoredLength = 255;  // request and answer lengths are one byte
constexpr int64_t kAddressLimit = 65536;

int ReferenceCount(const TModemInitVariantArray& variants) {
  int count = 0;
  for (const TModemInitVariant& v : variants) count += static_cast<int>(v.Frames.size());
  return count;
}

// Each read may throw TAreaFault; the record is built in a local, so callers get a whole frame or
// none. The word at f + 2 packs two fields: 0x8014 gives Timeout 20 and IntervalCode 2.
TModemInitFrameStore ReadRecord(const TAreaReader& r, size_t f) {
  TModemInitFrameStore frame;
  frame.OffTime = r.Byte(f);
  frame.OnPause = r.Byte(f + 1);
  const unsigned t = r.Word(f + 2);
  frame.Timeout = static_cast<int>(t & 0x3FFF);
  frame.IntervalCode = static_cast<int>(t >> 14);
  frame.Pause = static_cast<int>(r.Word(f + 4));
  frame.Repeats = r.Byte(f + 6);
  frame.Limiter = r.Byte(f + 7);
  // Both lengths count bytes, not hex digits, and the answer starts right after the request, so
  // its position depends on lq.
  const size_t lq = r.Byte(f + 8);
  const size_t la = r.Byte(f + 9);
  frame.Request = r.Hex(f + 10, lq);
  frame.Answer = r.Hex(f + 10 + lq, la);
  frame.Offset = static_cast<int>(f);
  frame.Released = false;
  return frame;
}

}  // namespace

// ---------------------------------------------------------------- frame list

void TModemInitFrameList::Delete(int I) {
  if (I >= 0 && I < Count()) items_.erase(items_.begin() + I);
}

// The returned index is what variants store in their Frames. Each record is allocated separately,
// so a pointer from GetFrame survives growth of the list.
int TModemInitFrameList::AddFrame(const TModemInitFrameStore& Frame) {
  items_.push_back(std::make_unique<TModemInitFrameStore>(Frame));
  return Count() - 1;
}

// Without the self-check, clear() would destroy the very records about to be copied. Released
// records are copied too, so variant indexes mean the same in the copy.
void TModemInitFrameList::Assign(const TModemInitFrameList& Source) {
  if (&Source == this) return;
  items_.clear();
  items_.reserve(Source.items_.size());
  for (const auto& f : Source.items_) AddFrame(*f);
}

TModemInitFrameStore* TModemInitFrameList::GetFrame(int I) const {
  return I >= 0 && I < Count() ? items_[I].get() : nullptr;
}

void TModemInitFrameList::ReleaseFrame(int I) {
  if (TModemInitFrameStore* f = GetFrame(I)) f->Released = true;
}

int TModemInitFrameList::GetFrameSize(const TModemInitFrame& Frame) {
  return 10 + static_cast<int>(StoredHexLength(Frame.Request, kMaxStoredLength) +
                               StoredHexLength(Frame.Answer, kMaxStoredLength));
}

int TModemInitFrameList::GetUsedSize() const {
  int size = 0;
  for (const auto& f : items_)
    if (!f->Released) size += GetFrameSize(*f);
  return size;
}

// Packs the records back to back in list order: from Start 5, frames of 12 and 10 bytes land at 5
// and 17. Released frames take no room and keep their old Offset.
void TModemInitFrameList::AssignOffsets(int Start) {
  int offset = Start;
  for (auto& f : items_) {
    if (f->Released) continue;
    f->Offset = offset;
    offset += GetFrameSize(*f);
  }
}

// ---------------------------------------------------------------- block

TModemInitialization::TModemInitialization(int ImageOffset_) : ImageOffset(ImageOffset_) {}

std::unique_ptr<TModemInitialization> TModemInitialization::CreateCopy(const TModemInitialization& Source) {
  auto copy = std::make_unique<TModemInitialization>(0);
  copy->Assign(Source);
  return copy;
}

void TModemInitialization::Assign(const TModemInitialization& Source) {
  if (&Source == this) return;
  Variants = Source.Variants;
  ImageOffset = Source.ImageOffset;
  Frames.Assign(Source.Frames);
}

void TModemInitialization::Clear() {
  Variants.clear();
  Frames.Clear();
}

int TModemInitialization::GetVariantsSize() const {
  // The count byte, two bytes per variant and two per reference: 2 variants with 3 references take
  // 1 + 4 + 6 = 11 bytes.
  return 1 + 2 * static_cast<int>(Variants.size()) + 2 * ReferenceCount(Variants);
}

int TModemInitialization::GetSize(int) const { return GetVariantsSize() + Frames.GetUsedSize() + 1; }

// The frames are released rather than deleted, because deleting would shift the indexes held by
// the remaining variants.
void TModemInitialization::DeleteVariant(int I) {
  if (I < 0 || I >= static_cast<int>(Variants.size())) return;
  for (int index : Variants[I].Frames) Frames.ReleaseFrame(index);
  Variants.erase(Variants.begin() + I);
}

bool TModemInitialization::ReadFrame(std::string_view Image, int Address, TModemInitFrameStore& Frame) const {
  if (Address < 0) return false;
  try {
    // ReadRecord finishes before the assignment, so a fault leaves Frame as it was.
    Frame = ReadRecord(TAreaReader(Image, 0, SIZE_MAX), static_cast<size_t>(Address));
  } catch (const TAreaFault&) {
    return false;
  }
  return true;
}

// Relies on Offset, so AssignOffsets must run first when the layout has changed. A null, released
// or negatively placed frame is skipped.
void TModemInitialization::WriteFrame(std::string& Image, const TModemInitFrameStore* Frame) const {
  if (!Frame || Frame->Released || Frame->Offset < 0) return;
  TAreaWriter w(Image);
  const size_t f = static_cast<size_t>(Frame->Offset);
  const size_t lq = StoredHexLength(Frame->Request, kMaxStoredLength);
  const size_t la = StoredHexLength(Frame->Answer, kMaxStoredLength);
  w.Byte(f, static_cast<unsigned>(Frame->OffTime & 0xFF));
  w.Byte(f + 1, static_cast<unsigned>(Frame->OnPause & 0xFF));
  // The masks keep an oversized Timeout from spilling into the two IntervalCode bits.
  w.Word(f + 2, static_cast<unsigned>((Frame->Timeout & 0x3FFF) | ((Frame->IntervalCode & 3) << 14)));
  w.Word(f + 4, static_cast<unsigned>(Frame->Pause));
  w.Byte(f + 6, static_cast<unsigned>(Frame->Repeats & 0xFF));
  w.Byte(f + 7, static_cast<unsigned>(Frame->Limiter & 0xFF));
  w.Byte(f + 8, static_cast<unsigned>(lq));
  w.Byte(f + 9, static_cast<unsigned>(la));
  w.Hex(f + 10, Frame->Request, lq);
  w.Hex(f + 10 + lq, Frame->Answer, la);
}

bool TModemInitialization::LoadFromImage(std::string_view Image, int AreaLength) {
  if (ImageOffset < 0) return false;
  const size_t m = static_cast<size_t>(ImageOffset);
  const TAreaReader r(Image, m, AreaLength < 0 ? SIZE_MAX : static_cast<size_t>(AreaLength));
  TModemInitVariantArray variants;
  std::vector<TModemInitFrameStore> read;
  try {
    const unsigned v = r.Byte(m);
    if (v == 0) return false;
    variants.resize(v);
    size_t cursor = m + 1 + 2 * size_t{v};
    int s = 0;
    for (unsigned i = 0; i < v; ++i) {
      TModemInitVariant& variant = variants[i];
      const uint8_t b = r.Byte(m + 1 + 2 * i);
      variant.Channel = b & 15;
      variant.Sim = b >> 4;
      const int e = r.Byte(m + 2 + 2 * i);
      // The stored byte is the running index of the variant's last reference, and s counts the
      // references before it. Variants of 2 and 1 frames store 1 and 2: 1 - 0 + 1 = 2, then 2 - 2
      // + 1 = 1. 255 stands for an empty variant with nothing before it, where 0 - 1 wraps.
      const int n = e == 255 ? 0 : e - s + 1;
      // The running index may not fall back by more than an empty variant's step.
      if (n < 0) throw TAreaFault{};
      for (int k = 0; k < n; ++k, cursor += 2) {
        // New frames will be appended after those already in the list, so their indexes start at
        // the current Count().
        variant.Frames.push_back(Frames.Count() + static_cast<int>(read.size()));
        // Every reference gets a record of its own, even when two hold the same address.
        read.push_back(ReadRecord(r, r.Word(cursor)));
      }
      s += n;
    }
  } catch (const TAreaFault&) {
    return false;
  }
  Variants = std::move(variants);
  for (TModemInitFrameStore& f : read) Frames.AddFrame(f);
  return true;
}

bool TModemInitialization::SaveToImage(std::string& Image) {
  // A lone variant without frames is stored as V = 0. This drops it from the model itself, not
  // just from the image, so LoneModemInitVariantRefusal has to be asked beforehand.
  if (Variants.size() == 1 && Variants[0].Frames.empty()) Variants.clear();
  if (ImageOffset < 0 || Variants.size() > 255) return false;
  const int references = ReferenceCount(Variants);
  if (references > kMaxModemInitReferences) return false;
  // Checked before anything is written, because the loop below dereferences GetFrame without a
  // test.
  for (const TModemInitVariant& v : Variants)
    for (int index : v.Frames) {
      const TModemInitFrameStore* f = Frames.GetFrame(index);
      if (!f || f->Released) return false;
    }
  TAreaWriter w(Image);
  const size_t m = static_cast<size_t>(ImageOffset);
  const size_t l = static_cast<size_t>(GetSize());
  if (!w.Fits(m, l) || static_cast<int64_t>(m + l) > kAddressLimit) return false;

  const size_t v = Variants.size();
  // Must precede the reference table, which stores these offsets. With the block at 256, one
  // variant and two references, the first record goes to 256 + 1 + 2 + 4 = 263.
  Frames.AssignOffsets(static_cast<int>(m + 1 + 2 * v + 2 * static_cast<size_t>(references)));
  w.Byte(m, static_cast<unsigned>(v));
  int s = 0;
  size_t cursor = m + 1 + 2 * v;
  for (size_t i = 0; i < v; ++i) {
    const TModemInitVariant& variant = Variants[i];
    const int n = static_cast<int>(variant.Frames.size());
    w.Byte(m + 1 + 2 * i, static_cast<unsigned>((variant.Channel & 15) | ((variant.Sim & 15) << 4)));
    w.Byte(m + 2 + 2 * i, static_cast<unsigned>((s + n - 1) & 255));
    for (int index : variant.Frames) {
      w.Word(cursor, static_cast<unsigned>(Frames.GetFrame(index)->Offset));
      cursor += 2;
    }
    s += n;
  }
  // Walks the list, not the references, so a frame shared by several variants is written once.
  for (int i = 0; i < Frames.Count(); ++i) WriteFrame(Image, Frames.GetFrame(i));
  // Comes last because it covers all the bytes written above. The image holds two characters per
  // byte, hence 2 * m.
  w.Byte(m + l - 1, BlockChecksumHex(std::string_view(Image).substr(2 * m), static_cast<unsigned>(l - 1)));
  return true;
}

// Gives the message for the one case where SaveToImage would silently lose a channel or SIM
// choice; empty when nothing is lost, as with channel 0 and SIM 0, or when the variant has frames.
std::string LoneModemInitVariantRefusal(const TModemInitialization& Init) {
  if (Init.Variants.size() != 1) return {};
  const TModemInitVariant& lone = Init.Variants.front();
  if (!lone.Frames.empty() || (lone.Channel == 0 && lone.Sim == 0)) return {};
  return "Единственный вариант инициализации модема без фреймов образ конфигурации не хранит: его канал и SIM-карта "
         "не сохранятся. Добавьте фрейм или выберите канал «Основной» и SIM-карту «Текущая»";
}

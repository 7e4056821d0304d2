// The LKX controller's image text operations: the hex text of a 3304.2LKX
// configuration into its image object and back.
//
// As in the LK edition, every address or length that the text carries is
// checked against the text before it is followed, and a text that cannot be
// an image (not hex, too short, cut inside its adapter list, more adapters
// than the controller holds) is refused before anything of the object changes.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "common/hex_text.h"
#include "controller/checksums.h"
#include "controller/date_time.h"
#include "editions/image_text.h"
#include "editions/okv33042_lkx.h"
#include "controller/value_codec.h"

namespace {

// Field table indices of this edition only; the shared ones are in image_text.
enum LKXField {
  kCountHigh = 6,
  kCountLow = 9,
};

constexpr int kHeaderEnd = 255;
constexpr int kDescriptorArea = 256;
constexpr int kBaseAreaEnd = 1454;  // last byte under the checksum at 1455
constexpr int kPollRanges = 239;
constexpr int kProgram = 1408;
constexpr int kBatchPause = 1423;
constexpr int kSenderHeader = 1424;
constexpr int kRouteAddress = 1451;
constexpr int kPasswordOffset = 1456;
constexpr int kTransitions = 1463;
constexpr int kChannel3 = 1471;
constexpr int kModemFlags = 1472;
constexpr int kInitDelimiter = 1477;
constexpr int kBlockTableAddress = 1531;
constexpr int kModemResetDelay = 1533;
constexpr int kList = kLKXAdapterListAddress;

const char kListChecksumError[] = "Неверная контрольная сумма списка адаптеров";

using namespace image_text;

// The adapter count the header declares.
int DeclaredCount(std::string_view text) { return ByteAt(text, 14) + 256 * WordAt(text, 10); }

constexpr ModemLayout kModem = {kModemFlags, kInitDelimiter, kModemResetDelay};

// Route r: low five bits in the channel byte, bits 5 to 7 in the retries
// byte, bit 8 as channel kind 5 and bit 9 as bit 4 of the retries byte.
int DecodeRoute(int channel, int retries) {
  return (channel >> 3) | (retries & 0xE0) | ((channel & 7) == 5 ? 0x100 : 0) | ((retries & 0x10) != 0 ? 0x200 : 0);
}

void EncodeRoute(int route, int& channel, int& retries) {
  channel = (route & 31) * 8 + 4 + ((route & 0x100) != 0 ? 1 : 0);
  retries += (route & 0xE0) + ((route & 0x200) != 0 ? 16 : 0);
}

}  // namespace

// ------------------------------------------------------------------- parse

void TOkv33042LKX::ParseImage(const std::string& Image, int SkipTail) {
  ForgetCheckedBases();
  TOkv33042LKXEprom* e = Eprom();
  ImageRejected = true;
  if (e == nullptr) {
    SetResult(204, "Конфигурация неверная!");
    return;
  }
  const TFreshParse fresh(*this, *e);
  const auto accepted = AcceptImageText(*this, *e, Image, {kLKXImageSize, kList, kLKXMaxAdapters, DeclaredCount});
  if (!accepted) return;
  const std::string_view text = *accepted;
  const std::string image(text);

  ReadHeaderSettings(*this, image, *e, kChannel3, kTransitions);
  // The image has no gateway word: the controller's own values.
  e->GateTimeout = 800;
  e->GateRetries = 3;
  e->AdapterCount = ToInt(ReadImageField(image, 0, kCountLow)) + 256 * ToInt(ReadImageField(image, 0, kCountHigh));

  e->SetLKXListChecksumOffset(e->AdapterCount);
  if (!ListAndBasesHold(*this, *e, image, kList, kBaseAreaEnd, kListChecksumError)) return;
  ImageRejected = false;

  ReadWorkSettings(*this, image, *e, kBatchPause);

  ReadPollTimes(text, *e, kPollRanges);

  if (SkipTail == 0) ParseRoutes(image);

  e->ClearAdapters();
  e->Adapters.reserve(static_cast<size_t>(e->AdapterCount));
  for (int i = 0; i < e->AdapterCount; ++i)
    e->Adapters.push_back(ReadAdapterListRecord(*this, image, *e, kList, i, DecodeRoute));

  // The block-table index range comes from this image alone: an index of an
  // earlier image would make the build write a table this one does not have.
  e->MaxBlockTableIndex = -1;
  const int used = ToInt(ReadImageField(image, 0, kBasesUsed));
  for (int i = 0; i < kLKBaseCount; ++i) {
    TDatabaseDesc& desc = e->Bases[static_cast<size_t>(i)];
    if (i >= used) {
      desc.DatabaseType = 0;
      continue;
    }
    ReadDescriptorSlot(image, i, desc);
    e->MaxBlockTableIndex = std::max(e->MaxBlockTableIndex, desc.BlockTableIndex);
  }

  if (SkipTail != 0) return;

  const int flags = ByteAt(text, kModemFlags);
  ReadModemFlags(*e, flags);
  e->ExtendedModemInit = (flags & 32) != 0;
  ReadModemSettings(*this, *e, text, kModem, kList, flags);

  ParseAnalysisProgramDescriptor(image);

  ReadSenderAndPassword(*this, *e, image, kSenderHeader, kPasswordOffset, kList);

  if (e->MaxBlockTableIndex >= 0) ParseBlockTable(image, kBlockTableAddress);
  NameAreasTheBuildRefuses(*this, *e, kLKXMaxRoutes, kList, kLKXImageSize, false);
}

void TOkv33042LKX::ReadDescriptorSlot(const std::string& Image, int Slot, TDatabaseDesc& Desc) {
  const int base = kLKXDescriptorSize * Slot;
  ReadBaseDescriptor(*this, Image, base, Desc);
  // A fresh mask of the 128 bytes: copies made for editors keep their own.
  Desc.AdapterMask.assign(kLKXBaseMaskBytes, 0);
  for (int k = 0; k < kLKXBaseMaskBytes; ++k)
    Desc.AdapterMask[static_cast<size_t>(k)] = static_cast<uint8_t>(ByteAt(Image, kDescriptorArea + base + 16 + k));
}

int TOkv33042LKX::ParseRoutes(const std::string& Image) {
  TOkv33042LKXEprom* e = Eprom();
  if (e == nullptr) return 0;
  return ParseRouteArea(*this, *e, Image, kRouteAddress, kList, true);
}

void TOkv33042LKX::ParseBlockTable(const std::string& Image, int Offset) {
  TOkv33042LKXEprom* e = Eprom();
  if (e == nullptr) return;
  ParseBlockTableArea(*this, *e, Image, Offset, kList);
}

void TOkv33042LKX::ParseAnalysisProgramDescriptor(const std::string& Image) {
  TOkv33042LKXEprom* e = Eprom();
  if (e == nullptr) return;
  TProgrammDesc& p = e->ProgramDesc;
  const int kind = ByteAt(Image, kProgram);
  p = TProgrammDesc{};
  p.MemoryKind = 0;
  if (kind != kMemFlash && kind != kMemEprom) return;
  p.MemoryKind = kind;
  p.ProgramSize = WordAt(Image, kProgram + 4) * kProgramUnit;
  ReadProgramFields(Image, p, kProgram);
}

// ------------------------------------------------------------------- build

void TOkv33042LKX::BuildImage(std::string& Image) {
  TOkv33042LKXEprom* e = Eprom();
  if (e == nullptr) {
    Image.clear();
    return;
  }
  // Refusals below replace it.
  SetResult(0, "OK");
  // The block table ends at the last entry a base in use names: an entry past
  // it belongs to no base, and a read would not take it back.
  e->MaxBlockTableIndex = e->UsedBlockTableIndex();
  if (!AdapterListFits(*this, *e, kLKXMaxAdapters, Image)) return;
  if (!AreasFit(*this, *e, kLKXMaxRoutes, Image, kList, kLKXImageSize, false)) return;
  std::string t(2 * static_cast<size_t>(kLKXImageSize), '0');

  const int count = static_cast<int>(e->Adapters.size());
  e->AdapterCount = count;
  WriteImageField(t, 0, kCountLow, count & 255);
  WriteImageField(t, 0, kCountHigh, count >> 8);
  PutHeaderSettings(*this, t, *e, kChannel3, kTransitions);

  PutPollTimes(t, *e, kPollRanges);

  PutWorkSettings(*this, t, *e, kBatchPause);

  for (int i = 0; i < count; ++i) {
    auto* adapter = dynamic_cast<TOkv33042SeriesAdapter*>(e->Adapters[static_cast<size_t>(i)].get());
    if (adapter == nullptr) continue;
    PutAdapterListRecord(*this, t, *adapter, kList, i, EncodeRoute);
  }
  e->SetLKXListChecksumOffset(count);
  const int listEnd = kList + kRecordSize * count;
  if (count >= 1) WriteImageField(t, 0, kListChecksum, ChecksumOf(t, kList, kRecordSize * count));
  const int areasStart = count >= 1 ? listEnd + 1 : kList;

  if (e->HasRoutes()) {
    e->Routes->WideCount = true;
    e->Routes->BaseAddress = areasStart;
    e->Routes->AreaSize(true);
    // The area is written from its records in reference order (no record that
    // no reference names): its length is that one.
    e->Routes->AreaLength = RoutesInReferenceOrder(*e->Routes)->AreaSize(true);
  }

  // Bases in use are packed into the first slots.
  int slot = 0;
  for (const TDatabaseDesc& desc : e->Bases) {
    if (desc.DatabaseType == kBaseUnused) continue;
    const int base = kLKXDescriptorSize * slot;
    PutBaseDescriptor(*this, t, base, desc, 0xFFFF);
    const int maskAt = kDescriptorArea + base + 16;
    for (int k = 0; k < kLKXBaseMaskBytes && k < static_cast<int>(desc.AdapterMask.size()); ++k)
      PutByte(t, maskAt + k, desc.AdapterMask[static_cast<size_t>(k)]);
    ++slot;
  }
  WriteImageField(t, 0, kBasesUsed, slot);
  WriteImageField(t, 0, kHeaderChecksum, ChecksumOf(t, 0, kHeaderEnd));

  // Bit 0 is the LK form of ModemType false: the LKX controller knows one modem kind.
  PutByte(t, kModemFlags,
          1 | (e->LogModemErrors ? 2 : 0) | (e->ModemControlType ? 4 : 0) | (e->ModemSignalActive ? 8 : 0) |
              (e->SkipInitWithCD ? 16 : 0) | (e->ExtendedModemInit ? 32 : 0) | (e->ModemChannels & 3) * 64);
  if (!PutModemSettings(t, *e, kModem, areasStart)) return RefuseArea(*this, "Фреймы инициализации модема", Image);

  const TProgrammDesc& p = e->ProgramDesc;
  PutByte(t, kProgram, p.MemoryKind);
  if (p.MemoryKind == kMemFlash || p.MemoryKind == kMemEprom) {
    PutProgramFields(t, p, kProgram, kList);
  }

  if (!PutSender(*this, t, *e, kSenderHeader, Image)) return;
  if (e->HasRoutes() && !PutRouteArea(*e, t, kRouteAddress, kList, true)) return RefuseArea(*this, "Маршруты", Image);

  WriteImageField(t, 0, kBaseAreaChecksum, ChecksumOf(t, kDescriptorArea, kBaseAreaEnd - kDescriptorArea + 1));

  PutPassword(*this, t, *e, kPasswordOffset);

  PutBlockTable(t, *e, kList, kBlockTableAddress, false);

  // The LKX image has no ASDU description.
  FinishImage(t, *e, Image, kList, kLKXImageSize, false);
  RefuseWhatDoesNotReadBack<TOkv33042LKX>(*this, *e, Image, false);
}

void TOkv33042LKX::BuildRoutes(std::string& Image) {
  TOkv33042LKXEprom* e = Eprom();
  if (e == nullptr) return;
  PutRouteArea(*e, Image, kRouteAddress, kList, true);
}

uint32_t UsedImageCrc(const TOkv33042LKXEprom& Image) {
  // Built on a copy: a build lays out the routes and masks of the object it builds.
  TOkv33042LKX device;
  device.Eprom()->Assign(Image);
  std::string text;
  device.BuildImage(text);
  return text.empty() ? 0 : device.Eprom()->ImageCrc;
}

// The LK controller's image text operations: the hex text of a 3304.2LK
// configuration into its image object and back, and the .map file.
//
// Every address or length that the text itself carries (route, modem-init and
// sender areas, ASDU, block table, analysis program) is checked against the
// text before it is followed; a bad one empties that area, never reads or
// writes past the text.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "common/file_io.h"
#include "common/hex_text.h"
#include "controller/checksums.h"
#include "controller/date_time.h"
#include "editions/image_text.h"
#include "editions/okv33042_lk.h"
#include "editions/okv33042_lk_eprom.h"
#include "controller/value_codec.h"

namespace {

// Field table indices of this edition only; the shared ones are in image_text.
enum LKField {
  // Each value is a row number in the field table that ReadImageField and WriteImageField index,
  // so a row moved in that table must be moved here too.
  kGateway = 6,
  kAdapterCount = 9,
  kPollTime = 11,
  kRecordSettings = 18,
  kRecordGroupMask = 19,
  kRecordMask = 20,
  kPassword = 22,
  kTransitions = 23,
  kDescChecksum = 36,
};

// Serves as the length under the header checksum: bytes 0 to 254 are summed.
constexpr int kHeaderEnd = 255;
constexpr int kDescriptorArea = 256;
// 47 bytes of fields and mask, then the slot's own checksum in the last byte.
constexpr int kDescriptorSize = 48;
constexpr int kBaseAreaEnd = 686;    // last byte under the checksum at 687
constexpr int kPollRanges = 239;
constexpr int kProgramKind = 640;
constexpr int kSenderHeader = 656;
constexpr int kRouteAddress = 683;
constexpr int kPasswordOffset = 688;
constexpr int kChannel3 = 703;
constexpr int kModemFlags = 704;
constexpr int kInitDelimiter = 709;
constexpr int kAsduAddress = 760;
constexpr int kAsduLength = 762;
constexpr int kBlockTableAddress = 763;

const char kListChecksumError[] = "Неверная контрольная сумма списка приборов";
const char kDescriptorChecksumError[] = "Неверная контрольная сумма описателя базы №";

using namespace image_text;


constexpr ModemLayout kModem = {kModemFlags, kInitDelimiter, 765};

// Route r: low five bits in the channel byte, bits 5 and 6 in the retries
// byte, bit 7 as channel kind 5.
int DecodeRoute(int channel, int retries) { return (channel / 8 | (retries & 0x60)) + ((channel & 7) == 5 ? 128 : 0); }

// Inverse of DecodeRoute for routes 0 to 255. Route 200 gives channel 8 * 8 + 5 = 69 and adds 64
// to retries; decoding takes 69 / 8 = 8, joins 64 and adds 128, which is 200 again. The channel is
// overwritten but retries is added to, so it must arrive with bits 5 and 6 clear.
void EncodeRoute(int route, int& channel, int& retries) {
  channel = (route & 31) * 8 + (route > 127 ? 5 : 4);
  retries += route & 0x60;
}

// The adapter count the header declares.
int DeclaredCount(std::string_view text) { return ByteAt(text, 14); }

}  // namespace

int TOkv33042LK::DescriptorSlotSize() const { return kDescriptorSize; }

// BaseOffset is in bytes and is added to the row's own offset, so a descriptor field of slot 2 is
// read with 96. Without a configuration object the static table is used, which lets a bare reply
// be decoded as well. An index outside the table gives kUndecodableValue.
long double TOkv33042LK::ReadImageField(const std::string& Image, int BaseOffset, int Index) {
  if (Index < 0 || Index >= kLKFieldCount) return kUndecodableValue;
  const TOkv33042LKEprom* e = Eprom();
  const TBaseFieldDesc& field = e != nullptr ? e->FieldTable[static_cast<size_t>(Index)] : LKFieldTable[static_cast<size_t>(Index)];
  return ReadImageValue(Image, static_cast<unsigned>(field.Offset + BaseOffset), field.ValueType,
                        static_cast<unsigned>(field.Size));
}

// Must choose its table exactly as ReadImageField does, or a value would be written to one byte
// and read from another. An index outside the table writes nothing.
void TOkv33042LK::WriteImageField(std::string& Image, int BaseOffset, int Index, long double Value) {
  if (Index < 0 || Index >= kLKFieldCount) return;
  const TOkv33042LKEprom* e = Eprom();
  const TBaseFieldDesc& field = e != nullptr ? e->FieldTable[static_cast<size_t>(Index)] : LKFieldTable[static_cast<size_t>(Index)];
  WriteImageValue(Image, static_cast<unsigned>(field.Offset + BaseOffset), field.ValueType,
                  static_cast<unsigned>(field.Size), Value);
}

// ------------------------------------------------------------------- parse

void TOkv33042LK::ParseImage(const std::string& Image, int SkipTail) {
  ForgetCheckedBases();
  TOkv33042LKEprom* e = Eprom();
  // Set before the first check so that every early return leaves the image marked as rejected.
  ImageRejected = true;
  if (e == nullptr) {
    SetResult(204, "Конфигурация неверная!");
    return;
  }
  const TFreshParse fresh(*this, *e);
  // A byte holds the declared count: no declared list is too long here.
  const auto accepted =
      AcceptImageText(*this, *e, Image, {kLKImageSize, kLKAdapterListAddress, 255, DeclaredCount});
  if (!accepted) return;
  const std::string_view text = *accepted;
  // The field readers take a std::string reference, so the accepted view is copied once; offsets
  // are the same in both.
  const std::string image(text);

  ReadHeaderSettings(*this, image, *e, kChannel3, LKFieldTable[kTransitions].Offset);
  const int gateway = ToInt(ReadImageField(image, 0, kGateway));
  // The low four bits are the retries and the rest counts steps of 800: 53 gives 53 / 16 = 3, a
  // time-out of 2400, and 5 retries.
  e->GateTimeout = gateway / 16 * 800;
  e->GateRetries = gateway & 15;
  e->AdapterCount = ToInt(ReadImageField(image, 0, kAdapterCount));

  // The list checksum follows the last record, so its offset depends on the count and has to be
  // set before the list is checked.
  e->SetListChecksumOffset(e->AdapterCount);
  if (!ListAndBasesHold(*this, *e, image, kLKAdapterListAddress, kBaseAreaEnd, kListChecksumError)) return;
  // Cleared once the list and base area hold. Later trouble in this method costs a single base or
  // area and does not reject the image again.
  ImageRejected = false;

  ReadWorkSettings(*this, image, *e, 655);

  ReadPollTimes(text, *e, kPollRanges);

  // A nonzero SkipTail leaves out the routes and everything from the modem settings on; header,
  // adapters and descriptors are still read.
  if (SkipTail == 0) ParseRoutes(image);

  e->ClearAdapters();
  e->Adapters.reserve(static_cast<size_t>(e->AdapterCount));
  for (int i = 0; i < e->AdapterCount; ++i)
    e->Adapters.push_back(ReadAdapterListRecord(*this, image, *e, kLKAdapterListAddress, i, DecodeRoute));

  // Stays -1 unless a descriptor with a good checksum raises it. Further down it decides how wide
  // the ASDU length is and whether a block table is read at all.
  e->MaxBlockTableIndex = -1;
  const int used = ToInt(ReadImageField(image, 0, kBasesUsed));
  for (int i = 0; i < kLKBaseCount; ++i) {
    TDatabaseDesc& desc = e->Bases[static_cast<size_t>(i)];
    // Slots past the declared number get type 0 without a look at their bytes or checksum.
    if (i >= used) {
      desc.DatabaseType = 0;
      continue;
    }
    // Slot 2 starts at 256 + 96 = 352 and has its checksum at 399. A mismatch drops that base
    // alone and the loop goes on; the message counts bases from 1.
    const int slot = kDescriptorArea + kDescriptorSize * i;
    if (ByteAt(text, slot + 47) != ChecksumOf(text, slot, 47)) {
      SetResult(1, kDescriptorChecksumError + std::to_string(i + 1));
      desc.DatabaseType = 0;
      continue;
    }
    ReadDescriptorSlot(image, i, desc);
    e->MaxBlockTableIndex = std::max(e->MaxBlockTableIndex, desc.BlockTableIndex);
  }

  if (SkipTail != 0) return;

  const int flags = ByteAt(text, kModemFlags);
  e->ModemType = (flags & 1) == 0;
  ReadModemFlags(*e, flags);
  // This consults ModemUsed, so it has to stay after ReadModemFlags.
  e->ExtendedModemInit = (flags & 32) != 0 && e->ModemUsed;
  ReadModemSettings(*this, *e, text, kModem, kLKAdapterListAddress, flags);

  ParseAnalysisProgramDescriptor(image);

  ReadSenderAndPassword(*this, *e, image, kSenderHeader, kPasswordOffset, kLKAdapterListAddress);

  // Byte 763 is shared by the ASDU length and the block-table address; with a
  // block table the length keeps only its low byte.
  const int asdu = WordAt(text, kAsduAddress);
  e->AsduText.clear();
  // An address below 769 means there is no description; BuildImage applies the same floor and
  // writes 0 for none.
  if (asdu >= 769) {
    e->AsduAddress = asdu;
    // With 0x10 at byte 762 and 0x03 at 763 the length is 16 when a block table exists and 784
    // when none does.
    const int length = e->MaxBlockTableIndex >= 0 ? ByteAt(text, kAsduLength) : WordAt(text, kAsduLength);
    if (length >= 1 && Inside(text, asdu, length))
      e->AsduText = std::string(text.substr(2 * static_cast<size_t>(asdu), 2 * static_cast<size_t>(length)));
    else if (length >= 1)
      image_text::ReportDropped(*this, AreaDroppedMessage("Описание ASDU не прочитано", asdu, length));
  }

  if (e->MaxBlockTableIndex >= 0) ParseBlockTable(image, kBlockTableAddress);
  NameAreasTheBuildRefuses(*this, *e, kLKMaxRoutes, kLKAdapterListAddress, kLKImageSize, true);
}

// The table offsets of descriptor fields already point into slot 0, so only 48 * Slot is added
// here, not the 256 where the area starts. The mask has one table row, which is moved on by k for
// each of its bytes.
void TOkv33042LK::ReadDescriptorSlot(const std::string& Image, int Slot, TDatabaseDesc& Desc) {
  const int base = kDescriptorSize * Slot;
  ReadBaseDescriptor(*this, Image, base, Desc);
  Desc.AdapterMask.assign(kLKBaseMaskBytes, 0);
  for (int k = 0; k < kLKBaseMaskBytes; ++k)
    Desc.AdapterMask[static_cast<size_t>(k)] = static_cast<uint8_t>(ToInt(ReadImageField(Image, base + k, kDescMask)));
}

int TOkv33042LK::ParseRoutes(const std::string& Image) {
  TOkv33042LKEprom* e = Eprom();
  if (e == nullptr) return 0;
  return ParseRouteArea(*this, *e, Image, kRouteAddress, kLKAdapterListAddress, false);
}

// Offset is the place where the table's address is stored, not the place of the table.
void TOkv33042LK::ParseBlockTable(const std::string& Image, int Offset) {
  TOkv33042LKEprom* e = Eprom();
  if (e == nullptr) return;
  ParseBlockTableArea(*this, *e, Image, Offset, kLKAdapterListAddress);
}

void TOkv33042LK::ParseAnalysisProgramDescriptor(const std::string& Image) {
  TOkv33042LKEprom* e = Eprom();
  if (e == nullptr) return;
  TProgrammDesc& p = e->ProgramDesc;
  // Kind and size are filled in before HasAnalysisProgram is asked, because it judges the
  // descriptor by them. Without a program the whole descriptor is reset and only the mark 255
  // remains.
  p.MemoryKind = ByteAt(Image, kProgramKind);
  p.ProgramSize = WordAt(Image, 644) * kProgramUnit;
  if (!e->HasAnalysisProgram()) {
    p = TProgrammDesc{};
    p.MemoryKind = 255;
    return;
  }
  ReadProgramFields(Image, p, kProgramKind);
}

// ------------------------------------------------------------------- build

void TOkv33042LK::BuildImage(std::string& Image) {
  TOkv33042LKEprom* e = Eprom();
  if (e == nullptr) {
    // An empty Image is the sign of a build that gave nothing; SaveImageToFile tests for it.
    Image.clear();
    return;
  }
  // Refusals below replace it.
  SetResult(0, "OK");
  // Taken afresh from the bases, since they may have changed after the last parse.
  e->MaxBlockTableIndex = e->UsedBlockTableIndex();
  if (!AdapterListFits(*this, *e, kLKMaxAdapters, Image)) return;
  if (!AreasFit(*this, *e, kLKMaxRoutes, Image, kLKAdapterListAddress, kLKImageSize, true)) return;
  // Byte 763 is the block table's when there is one, which leaves the ASDU
  // one length byte: a longer description would come back cut.
  const bool blockTable = std::any_of(e->Bases.begin(), e->Bases.end(), [](const TDatabaseDesc& d) {
    return d.DatabaseType != kBaseUnused && d.UseBlockTable;
  });
  // The text has two hex characters per byte: 510 characters are 255 bytes and pass, 512 are
  // refused.
  if (blockTable && e->AsduText.size() / 2 > 255) {
    SetResult(1, "Описание ASDU длиннее 255 байт не помещается в образ с таблицей блоков");
    Image.clear();
    return;
  }
  // A byte that no later step writes stays zero.
  std::string t(2 * static_cast<size_t>(kLKImageSize), '0');

  const int count = static_cast<int>(e->Adapters.size());
  e->AdapterCount = count;
  WriteImageField(t, 0, kAdapterCount, count);
  PutHeaderSettings(*this, t, *e, kChannel3, LKFieldTable[kTransitions].Offset);

  PutPollTimes(t, *e, kPollRanges);

  PutWorkSettings(*this, t, *e, 655);
  // Time-outs are kept in whole steps of 800, rounded down: 2000 is stored as 2 steps and reads
  // back as 1600.
  WriteImageField(t, 0, kGateway, (e->GateTimeout / 800 * 16 + (e->GateRetries & 15)) & 0xFFFF);

  for (int i = 0; i < count; ++i) {
    // An adapter of another type still takes its place in the list, so the records after it keep
    // their index.
    auto* adapter = dynamic_cast<TOkv33042SeriesAdapter*>(e->Adapters[static_cast<size_t>(i)].get());
    if (adapter == nullptr) continue;  // a record of zeros
    PutAdapterListRecord(*this, t, *adapter, kLKAdapterListAddress, i, EncodeRoute);
  }
  e->SetListChecksumOffset(count);
  const int listEnd = kLKAdapterListAddress + kRecordSize * count;
  if (count >= 1) WriteImageField(t, 0, kListChecksum, ChecksumOf(t, kLKAdapterListAddress, kRecordSize * count));
  // The byte after the last record is the list checksum. An empty list has none, and the areas
  // then start at the list address itself.
  const int areasStart = count >= 1 ? listEnd + 1 : kLKAdapterListAddress;

  if (e->HasRoutes()) {
    e->Routes->BaseAddress = areasStart;
    e->Routes->AreaSize(true);
    // The area is written from its records in reference order (no record that
    // no reference names): its length is that one.
    e->Routes->AreaLength = RoutesInReferenceOrder(*e->Routes)->AreaSize(true);
  }

  int slot = 0;
  // Used bases are packed without gaps: if only bases 1 and 3 are in use they go to slots 0 and 1,
  // and ParseImage returns them as the first two.
  for (const TDatabaseDesc& desc : e->Bases) {
    if (desc.DatabaseType == kBaseUnused) continue;
    const int base = kDescriptorSize * slot;
    PutBaseDescriptor(*this, t, base, desc, 0xFF);
    for (int k = 0; k < kLKBaseMaskBytes && k < static_cast<int>(desc.AdapterMask.size()); ++k)
      WriteImageField(t, base + k, kDescMask, desc.AdapterMask[static_cast<size_t>(k)]);
    const int at = kDescriptorArea + base;
    // Has to follow the fields and the mask of this slot, which it covers.
    WriteImageField(t, base, kDescChecksum, ChecksumOf(t, at, 47));
    ++slot;
  }
  for (int k = slot; k < kLKBaseCount; ++k) WriteImageField(t, kDescriptorSize * k, kDescChecksum, 255);
  WriteImageField(t, 0, kBasesUsed, slot);

  // A header byte changed after this line would no longer match the checksum.
  WriteImageField(t, 0, kHeaderChecksum, ChecksumOf(t, 0, kHeaderEnd));

  // Mirror of the flags in ParseImage, with bit 0 inverted: ModemType set, LogModemErrors set and
  // ModemChannels 2 give 0 + 2 + 128 = 130.
  PutByte(t, kModemFlags,
          (e->ModemType ? 0 : 1) | (e->LogModemErrors ? 2 : 0) | (e->ModemControlType ? 4 : 0) |
              (e->ModemSignalActive ? 8 : 0) | (e->SkipInitWithCD ? 16 : 0) | (e->ExtendedModemInit ? 32 : 0) |
              (e->ModemChannels & 3) * 64);
  if (!PutModemSettings(t, *e, kModem, areasStart)) return RefuseArea(*this, "Фреймы инициализации модема", Image);

  // A descriptor without code (size 0) is no program to the read, which
  // clears it: it is written as the read gives it back, the mark alone.
  const TProgrammDesc& p = e->ProgramDesc;
  PutByte(t, kProgramKind, e->HasAnalysisProgram() ? p.MemoryKind : 255);
  if (e->HasAnalysisProgram()) PutProgramFields(t, p, kProgramKind, kLKAdapterListAddress);

  if (!PutSender(*this, t, *e, kSenderHeader, Image)) return;

  if (e->HasRoutes() && !PutRouteArea(*e, t, kRouteAddress, kLKAdapterListAddress, false))
    return RefuseArea(*this, "Маршруты", Image);

  // The 431 bytes from 256 to 686 take in the descriptors, the program fields, the sender header
  // and the route address, so all of those must be written first. The password at 688 lies outside
  // and can follow.
  WriteImageField(t, 0, kBaseAreaChecksum, ChecksumOf(t, kDescriptorArea, kBaseAreaEnd - kDescriptorArea + 1));

  PutPassword(*this, t, *e, kPasswordOffset);

  const int asduLength = static_cast<int>(e->AsduText.size() / 2);
  // A description that is not hex, starts too low or runs past the image is left out, and the zero
  // address makes it read back as none.
  if (asduLength > 0 && hex::IsHex(e->AsduText) && e->AsduAddress >= 769 && Inside(t, e->AsduAddress, asduLength)) {
    t.replace(2 * static_cast<size_t>(e->AsduAddress), 2 * static_cast<size_t>(asduLength),
              e->AsduText.substr(0, 2 * static_cast<size_t>(asduLength)));
    PutWord(t, kAsduAddress, e->AsduAddress);
    PutWord(t, kAsduLength, asduLength);
  } else {
    PutWord(t, kAsduAddress, 0);
  }

  // Must come after the ASDU length: that word also fills byte 763 and would overwrite the table's
  // address.
  PutBlockTable(t, *e, kLKAdapterListAddress, kBlockTableAddress, true);

  FinishImage(t, *e, Image, kLKAdapterListAddress, kLKImageSize, true);
  RefuseWhatDoesNotReadBack<TOkv33042LK>(*this, *e, Image, true);
}

void TOkv33042LK::BuildRoutes(std::string& Image) {
  TOkv33042LKEprom* e = Eprom();
  if (e == nullptr) return;
  PutRouteArea(*e, Image, kRouteAddress, kLKAdapterListAddress, false);
}

void TOkv33042LK::SaveImageToFile(const std::string& FileName) {
  std::string text;
  BuildImage(text);
  // A build that refused leaves the file on disk as it was.
  if (text.empty()) {
    // A refusal has normally set its own message. The general one covers an empty text with result
    // 0, as when there is no configuration object and BuildImage only clears its output.
    if (LastResult().Code == 0) SetResult(1, "Ошибка записи в файл!");
    return;
  }
  if (!WriteFileAtomic(FileName, HexToBytes(text)))
    SetResult(1, "Ошибка записи в файл!");
  else
    SetResult(0, "OK");
}

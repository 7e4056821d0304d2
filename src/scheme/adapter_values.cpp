/*
 * Reads one adapter through the controller object and turns its reply into text, beside helpers
 * that edit the image's hex text and parameter tables. A parametric reading runs in order:
 * BuildReadingImage makes the hex text, RetypeAdapterRecord may change a record in it, and
 * TAdapterReading sends the record cut out of that text. A normal poll skips the text and asks by
 * adapter number. The exchanges share one outcome, the device's LastResult, so it has to be taken
 * before the next exchange replaces it.
 */
#include "scheme/adapter_values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "adapters/adapter_classes.h"
#include "adapters/adapter_registry.h"
#include "adapters/ce_archive_adapters.h"
#include "adapters/series_adapter.h"
#include "adapters/unit_catalogue.h"
#include "app/app_context.h"
#include "common/hex_text.h"
#include "controller/date_time.h"
#include "controller/value_codec.h"
#include "editions/image_areas.h"
#include "editions/image_text.h"
#include "editions/okv33042_lk.h"
#include "editions/okv33042_lkx.h"
#include "editions/okv33042_lkx_eprom.h"
#include "scheme/adapter_pages.h"

// ------------------------------------------------------------ image guard

TDeviceImageGuard::TDeviceImageGuard(TOkv33042LKX& Device) : device_(Device) {
  // The copy is taken on construction, so the guard must exist before another image is put into
  // the device.
  saved_ = Device.Eprom()->Create();
  saved_->Assign(*Device.Eprom());
}

// The old contents are assigned back into the device's image through a stored reference, so the
// device must outlive the guard.
TDeviceImageGuard::~TDeviceImageGuard() { device_.Eprom()->Assign(*saved_); }

// ------------------------------------------------ the working copy, as confirmed

void PlaceRoutesBehindList(TOkv33042LKEprom& Image, int ListAt) {
  if (!Image.Routes || Image.Routes->Count() == 0) return;
  // A record takes 32 bytes and the list's checksum one more. With ListAt = 1000 and 3 adapters,
  // the records fill 1000 to 1095, the checksum is at 1096 and the routes start at 1097.
  Image.Routes->BaseAddress = ListAt + static_cast<int>(Image.Adapters.size()) * 32 + 1;
  Image.Routes->AreaSize(true);
}

void PutWorkingCopy(TOkv33042LKX& Device, const TOkv33042LKXEprom& Work) {
  TOkv33042LKXEprom& image = *Device.Eprom();
  // The order matters: Assign brings in the adapter list whose length places the routes, and the
  // optional areas go behind both.
  image.Assign(Work);
  const int listAt = Device.AdapterBaseAddr();
  PlaceRoutesBehindList(image, listAt);
  PlaceOptionalAreas(image, listAt, false);
}

std::string BuildReadingImage(TOkv33042LKX& Device, std::string& Text) {
  Device.BuildImage(Text);
  // Success needs both a text and result code 0. In any other case the text is emptied, so a
  // partly built image cannot be sent.
  if (!Text.empty() && Device.LastResult().Code == 0) return {};
  Text.clear();
  const std::string why = Device.LastResult().Text;
  return "Запись прибора для параметрического чтения не составлена" + (why.empty() ? "." : ":\r\n" + why);
}

// ---------------------------------------------------- reading as another type

std::vector<int> ReadAsTypeFamily(int TypeCode) {
  static const std::vector<std::vector<int>> kFamilies = {{177, 180, 181, 182}, {183, 193, 194, 197, 198}};
  for (const auto& family : kFamilies) {
    if (std::find(family.begin(), family.end(), TypeCode) == family.end()) continue;
    std::vector<int> others;
    for (int code : family)
      if (code != TypeCode) others.push_back(code);
    return others;
  }
  return {};
}

std::vector<std::string> CE30XLogKinds() {
  // This adapter belongs to no image and lives only for this call; it is made to ask its settings
  // page for the list. If the page or the field is not found, the result is empty.
  auto adapter = CreateAdapterOfType(kCE30XLogType, nullptr);
  const TPageDesc* page = adapter ? PageForAdapter(*adapter) : nullptr;
  if (page == nullptr) return {};
  for (const TPageField& field : page->FieldsOf(*adapter))
    if (field.Name == "CE30XLogTypeCB") return field.Items;
  return {};
}

void RetypeAdapterRecord(std::string& ImageHex, int N, int Code, int Count) {
  const int at = kLKXAdapterListAddress + 32 * N;
  if (N < 0 || !image_text::Inside(ImageHex, at, 32)) return;
  image_text::PutByte(ImageHex, at, Code);
  for (int k = 27; k < 32; ++k) image_text::PutByte(ImageHex, at + k, 0xFF);
  // The checksum byte follows the last counted record. With Count = 2 it covers 64 bytes and is
  // written at offset 64, hence the room test for area + 1.
  const int area = 32 * std::max(Count, 0);
  if (image_text::Inside(ImageHex, kLKXAdapterListAddress, area + 1))
    image_text::PutByte(ImageHex, kLKXAdapterListAddress + area,
                        image_text::ChecksumOf(ImageHex, kLKXAdapterListAddress, area));
}

std::string AdapterRecordHex(const std::string& ImageHex, int N) {
  const int at = kLKXAdapterListAddress + 32 * N;
  if (N < 0 || !image_text::Inside(ImageHex, at, 32)) return {};
  // One byte is two digits, so both the byte address and the length of 32 are doubled.
  return ImageHex.substr(2 * static_cast<size_t>(at), 64);
}

// ------------------------------------------------------------------ texts

std::string ParameterRowCaption(const TAdapterParameter& Parameter) {
  std::string caption = Parameter.Name;
  if (Parameter.Quantity != 0) caption += ", " + std::string(UnitName(Parameter.Quantity, Parameter.UnitShown));
  if (Parameter.Selected == 0) caption += " (не используется)";
  return caption;
}

namespace {

// Cuts the fraction off and pads the digits before the sign is added: -7.9 with MinDigits = 4
// becomes "-0007".
std::string IntegerText(long double Value, int MinDigits) {
  const long double whole = std::trunc(Value);
  const bool negative = whole < 0;
  char text[64];
  std::snprintf(text, sizeof text, "%.0Lf", negative ? -whole : whole);
  std::string digits = text;
  if (static_cast<int>(digits.size()) < MinDigits) digits.insert(0, static_cast<size_t>(MinDigits) - digits.size(), '0');
  return negative ? "-" + digits : digits;
}

}  // namespace

std::string ParameterValueText(const TAdapterParameter& Parameter, const TDataValue* Value,
                               const std::string& ReplyHex, TValueView View) {
  if (View != TValueView::Dec) {
    // Positions count digits: Offset 3 with Size 2 starts at digit 2 * 3 + 4 = 10 and takes 4. The
    // comparison with the reply's length keeps substr from throwing on a short reply, which gives
    // fewer digits or none.
    const size_t from = 2 * static_cast<size_t>(std::max(Parameter.Offset, 0)) + 4;
    const std::string digits = from < ReplyHex.size() ? ReplyHex.substr(from, 2 * static_cast<size_t>(Parameter.Size)) : "";
    return View == TValueView::Hex ? digits : HexToBitString(digits);
  }
  if (Value == nullptr || Value->Value.IsEmpty()) return "-----";
  const long double scaled = Value->Value.AsNumber() * static_cast<long double>(Parameter.Scale);
  // The double type is tested before the encoding, so such a value keeps its fraction whatever
  // Encoding says.
  if (Parameter.VarType == var_type::Double) return TVariant(static_cast<double>(scaled)).AsString();
  switch (Parameter.Encoding) {
    case 0:
      // Padded to the full width of the stored bytes: 42 in 3 bytes shows as "000042".
      return IntegerText(scaled, 2 * Parameter.Size);
    case 2:
    case 4:
      return TVariant(static_cast<double>(scaled)).AsString();
    default:
      return IntegerText(scaled, 0);
  }
}

std::string RecordDateText(const std::string& Hex12) {
  const std::string head = "Дата записи:\r\n";
  // The hex test also protects the std::stoi calls below, which throw on a character that is no
  // digit.
  if (Hex12.size() != 12 || !hex::IsHex(Hex12)) return head + Hex12;
  int field[6];
  for (int i = 0; i < 6; ++i) {
    const int hi = std::stoi(Hex12.substr(2 * static_cast<size_t>(i), 1), nullptr, 16);
    const int lo = std::stoi(Hex12.substr(2 * static_cast<size_t>(i) + 1, 1), nullptr, 16);
    if (hi > 9 || lo > 9) return head + Hex12;
    field[i] = hi * 10 + lo;
  }
  // "240229103005" gives the fields 24, 2, 29, 10, 30, 5 and the text 29.02.2024 10:30:05. Digits
  // that are valid BCD but form no date, such as month 13, come back unchanged.
  if (!TryEncodeDate(2000 + field[0], field[1], field[2]) || !TryEncodeTime(field[3], field[4], field[5], 0))
    return head + Hex12;
  char text[48];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d", field[2], field[1], 2000 + field[0], field[3],
                field[4], field[5]);
  return head + text;
}

int ControllerAdapterType(const std::string& RecordHex) {
  if (RecordHex.size() < 14 || !hex::IsHex(RecordHex.substr(0, 14))) return -1;
  const int code = image_text::ByteAt(RecordHex, 0);
  // One byte cannot hold the codes above 255, so 253 marks an extended code: byte 0 = 253 with
  // byte 6 = 10 means type 262.
  return code == 253 ? 252 + image_text::ByteAt(RecordHex, 6) : code;
}

// ---------------------------------------------------------------- reading

TAdapterReading::TAdapterReading(TOkv33042LKX& Device, int Number, bool NormalPoll, std::string ImageHex)
    : device_(Device), number_(Number), normalPoll_(NormalPoll), imageHex_(std::move(ImageHex)) {}

std::string TAdapterReading::CheckType(TOkv33042LKX& Device, int Number, TAppProgress* Progress) {
  std::string record;
  {
    TProgressScope progress(Progress, &Device, "Чтение мгновенных значений", 0, 0);
    Device.DoAction(0, "Проверка типа прибора", 0, 0);
    // Seven bytes are enough, because ControllerAdapterType looks at bytes 0 and 6 only.
    Device.ReadData(Device.AdapterBaseAddr() + 32 * Number, 7, kMemEprom, record);
  }
  const TResultCode result = Device.LastResult();
  if (result.Code != 0) return result.Text.empty() ? "Ошибка " + std::to_string(result.Code) : result.Text;
  const TCustomAdapter* adapter = Device.Eprom()->GetAdapter(Number);
  if (adapter == nullptr || ControllerAdapterType(record) != adapter->TypeCode()) return "Несоответствующий тип прибора";
  return {};
}

TAdapterReadResult TAdapterReading::Read() {
  TAdapterReadResult out;
  if (normalPoll_) {
    out.Block = device_.PollAdapter(number_);
  } else {
    const std::string record = AdapterRecordHex(imageHex_, number_);
    if (!fallback_) {
      out.Block = device_.PollExternalDevice(number_, record);
      // The flag stays set for later calls on this object. The same call goes on with the short
      // command, so the caller gets a reading and not the refusal.
      if (device_.LastResult().Code == kUnknownCommand) fallback_ = true;
    }
    // The short command takes the first 22 bytes of the record, 44 digits.
    if (fallback_) out.Block = device_.PollAdapterRaw(number_, record.substr(0, 44));
  }
  // The result and the reply are stored before the date is read, since that read replaces
  // LastResult. If it fails, the reading still counts as good and DateText stays empty.
  out.Result = device_.LastResult();
  if (out.Result.Code != 0) return out;
  out.Reply = device_.ReplyText();
  const auto* adapter = dynamic_cast<const TOkv33042SeriesAdapter*>(device_.Eprom()->GetAdapter(number_));
  if (adapter != nullptr && adapter->IsArchive()) {
    std::string date;
    device_.ReadData(kRecordDateAddress, 6, kMemRam, date);
    if (device_.LastResult().Code == 0) out.DateText = RecordDateText(date);
  }
  out.SerialMismatch = out.Block != nullptr && out.Block->Status == kSerialMismatchStatus;
  return out;
}

// ------------------------------------------------------ stored parameters

int FixedParameterLine(const TCustomAdapter& Adapter) {
  if (Adapter.InheritsFrom(&TSET4TMArch30mAdapterClass)) return 10;
  if (Adapter.InheritsFrom(&TMercury230ARTArch30mClass) || Adapter.InheritsFrom(&TSAE1MonthClass)) return 11;
  return -1;
}

int SelectedByteCount(const TCustomAdapter& Adapter, const std::vector<bool>& Ticked) {
  const auto* parameters = dynamic_cast<const TParametersAdapter*>(&Adapter);
  if (parameters == nullptr) return 0;
  int sum = 0;
  // The two lists are matched by position, and ticks beyond the parameter table are ignored. Ticks
  // on the first and third of sizes 4, 2, 4 give 8.
  for (size_t i = 0; i < Ticked.size() && i < parameters->Parameters.size(); ++i)
    if (Ticked[i]) sum += parameters->Parameters[i].Size;
  return sum;
}

int ApplyParameterTable(TOkv33042LKXEprom& Image, const std::vector<int>& Numbers, const TCustomAdapter& Source) {
  const auto* source = dynamic_cast<const TParametersAdapter*>(&Source);
  if (source == nullptr) return 0;
  int changed = 0;
  for (int n : Numbers) {
    auto* target = dynamic_cast<TParametersAdapter*>(Image.GetAdapter(n));
    if (target == nullptr || target->TypeCode() != Source.TypeCode()) continue;
    // The Selected marks are copied with the table. Source may itself be among Numbers; it is then
    // assigned to itself and counted.
    target->Parameters = source->Parameters;
    ++changed;
  }
  return changed;
}

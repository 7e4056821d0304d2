#pragma once
// Live values of one adapter and the parameters its records keep, without
// windows: the reading the value window runs (a normal poll of the adapter the
// controller has, or a parametric one with the adapter's record sent along,
// falling back to the short command once the controller refuses the long one),
// the type check against the controller's memory, the archive record date, the
// texts of a value in decimal, hex or bits, the image changes of reading an
// adapter as another type of its family, and the swap of the controller's
// image for the time a window reads from an editor's copy.
#include <memory>
#include <string>
#include <vector>

#include "controller/data_blocks.h"
#include "controller/result_code.h"

class TAppProgress;
class TCustomAdapter;
class TCustomEprom;
class TOkv33042LKEprom;
class TOkv33042LKX;
class TOkv33042LKXEprom;
struct TAdapterParameter;
struct TDataValue;

// ---- the controller's image, swapped for a while

// Keeps a full copy of the controller's image and puts it back when it goes,
// on every way out; meanwhile the caller may put another image there.
class TDeviceImageGuard {
 public:
  explicit TDeviceImageGuard(TOkv33042LKX& Device);
  ~TDeviceImageGuard();
  TDeviceImageGuard(const TDeviceImageGuard&) = delete;
  TDeviceImageGuard& operator=(const TDeviceImageGuard&) = delete;

 private:
  TOkv33042LKX& device_;
  std::unique_ptr<TCustomEprom> saved_;
};

// ---- the working copy read before "Подтвердить"

// Lays the routes of Image out right behind its adapter list (from ListAt)
// and its checksum byte, as "Подтвердить" hands the working copy over.
void PlaceRoutesBehindList(TOkv33042LKEprom& Image, int ListAt);
// Puts Work into the controller's image as "Подтвердить" hands it over and
// the analysis after it lays it out (the optional areas behind the grown list
// and routes): a reading from the editor sends the adapter's record as the
// write after the confirmation would.
void PutWorkingCopy(TOkv33042LKX& Device, const TOkv33042LKXEprom& Work);
// Builds the hex image of the controller's image for a parametric reading
// into Text: "" when built, else the message saying why no record can be made.
std::string BuildReadingImage(TOkv33042LKX& Device, std::string& Text);

// ---- reading as another type

inline constexpr int kCE30XLogType = 183;
// The types adapter TypeCode may also be read as: the rest of its family
// ({177, 180, 181, 182} or {183, 193, 194, 197, 198}) in code order; empty
// for a type of no family.
std::vector<int> ReadAsTypeFamily(int TypeCode);
// The log kinds a CE30x log can be read as (the "Тип журнала" list).
std::vector<std::string> CE30XLogKinds();
// In the image's hex text: adapter record N gets type Code and bytes 27-31
// FF, and the adapter area's checksum after Count records is made right.
// Nothing for a record outside the text.
void RetypeAdapterRecord(std::string& ImageHex, int N, int Code, int Count);
// The 64 hex digits of adapter record N of the image's hex text (empty
// when the text does not hold it).
std::string AdapterRecordHex(const std::string& ImageHex, int N);

// ---- the texts shown

enum class TValueView { Dec = 0, Hex = 1, Bin = 2 };
// A grid row's caption: the name, ", " and the shown unit for a parameter of
// a quantity kind, " (не используется)" for one not selected.
std::string ParameterRowCaption(const TAdapterParameter& Parameter);
// The text of a parameter's value: from the data block's value (DEC; Value
// nullptr or empty: "-----"), or the reply's hex digits of its bytes (the
// reply's first two bytes skipped) as they are or as bits.
std::string ParameterValueText(const TAdapterParameter& Parameter, const TDataValue* Value,
                               const std::string& ReplyHex, TValueView View);
// "Дата записи:\r\n" and the date of six BCD bytes (year after 2000, month,
// day, hour, minute, second), or their digits when they make no date.
std::string RecordDateText(const std::string& Hex12);
// The type code in the first 7 bytes of an adapter record as the controller
// keeps it (253: 252 + byte 6); -1 for a text too short.
int ControllerAdapterType(const std::string& RecordHex);

inline constexpr int kRecordDateAddress = 1008;
inline constexpr int kUnknownCommand = 101;
inline constexpr int kSerialMismatchStatus = 2;
inline constexpr const char* kSerialMismatchText =
    "ошибка идентификации, серийный номер счётчика не соответствует полученному";

// ---- the reading

struct TAdapterReadResult {
  TResultCode Result;
  std::unique_ptr<TOkvDataBlock> Block;
  std::string Reply;        // the reply as hex (its status byte first)
  std::string DateText;     // archive adapters: the record date text, else empty
  bool SerialMismatch = false;
};

class TAdapterReading {
 public:
  // Adapter Number of the controller's current image; NormalPoll: the
  // controller polls the adapter it has, else ImageHex (the image's hex text)
  // carries the record along.
  TAdapterReading(TOkv33042LKX& Device, int Number, bool NormalPoll, std::string ImageHex = {});

  // Compares the adapter's type in the controller's memory with the image's,
  // with the progress window shown; the message to show when they differ or
  // the read failed, empty when they agree.
  static std::string CheckType(TOkv33042LKX& Device, int Number, TAppProgress* Progress);

  TAdapterReadResult Read();

  int Number() const { return number_; }
  bool NormalPoll() const { return normalPoll_; }
  // Set once the controller refused the long command: the short one from then on.
  bool Fallback() const { return fallback_; }

 private:
  TOkv33042LKX& device_;
  int number_;
  bool normalPoll_;
  std::string imageHex_;
  bool fallback_ = false;
};

// ---- the parameters kept in the records

// The line of an adapter's parameter list that cannot be changed (10 for the
// SET-4TM 30-minute archive, 11 for the Mercury 230 30-minute archive and the
// SAE month archive); -1 when every line can.
int FixedParameterLine(const TCustomAdapter& Adapter);
// Bytes one record needs for the ticked parameters.
int SelectedByteCount(const TCustomAdapter& Adapter, const std::vector<bool>& Ticked);
// Gives every adapter of Numbers of the same type as Source the whole
// parameter table of Source; the number of adapters changed.
int ApplyParameterTable(TOkv33042LKXEprom& Image, const std::vector<int>& Numbers, const TCustomAdapter& Source);

#pragma once
// The areas of a controller memory and the checks of each new one against
// the memory's bounds and the areas before it, and the EPROM areas an image
// build writes. The build refuses an image whose areas this check faults,
// and the memory layout check of the archive bases adds the same areas, so
// the two measure every area alike: where the build will put it, as long as
// the build will write it.
//
// Addresses and sizes are 64-bit: an archive base sums its adapters' areas and
// may be far larger than any memory, which must show as such.
#include <cstdint>
#include <string>
#include <vector>

#include <memory>

class TOkv33042LKEprom;
class TOkvRoutes;
class TModemInitialization;

// Copies whose frame records stand in the order of the references to them,
// route by route and variant by variant, as a read lists them: what the
// build writes from them reads back and builds again to the same bytes.
// Records no reference names are left out: a read would not find them.
// The route copy carries each extended variant's extension behind that
// variant's first record, one of its own, and nowhere else. A lone
// modem-initialisation variant without frames is left out as the block
// stores it.
std::unique_ptr<TOkvRoutes> RoutesInReferenceOrder(const TOkvRoutes& Routes);
std::unique_ptr<TModemInitialization> ModemInitInReferenceOrder(const TModemInitialization& Init);

// A base buffer starts below this address and ends with its start plus its
// size not above it.
inline constexpr int64_t kBufferTop = 0x7FFF;

struct TInterval {
  std::string Name;
  int64_t Start = 0;
  int64_t End = 0;  // inclusive
  void Init(const std::string& AName, int64_t AStart, int64_t AEnd) {
    Name = AName;
    Start = AStart;
    End = AEnd;
  }
};

// The areas of one memory in the order added, its bounds and its messages.
class TLayout {
 public:
  TLayout(int64_t Low, int64_t High) : Low(Low), High(High) {}

  // The area Start .. Start + Size - 1: its bounds, then a conflict with every
  // area added before it; it is added whatever was found. An area of no bytes
  // has only its start checked: it cannot overlap anything.
  void AddArea(const std::string& Name, int64_t Start, int64_t Size);
  // A base buffer: a start on a 256-byte page, below 0x8000 with its end; then
  // the area.
  void AddBuffer(const std::string& Name, int64_t Start, int64_t Size);
  bool HasErrors() const { return !Messages.empty(); }

  int64_t Low;
  int64_t High;
  std::vector<TInterval> Areas;
  std::vector<std::string> Messages;
};

// One EPROM area a build writes. ReadLimit: where the configuration read stops
// taking the area (its end may not pass it), 0 when only the memory bounds it.
struct TImageArea {
  std::string Name;
  int64_t Start = 0;
  int64_t Size = 0;
  int64_t ReadLimit = 0;
};

// The configuration read takes a route area only when it ends at or below this address.
inline constexpr int64_t kRouteAreaReadLimit = 65534;

inline constexpr const char* kFixedAreaName = "Область описания адаптеров и маршрутов";
inline constexpr const char* kModemInitAreaName = "Расширенная инициализация модема";
inline constexpr const char* kSenderAreaName = "Фреймы рассылки";
inline constexpr const char* kAlarmTableAreaName = "Таблица расшифровки аварий";
inline constexpr const char* kAsduAreaName = "Описание ASDU";
inline constexpr const char* kBlockTableAreaName = "Ограничение архивов";
inline constexpr const char* kProgramAreaName = "Код программы анализа";

// The EPROM areas a build of Image writes, where it writes them and measured
// as it measures them: the fixed part with the adapter list (from ListAt) and
// the routes as recalculated, the extended modem initialisation right behind
// them, the sender's frames at their address with the alarm table behind
// them, the ASDU description (WithAsdu: the edition keeps one), the block
// table behind all of these, and an EPROM analysis program whose code the
// image holds. Image is not changed.
std::vector<TImageArea> BuiltAreas(const TOkv33042LKEprom& Image, int ListAt, bool WithAsdu);
// Where the build puts the modem initialisation and the block table.
int64_t BuiltModemInitAddress(const TOkv33042LKEprom& Image, int ListAt);
int64_t BuiltBlockTableAddress(const TOkv33042LKEprom& Image, int ListAt, bool WithAsdu);

// Lays the optional EPROM areas of Image out one after another behind the
// adapter list (from ListAt) and the routes, where the build puts the first
// of them: the extended modem initialisation, the sender's frames with their
// alarm table, the block table; an EPROM analysis program whose start lies
// below them is moved behind them. Placed so, none lies over the routes
// however their area grew; placing twice gives the same addresses.
void PlaceOptionalAreas(TOkv33042LKEprom& Image, int ListAt, bool WithAsdu);

// What a read says of an area it drops because it lies outside the image
// (or past the read's limit); What says what was not read ("Маршруты не прочитаны").
std::string AreaDroppedMessage(const std::string& What, int64_t Address, int64_t Length);
// The same, saying where the area lies: starting below ListEnd (on the
// header or the adapter list), past EpromEnd (the header's EPROM size; -1
// when the read does not bound the area so), or else outside the image.
std::string AreaNotReadMessage(const std::string& What, int64_t Address, int64_t Length, int64_t ListEnd,
                               int64_t EpromEnd);
// "What: область (a,b) заходит на маршруты (c,d)": an area over one read before it.
std::string AreaOverMessage(const std::string& What, int64_t Address, int64_t Length, const std::string& Other,
                            int64_t OtherAddress, int64_t OtherLength);

// Adds Areas to Eprom, and a message for each one that ends past its read limit.
void AddImageAreas(TLayout& Eprom, const std::vector<TImageArea>& Areas);

// The name the memory layout check gives base B's area (B from 0): "База 1" ...
std::string BaseAreaName(int B);

// "" when every base in use that the controller keeps in its EPROM lies
// inside the EPROM the header declares; else the layout check's messages for
// the bases that do not, one a line. Where a base lies among the other areas
// is the layout check's to say; past the memory's end the controller's
// records would run on beyond it, so the build refuses that whether or not
// the check ran.
std::string EpromBasesRefusal(const TOkv33042LKEprom& Image);
// What the user can change for base B, kept in EPROM past its end, in the
// base settings' words.
std::string EpromBaseEndAdvice(const TOkv33042LKEprom& Image, int B);
// The advice for every base kept in EPROM that runs past its end, one a line.
std::vector<std::string> EpromBasesEndAdvice(const TOkv33042LKEprom& Image);

// "" when the areas a build of Image writes lie inside the image, within the
// header's EPROM size (never below the fixed part) and the read's limits,
// and none over another; else the layout messages, one a line.
std::string BuiltAreasRefusal(const TOkv33042LKEprom& Image, int ListAt, int ImageSize, bool WithAsdu);

#pragma once
// Routes: scripts the controller runs on one of its serial channels to reach a
// meter through a channel switch, a radio or PLC modem, an Ethernet adapter or
// a concentrator. A route has variants; a variant names a channel and three
// frame lists (Connect, Disconnect, Break) of indexes into one frame list that
// the whole route object owns.
//
// Route area of the image, at A = BaseAddress, L = AreaLength bytes:
//   A                 route count N: 1 byte, or 2 bytes when WideCount
//   then              2-byte address of each route's descriptor
//   then              the descriptors, route 0 first, back to back
//   then              the frame records, each distinct record once
//   A+L-1             block checksum of A .. A+L-2
// Descriptor at D of V variants with R references in all (1 + 4V + 2R bytes):
//   D                 V
//   D+1+j             mode: bits 0-2 Channel, 3 Reopen, 5 Extended, 6-7 Coprocessor
//   D+1+V+3j ..+2     cumulative last reference numbers of Connect, Disconnect,
//                     Break (S + count - 1, modulo 256: 255 for an empty start)
//   D+1+4V+2k         address of the frame record of reference k
// Frame record at F (10 + Lq + La bytes, plus an extension when extended):
//   F  SpeedCode | Format << 4      F+1 Timeout | IntervalCode << 14
//   F+3 Pause   F+5 Repeats   F+6 Limiter   F+7 BreakFrame   F+8 Lq   F+9 La
//   F+10 request   F+10+Lq answer   F+10+Lq+La extension (kind byte first)
// Numbers are least significant byte first, times in 50 ms units.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/stored_steps.h"

using TIntArray = std::vector<int>;
using TInt64Array = std::vector<int64_t>;

// One scripted exchange as the editors see it.
struct TOkvRouteFrame {
  int Format = 0;        // 0..3: "8N1", "8O1", "8E1", "???"
  int SpeedCode = 0;     // 0..15, index into the rate table
  int Timeout = 0;       // 0..16383, 50 ms units
  int Pause = 0;         // 0..65535, 50 ms units
  int Repeats = 0;       // 0..255
  int BreakFrame = 0;    // frame to jump to on failure, numbered over the whole route
  int Limiter = 0;       // byte ending the expected answer; 255 = none
  std::string Request;   // hex text
  std::string Answer;    // hex text
  int IntervalCode = 0;  // 0..3: 0, 10, 50, 100 ms between bytes
  bool operator==(const TOkvRouteFrame&) const = default;
};

// Parameters of a concentrator or radio network the controller speaks itself.
// Only the fields of ExtKind's kind mean anything:
//   0 Incotex PLC-II concentrator: ExtConcentrator, ExtMeter, ExtHost, ExtTimeout
//   1 Energomera CE831x radio modem: ExtPath
//   2 Saiman PLC network: ExtRepeaters, ExtReceiver
//   3 Energomera CE831C1 radio modem: ExtRemoteModem
//   4 group of Incotex PLC-II concentrators: ExtMeter, ExtHost, ExtRepeats,
//     ExtTimeout, ExtMeterTimeout, ExtConcentrators
struct TOkvRouteExtension {
  int ExtKind = 0;
  TIntArray ExtPath;                     // 16-bit elements
  int ExtConcentrator = 0;               // 16 bits
  int ExtMeter = 0;                      // 8 BCD digits
  int ExtHost = 0;                       // 0..2: "std", "M20x", "M23x"
  int ExtTimeout = 0;                    // ms
  int ExtMeterTimeout = 0;               // ms
  std::array<int, 6> ExtConcentrators{};  // 16 bits each, 0 = not in use
  int ExtRepeats = 0;                    // 0..63
  TInt64Array ExtRepeaters;              // 48 bits each
  int64_t ExtReceiver = 0;               // 48 bits
  int64_t ExtRemoteModem = 0;            // 12 BCD digits
  bool operator==(const TOkvRouteExtension&) const = default;
};

// The time-outs (ms) an extension record keeps: ExtTimeout in a byte of 50 ms
// units, ExtMeterTimeout in the adapters' time-out byte.
TStoredSteps ExtTimeoutSteps();
TStoredSteps ExtMeterTimeoutSteps();

// One element of the frame list.
struct TFrameStore : TOkvRouteFrame, TOkvRouteExtension {
  int Address = 0;        // image address of the frame record
  bool Deleted = false;   // dead, kept so that indexes stay valid
  bool Extended = false;  // the record is followed by the extension
  bool operator==(const TFrameStore&) const = default;
};

// One variant of a route.
struct TOkvRoute : TOkvRouteExtension {
  int Channel = 0;      // 0, 1, 2 channels "1".."3"; 6 "Доп."; 7 "Осн."
  int Coprocessor = 0;  // coprocessor number - 1, for channels other than 6 and 7
  TIntArray Connect;
  TIntArray Disconnect;
  TIntArray Break;
  bool Reopen = false;
  bool Extended = false;
  bool operator==(const TOkvRoute&) const = default;
};

using TOkvRouteArray = std::vector<TOkvRoute>;

struct TOkvRouteWithVariants {
  TOkvRouteArray Variants;
  int DescriptorAddress = 0;
  int DescriptorSize = 0;
  bool operator==(const TOkvRouteWithVariants&) const = default;
};

// The frame list: owns its stores; every frame reference is an index into it.
class TOkvRouteFrameList {
 public:
  TOkvRouteFrameList() = default;
  TOkvRouteFrameList(const TOkvRouteFrameList&) = delete;
  TOkvRouteFrameList& operator=(const TOkvRouteFrameList&) = delete;

  int Count() const { return static_cast<int>(items_.size()); }
  void Clear() { items_.clear(); }
  // Removes store I (later stores move down); nothing when I is out of range.
  void Delete(int I);
  int AddStore(const TFrameStore& Store);
  int AddFrame(const TOkvRouteFrame& Frame);
  // First store that is not deleted and has that address, or nullptr.
  TFrameStore* FindByAddress(int Address) const;
  void Assign(const TOkvRouteFrameList& Source);
  TFrameStore* GetFrame(int I) const;
  void MarkDeleted(int I);
  void ClearExtensionFlags();
  // Whether Other holds the same frames, store by store.
  bool SameFrames(const TOkvRouteFrameList& Other) const;

 private:
  friend class TOkvRoutes;
  std::vector<std::unique_ptr<TFrameStore>> items_;
};

class TOkvRoutes {
 public:
  explicit TOkvRoutes(int BaseAddress = 0, bool WideCount = false);
  static std::unique_ptr<TOkvRoutes> CreateCopy(const TOkvRoutes& Source);
  TOkvRoutes(const TOkvRoutes&) = delete;
  TOkvRoutes& operator=(const TOkvRoutes&) = delete;

  int BaseAddress = 0;
  int AreaLength = 0;  // checksum byte included
  std::vector<TOkvRouteWithVariants> Routes;
  TOkvRouteFrameList Frames;
  bool WideCount = false;

  void Assign(const TOkvRoutes& Source);
  int Count() const { return static_cast<int>(Routes.size()); }
  void Clear();
  int AddRoute();
  void DeleteRoute(int I);
  // Index of the copy, or -1 when I is out of range.
  int DuplicateRoute(int I);
  int RouteDescriptorSize(int I);
  int DescriptorsSize();
  int RouteSize(int I);
  int AreaSize(bool Recalculate);

  // Decodes the area at BaseAddress (AreaLength already set by the caller, its
  // checksum already verified). False on a zero route count or on anything
  // that runs outside the area or the text; the object is then unchanged.
  bool LoadFromImage(std::string_view Image);
  // Writes the area after AreaSize(true) has laid it out. Refuses (false,
  // image untouched) a model the stored form cannot hold: a route with more
  // than 255 frame references or variants, too many routes for the count, a
  // reference to a missing or deleted frame, an area outside the text or
  // beyond the 16-bit address range.
  bool SaveToImage(std::string& Image);

  // Milliseconds the controller may spend opening route I.
  int OpeningWaitTime(int I) const;
  void CopyExtensionsToFrames();
  int UsedExtensionKinds() const;

  // Display texts (route_description.h).
  std::string DescribeRoute(int I) const;
  std::string DescribeVariant(int I, int V, bool OneLine) const;

 private:
  bool CanSave(std::string_view Image) const;
};

// Variant operations.
void AddConnectFrame(TOkvRoute& Variant, int FrameIndex);
void PrependDisconnectFrame(TOkvRoute& Variant, int FrameIndex);
void PrependBreakFrame(TOkvRoute& Variant, int FrameIndex);
int VariantFrameCount(const TOkvRoute& Variant);
// "" when Adding more frame references still fit the route (its variants
// together keep at most 255, what its descriptor numbers), else the refusal.
std::string RouteReferencesRefusal(const TOkvRouteArray& Variants, size_t Adding);
// Frames == nullptr: Dest shares Source's frame indexes.
void CopyRouteVariant(const TOkvRoute& Source, TOkvRoute& Dest, TOkvRouteFrameList* Frames);
void MarkVariantFramesDeleted(int VariantIndex, TOkvRouteFrameList& Frames, TOkvRouteArray& Variants);
void ShiftBreakNumbers(TOkvRoute& Variant, int Delta, TOkvRouteFrameList& Frames);
void AdjustBreakNumbers(TOkvRoute& Variant, int Position, TOkvRouteFrameList& Frames);
void SwapRouteVariants(TOkvRouteArray& Variants, int I, TOkvRouteFrameList& Frames);

// Record sizes and layout of the frame list.
int FrameStoreSize(const TFrameStore& Store);
int FramesAreaSize(const TOkvRouteFrameList& Frames);
void AssignFrameAddresses(TOkvRouteFrameList& Frames, int Start);

// Byte and little-endian word of an image hex text; -1 when unreadable.
int HexByteAt(std::string_view Image, int Offset);
int HexWordAt(std::string_view Image, int Offset);

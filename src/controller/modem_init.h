#pragma once
// Modem initialisation scripts: variants of frames, each tied to a channel
// and a SIM card, run when the controller (re)initialises a modem.
//
// Block at M = ImageOffset, V variants holding R frame references in all:
//   M            V
//   M+1+2i       variant i: bits 0-3 Channel, bits 4-7 Sim
//   M+2+2i       S + n - 1 modulo 256 (S frames before the variant, n its own)
//   M+1+2V+2k    address of the frame record of reference k
//   then         the records of every frame in use, in list order
//   M+L-1        block checksum of M .. M+L-2
// Frame record (10 + Lq + La bytes): OffTime, OnPause, Timeout |
//   IntervalCode << 14 (2), Pause (2), Repeats, Limiter, Lq, La, request, answer.
// Numbers are least significant byte first, times in 50 ms units.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "controller/routes.h"  // TIntArray

struct TModemInitFrame {
  int OffTime = 0;       // 50 ms units, "Отключение"
  int OnPause = 0;       // 50 ms units, "Пауза ON"
  int Timeout = 0;       // 0..16383, 50 ms units
  int Pause = 0;         // 0..65535, 50 ms units
  int Repeats = 0;
  int Limiter = 0;
  std::string Request;   // hex text
  std::string Answer;    // hex text
  int IntervalCode = 0;  // 0..3: 0, 10, 50, 100 ms
  bool operator==(const TModemInitFrame&) const = default;
};

struct TModemInitFrameStore : TModemInitFrame {
  int Offset = 0;         // image address of the record
  bool Released = false;  // belongs to no variant any more; kept so indexes stay valid
  bool operator==(const TModemInitFrameStore&) const = default;
};

struct TModemInitVariant {
  int Channel = 0;  // 0..15
  int Sim = 0;      // 0..15
  TIntArray Frames;
  bool operator==(const TModemInitVariant&) const = default;
};

using TModemInitVariantArray = std::vector<TModemInitVariant>;

class TModemInitFrameList {
 public:
  TModemInitFrameList() = default;
  TModemInitFrameList(const TModemInitFrameList&) = delete;
  TModemInitFrameList& operator=(const TModemInitFrameList&) = delete;

  int Count() const { return static_cast<int>(items_.size()); }
  void Clear() { items_.clear(); }
  // Removes record I (later records move down); nothing when I is out of range.
  void Delete(int I);
  int AddFrame(const TModemInitFrameStore& Frame);
  void Assign(const TModemInitFrameList& Source);
  TModemInitFrameStore* GetFrame(int I) const;
  void ReleaseFrame(int I);
  static int GetFrameSize(const TModemInitFrame& Frame);
  int GetUsedSize() const;
  void AssignOffsets(int Start);

 private:
  friend class TModemInitialization;
  std::vector<std::unique_ptr<TModemInitFrameStore>> items_;
};

class TModemInitialization {
 public:
  explicit TModemInitialization(int ImageOffset = 0);
  static std::unique_ptr<TModemInitialization> CreateCopy(const TModemInitialization& Source);
  TModemInitialization(const TModemInitialization&) = delete;
  TModemInitialization& operator=(const TModemInitialization&) = delete;

  int ImageOffset = 0;
  TModemInitVariantArray Variants;
  TModemInitFrameList Frames;

  void Assign(const TModemInitialization& Source);
  void Clear();
  int GetVariantsSize() const;
  // The block length L.
  int GetSize(int = 0) const;
  void DeleteVariant(int I);
  // Reads one record at Address; false (Frame unchanged) when it runs off the text.
  bool ReadFrame(std::string_view Image, int Address, TModemInitFrameStore& Frame) const;
  void WriteFrame(std::string& Image, const TModemInitFrameStore* Frame) const;

  // Decodes the block at ImageOffset (its checksum already verified by the
  // caller). AreaLength, when the caller knows it (not negative), confines
  // every read to the block. False on V = 0 or on anything outside the block
  // or the text; the variants and frame list are then unchanged.
  bool LoadFromImage(std::string_view Image, int AreaLength = -1);
  // Writes the block. Refuses (false, image untouched) a model the stored form
  // cannot hold: more than 255 variants or frame references, a reference to a
  // missing or released frame, a block outside the text or beyond the 16-bit
  // address range.
  bool SaveToImage(std::string& Image);
};

#pragma once
// The controller component of the 3304.2LKX edition: the LK controller over
// the 65536-byte image with 1023 adapters. It reads the configuration area by
// area, writes it in two parts around the controller's password (which only
// the password command changes), verifies the controller's memory against the
// built image, speaks the commands whose adapter and route numbers are 16 bits
// wide here, and decodes the current-state block of command "E0".
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editions/okv33042_lk.h"
#include "editions/okv33042_lkx_eprom.h"

using TBoolArray = std::vector<bool>;

// The controller's state as command "E0" reports it (178 bytes).
struct TBaseState {
  int First = 0;   // the block's sequence number
  int Second = 0;  // the block
  int Record = 0;  // 16 bits
  bool operator==(const TBaseState&) const = default;
};

struct TRegCurrentState {
  int CurrentMode = 0;  // 0 "рабочий", 1 "технологический", 2 "аварийный"
  std::array<bool, 8> BaseFlags{};
  TBoolArray AdapterFlags = TBoolArray(1024, false);
  int CurrentAdapter = 0;
  int CurrentRoute = -1;  // -1: no route
  int RouteFrame = 0;
  int RouteVariant = 0;
  int RouteAction = 0;
  int SenderActive = 0;
  std::array<TBaseState, 8> BaseStates{};
  int SenderSection = 0;  // 0 open, 1 send, 2 close
  int SenderFrame = 0;
  int SenderPhase = 0;
  std::array<bool, 8> SenderFlags{};
  int SenderBase = 0;
  int ModemInitActive = 0;
  int ModemInitVariant = 0;
  int ModemInitFrame = 0;
  int ModemInitPhase = 0;
  bool operator==(const TRegCurrentState&) const = default;
};

// Where the state block keeps what the monitor shows of the bases and the
// sender: per base i four bytes at 138 + 4i (first number, block, record as a
// word), then the sender at 170: section << 6 | frame, phase, flags, base.
inline constexpr int kStateBlockSize = 178;
// The state's answer: its length byte, then the block, exactly the block
// this program reads: a copy of a read's answer may carry a length byte of
// 178 or more as well, so only the exact length tells the state's own.
inline constexpr TReplyForm kCurrentStateReply = TReplyForm::Data(1 + kStateBlockSize);
inline constexpr int kStateBaseStates = 138;
inline constexpr int kStateSender = 170;

// VerifyConfiguration's answer when the controller's memory could not be read:
// no comparison was made (the device's result tells why).
inline constexpr int kVerifyReadFailed = -2;

class TOkv33042LKX : public TOkv33042LK {
 public:
  TOkv33042LKX();
  ~TOkv33042LKX() override;

  TOkv33042LKXEprom* Eprom() const;

  int AdapterBaseAddr() const { return kLKXAdapterListAddress; }
  int GetAdapterListAddress() const override { return kLKXAdapterListAddress; }
  uint8_t DefaultMajorVersion() override { return 23; }

  // ---- Image text (okv33042_lkx_image.cpp) ----------------------------------
  void ParseImage(const std::string& Image, int SkipTail) override;
  void BuildImage(std::string& Image) override;
  int ParseRoutes(const std::string& Image) override;
  void BuildRoutes(std::string& Image) override;
  void ParseBlockTable(const std::string& Image, int Offset) override;
  void ParseAnalysisProgramDescriptor(const std::string& Image) override;
  void ReadDescriptorSlot(const std::string& Image, int Slot, TDatabaseDesc& Desc) override;
  int DescriptorSlotSize() const override { return kLKXDescriptorSize; }

  // ---- Configuration transfer (okv33042_lkx.cpp) ----------------------------
  void ReadConfiguration() override;
  void ReadConfigurationSections() override;
  // The configuration write of this edition is the two-part one.
  void WriteConfiguration() override;
  // Builds the image and writes it to the EPROM, all but the password bytes.
  void WriteConfigurationImage();
  std::pair<int, int> PasswordBytes() const override { return {1456, 1463}; }
  // Where the configuration write ends in the built text Built.
  int ConfigurationEnd(const std::string& Built) const;
  // Reads back every byte the write sends and compares it with the built
  // image, then an EPROM program whose bytes the image holds: the offset of the first difference, -1 when there is none, or
  // kVerifyReadFailed when a read failed.
  int VerifyConfiguration();

  // ---- Commands with 16-bit adapter and route numbers ------------------------
  // Virtual in the LK class: callers that hold the program's controller as an
  // LK one reach these.
  std::unique_ptr<TOkvDataBlock> PollAdapter(int A) override;
  std::unique_ptr<TOkvDataBlock> PollAdapterParameters(int A, const std::string& Caption, uint64_t Mask) override;
  int ReadAdapterCurrentRecordNumber(int A) override;
  int FindAdapterRecordByDate(int A, TDateTime Date) override;
  std::unique_ptr<TOkvRecord> ReadAdapterRecord(int A, int N) override;
  void ReadBaseInfos(const std::vector<int>& Adapters, TDatabaseInfosArr& Infos) override;
  bool ExecuteRoute(int Route, int Variant, int Action, int Coprocessor, int& Frame, int& VariantReached) override;
  void ExtendedTransitExchange(int A, uint8_t Value, TTransitCmdResult& Result, const std::string& Data) override;
  // The state, its bases by the controller's slots, which are the image's
  // bases (the image keeps them packed).
  bool ReadCurrentState(TRegCurrentState& State);
  // The adapter at position P (0-based) among the current base's adapters; -1 when none.
  int AdapterAtBasePosition(int P) const;

 private:
  std::unique_ptr<TOkvDataBlock> PollAdapterWith(int A, const std::string& Command, const std::string& Caption,
                                                 uint64_t Mask);
};

// The CRC-32 of Image as it would be built now (the used part of the image,
// what a write sends and a save stores): the checksum the program shows for
// an image, whatever text it was last parsed from. 0 when it cannot be built.
uint32_t UsedImageCrc(const TOkv33042LKXEprom& Image);

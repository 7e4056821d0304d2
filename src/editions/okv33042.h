#pragma once
// The controller component of the base series: the base command set over the
// ASCII or the binary framing, the access levels of its commands, the .map file
// of its configuration image, the early daylight-saving transitions, the
// transit exchange and the adapter polls. The LK and LKX controllers derive
// from it and keep what they do not replace.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/adapter_registry.h"
#include "controller/custom_okv.h"
#include "controller/date_time.h"
#include "controller/version.h"
#include "editions/okv33042_eprom.h"

// Speed table of the base series, indexed by the speed code of the transit
// command and of the adapter records; the names of the same rates and of the
// frame formats for the editors.
inline constexpr int kBaseSpeedCount = 14;
extern const std::array<int, kBaseSpeedCount> BaseSpeedTable;
extern const std::array<std::string_view, kBaseSpeedCount> BaseSpeedNames;
extern const std::array<std::string_view, 5> FrameFormatNames;

// One archive base (or one adapter's part of it) as the controller reports it.
struct TDatabaseInfo {
  int RecordSize = 0;
  uint8_t MemoryKind = 0;
  int StartAddress = 0;
  int RecordCount = 0;
  int CurrentRecord = 0;
  int TotalSize = 0;  // RecordSize * RecordCount
};
using TDatabaseInfosArr = std::vector<TDatabaseInfo>;

struct TTransitCmdResult {
  TResultCode Result;
  uint8_t Status = 0;  // the second byte of the reply
  std::string Data;    // the bytes received from the meter
};

// The answer to a memory read of Count bytes: the count echoed, then the bytes.
constexpr TReplyForm MemoryReadReply(int Count) { return TReplyForm::Data(1 + Count); }
// A record number (current, greatest, found by a date): two bytes.
inline constexpr TReplyForm kRecordNumberReply = TReplyForm::Data(2);
// A base's record size, memory kind, start (3 bytes), record count and
// current record (2 bytes each).
inline constexpr TReplyForm kBaseInfoReply = TReplyForm::Data(9);
// The memory kind of a group of Count adapters, then 8 bytes for each.
constexpr TReplyForm BaseInfosReply(size_t Count) { return TReplyForm::Data(1 + 8 * static_cast<int>(Count)); }
// A meter's answer, through the controller or polled by it: as long as the
// meter or the adapter's record makes it.
inline constexpr TReplyForm kPollReply = TReplyForm::Any("the adapter's answer is as long as its meter makes it");
// The outcome of a route's action, the frame and the variant it reached.
inline constexpr TReplyForm kRouteReply = TReplyForm::Data(3);
inline constexpr TReplyForm kTransitReply = TReplyForm::Any("a transit answer is as long as the meter makes it");

class TOkv33042 : public TOkv {
 public:
  TOkv33042();
  ~TOkv33042() override;

  // Binary framing only: send the command bytes as they are, without address,
  // sender id, check byte or frame marks.
  bool RawMode = false;
  // The wall clock of the clock operations; tests put a fixed one here.
  std::function<TDateTime()> NowFunc = DateTimeNow;

  // The image object as a base image (every edition's image derives from it).
  TOkv33042Eprom* Eprom() const { return dynamic_cast<TOkv33042Eprom*>(GetEprom()); }

  void DoReceiveData(const std::string& data) override { TOkv::DoReceiveData(data); }
  void ReadBlock(int Address, int Count, std::string& Data, uint8_t Mode) override;
  void WriteBlock(int Address, const std::string& Data, uint8_t Mode, int Count) override;
  void MakeCommand(const std::string& Command, std::string& Frame) override;
  bool NextRequestIdFree() override;
  std::string FrameUnderId(const std::string& Command, int Id) const override;
  // A memory read (RAM, Flash, EPROM) may ask for up to 255 bytes: more
  // bytes, read before the range (or after it at the memory's start), and
  // dropped from the answer.
  std::vector<int> ReplyForms(const std::string& Command, const TReplyForm& Form) const override;
  // The answer to Command when it is a memory read (07, 09, ED), else any
  // form: a batch's command sent on its own.
  static TReplyForm MemoryReadReplyOf(const std::string& Command);
  std::string CommandInForm(const std::string& Command, size_t Form) const override;
  std::optional<std::string> ReplyInForm(const std::string& Command, const std::string& Sent,
                                         const std::string& Reply) const override;
  // The version, or else a one-byte-or-longer read of the configuration
  // memory's first bytes, whichever length nothing owed has: neither needs a
  // login nor changes anything.
  bool ProbeCommand(const std::vector<int>& OwedLengths, std::string& Command, int& Length) const override;
  bool BeforeExecute(TCustomDevice* Sender, uint8_t Attempt) override;
  void CheckReceivedData(std::string& Buffer) override;
  bool IsLoggedIn() override;

  int FindRecordByDate(TDateTime DateTime) override;
  void ReadVersion(TVersion& Version) override;
  TDateTime ReadClock() override;
  void SetClock(TDateTime DateTime) override;
  bool SetClockAligned(TDateTime Delay, TDateTime Reference) override;
  TDateTime ReadClockCompensated(TDateTime& Delay) override;
  void SetClockValue(TDateTime DateTime) override;
  std::unique_ptr<TOkvDataBlock> PollAdapter(int Index) override;
  std::unique_ptr<TOkvRecord> ReadRecord(int Number) override;
  int ReadCurrentRecordNumber() override;
  int ReadMaxRecordCount() override;
  std::unique_ptr<TOkvRecord> ParseRecord(const std::string& Text) override;
  void SendFECommand() override;
  void ReadConfiguration() override;
  void WriteConfiguration() override;
  void SaveImageToFile(const std::string& FileName) override;
  void LoadImageFromFile(const std::string& FileName) override;
  // The base image has no tail to leave out: SkipTail is not used.
  void ParseImage(const std::string& Image, int SkipTail) override;
  void BuildImage(std::string& Image) override;
  void StartSelfTest() override;
  void ReadSelfTestResult(TLKSelfTestResult& Result) override;
  uint8_t DefaultMajorVersion() override { return 15; }
  virtual int GetAdapterTypeCount() const { return kOlderAdapterTypeCount; }
  virtual void GetAdapterType(int Index, TAdapterRegistryEntry& Entry) const;
  virtual TAdapterClass GetAdapterClass(int Index) const;
  void GetArchiveInfo(int Base, TDatabaseInfo& Info) override;
  virtual std::unique_ptr<TOkvDataBlock> PollAdapterParameters(int Index, const std::string& Caption, uint64_t Mask);
  std::unique_ptr<TOkvDataBlock> PollAdapterRaw(int Index, const std::string& Data);

  // Six bytes at Address of the configuration memory: month, day, hour of the
  // summer and of the winter transition (BCD). True on success.
  bool ReadEarlyTransitions(int Address);
  bool WriteEarlyTransitions(int Address);

  // The last image parse refused the text and left the image object as it was.
  bool LastImageRejected() const { return ImageRejected; }

  // Sends Data through the controller's channel to a meter and returns its answer.
  // TimeOut in ms; Data at most 255 bytes.
  void TransitExchange(uint8_t Channel, int TxBaudRate, int RxBaudRate, uint8_t Parity, int TimeOut,
                       uint8_t Separator, uint8_t MaxBufSize, const std::string& Data, TTransitCmdResult& Result);

 protected:
  // For editions that bring their own image object.
  explicit TOkv33042(std::unique_ptr<TCustomEprom> eprom);
  // Set by an image parse that refused the text and left the object as it was.
  bool ImageRejected = false;

  // The first steps of every record parse. Text must be the hex text of
  // Length bytes, and Fits the edition's own check that its layout fits into
  // such a record: else there is no record (result 203). The record gets its
  // stored and computed checksums; when they differ the result is 201 and the
  // record is to be returned as it is. Complete: the rest may be decoded.
  struct TRecordStart {
    std::unique_ptr<TOkvRecord> Record;
    std::string Bytes;
    bool Complete = false;
  };
  TRecordStart StartRecordParse(const std::string& Text, int Length, bool Fits = true);
  // The date of a record from its first FieldCount bytes, as BCD year, month,
  // day, hour, minute and second (missing fields: 1 for month and day, 0 for
  // the time). Years below 90 are 2000 +, the others 1900 +; with Century2000
  // every year is 2000 +. Nothing when the fields make no date.
  static std::optional<TDateTime> RecordDate(const std::string& Bytes, int FieldCount, bool Century2000 = false);
  // Sends a counter command (record number, record count) and returns the
  // 16-bit number after the reply's status byte. 0 when the command failed,
  // and 0 with result 1 and ErrorText when the reply is too short for it.
  int ReadCounter(const std::string& Command, const std::string& ErrorText);
  // After an adapter poll: the adapter's data block parsed from the reply
  // (past its two header bytes), or nothing when the poll failed or the
  // adapter has no parameters; a parse failure becomes the last result.
  std::unique_ptr<TOkvDataBlock> TakePollAnswer(TCustomAdapter* Adapter);

 private:
  // The adapter poll shared by PollAdapter, PollAdapterParameters and PollAdapterRaw.
  std::unique_ptr<TOkvDataBlock> RunAdapterPoll(int Index, const std::string& Command, const std::string& Caption,
                                                uint64_t Mask, bool needCaption);
  // The reply's data bytes after the status byte (ReplyText from character 3 on).
  std::string ReplyDataBytes() const;
  TDateTime Now() const { return NowFunc ? NowFunc() : DateTimeNow(); }
  void SetClockCommand(TDateTime DateTime);
};

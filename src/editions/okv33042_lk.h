#pragma once
// The controller component of the 3304.2LK edition. It keeps the base
// controller's framings and commands and adds the LK image object, the memory
// commands of every memory kind, the batched "AA" memory read and the
// section-by-section read of the configuration image.
//
// The batched read is the one place where the reader thread writes into
// controller state: CheckReceivedData stores each batch reply in BatchResults
// under the engine's state lock, while the waiting thread set the batch fields
// up before sending and reads them only after the transaction ended.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editions/okv33042.h"
#include "editions/okv33042_lk_eprom.h"
#include "editions/okv33042_lk_service.h"

// Memory kinds of the memory commands and descriptors.
inline constexpr uint8_t kMemRam = 0;
inline constexpr uint8_t kMemFlash = 1;
inline constexpr uint8_t kMemEprom = 2;
inline constexpr uint8_t kMemIram = 3;
// The names of the memory kinds in progress texts ("" for an unknown kind).
std::string MemoryKindName(uint8_t Mode);

// The longest answer the transit command lets the controller collect, in its byte.
inline constexpr int kTransitReplyMin = 1;
inline constexpr int kTransitReplyMax = 249;

class TOkv33042LK : public TOkv33042 {
 public:
  TOkv33042LK();
  ~TOkv33042LK() override;

  // The image object as an LK image (nullptr only when a subclass put another
  // kind of object in place).
  TOkv33042LKEprom* Eprom() const;

  // The last mode read by the work-mode command.
  int WorkMode = 0;
  // Image offset of the adapter list.
  int AdapterBaseAddr() const { return adapterBaseAddr_; }
  virtual int GetAdapterListAddress() const { return adapterBaseAddr_; }

  // Batch long reads through "AA" (the program setting ComplexCommand; off for
  // controllers created elsewhere).
  bool UseComplexCommand = false;

  // One memory read command (Count <= 255) of memory kind Mode; Data gets
  // 2 * Count hex digits.
  void ReadBlock(int Address, int Count, std::string& Data, uint8_t Mode) override;
  // One memory write command of Count bytes given as hex text. IRAM is never written.
  void WriteBlock(int Address, const std::string& Data, uint8_t Mode, int Count) override;
  void CheckReceivedData(std::string& Buffer) override;
  // A batch is answered by one frame for each command it carries.
  int RepliesTo(const std::string& Command) const override;
  // A batch's frames carry its sequence number: a batch may go out under
  // any number none of whose frames may still come under its id.
  std::vector<int> ReplyForms(const std::string& Command, const TReplyForm& Form) const override;
  std::string CommandInForm(const std::string& Command, size_t Form) const override;
  int ReplyMark(std::string_view Reply) const override;
  void CommandSent(const std::string& Sent) override;
  // Whether a reply with status 0 fits the command it would answer: a frame
  // answered by its status alone carries no data, a memory read's count and
  // data are those it asked for. One that does not is never
  // taken (it may be a late answer to another request): 0 when it fits, else
  // the result a request answered only so ends with (25 the length, 17 the count).
  int UnfitReply(const std::string& Command, const std::string& Reply) const;
  // Observers (logs, exchange windows, wait hooks) never see the EPROM's
  // password bytes: EPROM reads and writes over them show them as stars.
  std::string ObservedCommand(const std::string& command) const override;
  std::string ObservedReply(const std::string& reply, const std::string& command) const override;
  // Where the controller keeps its password in the EPROM: [first, end).
  virtual std::pair<int, int> PasswordBytes() const { return {688, 695}; }
  // Reads a range of any length; with UseComplexCommand through "AA" batches.
  void ReadData(int Address, uint32_t Count, uint8_t Mode, std::string& Data) override;

  // Runs command texts through "AA" batches; Results gets one line per command
  // (empty: no reply). True when the run ended with result 0.
  bool ExecuteBatch(const std::vector<std::string>& Commands, std::vector<std::string>& Results, bool RetryMissing);

  // Reads the image area by area and parses it.
  void ReadConfiguration() override;
  virtual void ReadConfigurationSections();
  // The LK build yields only the used part of the image: the write sends
  // exactly that text and nothing of an earlier, longer image.
  void WriteConfiguration() override;

  // The analysis program between the image object's ProgramDesc and the controller.
  void ReadAnalysisProgram();
  void WriteAnalysisProgram();

  // ---- What the controller holds (okv33042_lk_held.cpp) --------------------
  // Nothing the program read from the controller or wrote into it earlier is
  // taken for what it holds now: a port closed and opened again, another
  // address, another controller behind the same link would go unseen. So
  // every check asks the controller in the same run.
  //
  // True once a configuration was read from a controller or written into one
  // through this component (the partial write needs an image to start from).
  bool ConfigurationTaken() const { return configurationTaken_; }
  // Forgets the descriptors checked for the run that ends.
  void ForgetCheckedBases();
  // True (result 0) when the controller keeps base B of the image in its slot
  // B as the image describes it (type, record length, records, schedule, date
  // fields, members). Otherwise false, with result 1 and a text that says
  // what differs and what to do. Asks the controller (the count of its bases
  // and slot B's descriptor) unless this run already did: ControllerHoldsBases
  // starts a run.
  bool ControllerHoldsBase(int B);
  // Every base of Mask (bit b for base b), each asked of the controller anew,
  // before any of them is relied on.
  bool ControllerHoldsBases(uint8_t Mask);

  // An image from elsewhere replaces the object's: what the controller holds is asked again.
  void SetEprom(const TCustomEprom& Source) override;

  // Image text operations (okv33042_lk_image.cpp).
  void SaveImageToFile(const std::string& FileName) override;
  void ParseImage(const std::string& Image, int SkipTail) override;
  void BuildImage(std::string& Image) override;
  long double ReadImageField(const std::string& Image, int BaseOffset, int Index);
  void WriteImageField(std::string& Image, int BaseOffset, int Index, long double Value);
  virtual int ParseRoutes(const std::string& Image);
  virtual void BuildRoutes(std::string& Image);
  virtual void ParseBlockTable(const std::string& Image, int Offset);
  virtual void ParseAnalysisProgramDescriptor(const std::string& Image);
  // Base descriptor slot Slot of an image text, mask included.
  virtual void ReadDescriptorSlot(const std::string& Image, int Slot, TDatabaseDesc& Desc);
  virtual int DescriptorSlotSize() const;

  // ---- Archive records and bases (okv33042_lk_archive.cpp) ----------------
  // Every operation works on the image object's CurrentBase unless a base is
  // passed. Base b of the image is the one the controller keeps in its slot
  // b (the image keeps its bases packed); the operations that users start
  // make sure of it first (ControllerHoldsBase). Replies are checked for
  // length before anything is taken from them.
  // The parameter naming base B, or the current base, in a command.
  std::string BaseByte(int B) const;
  std::string CurrentBaseByte() const;
  int FindRecordByDate(TDateTime Date) override;
  virtual int FindAdapterRecordByDate(int A, TDateTime Date);
  int ReadCurrentRecordNumber() override;
  virtual int ReadAdapterCurrentRecordNumber(int A);
  int ReadMaxRecordCount() override;
  std::unique_ptr<TOkvRecord> ReadRecord(int N) override;
  virtual std::unique_ptr<TOkvRecord> ReadAdapterRecord(int A, int N);
  std::unique_ptr<TOkvRecord> ReadRecordExtended(int N);
  // Periodic, alarm, journal and on-change records; other bases: result 8.
  std::unique_ptr<TOkvRecord> ParseRecord(const std::string& Text) override;
  // One adapter's record of an archive base.
  std::unique_ptr<TOkvRecord> ParseAdapterRecord(int A, const std::string& Text);
  void ReadAdapterBaseInfo(int A, TDatabaseInfo& Info);
  // One entry per adapter number of Adapters, asked for in groups.
  virtual void ReadBaseInfos(const std::vector<int>& Adapters, TDatabaseInfosArr& Infos);
  // A: the adapter of an archive base (other bases take no adapter).
  void GetArchiveInfo(int A, TDatabaseInfo& Info) override;
  // Dest gets Count flags, one per record from First; Any: at least one set.
  bool ReadRecordPresenceMap(int B, int First, bool& Any, std::vector<bool>& Dest, int Count, int A);
  // Masks are bytes, bit a of byte a div 8 for adapter a.
  bool SetArchiveBaseLimit(int B, int Count, const std::string& Mask);
  bool InitSelectiveCollection(int B, const std::string& Mask);
  void ClearArchive(uint16_t Serial, int B);
  bool ClearArchiveSelective(uint16_t Serial, int B, const std::string& Mask);
  int CountAdaptersInBase() const;
  int AdapterPositionInBase(int A) const;
  // The block reads of "85" (A < 0) and "95" (adapter A's record).
  std::unique_ptr<TOkvRecord> ReadRecordBlocks(int A, int N);

  // ---- Transit, routes and polling (okv33042_lk_transit.cpp) ----------------
  using TOkv33042::TransitExchange;
  // Timeout in milliseconds; Data at most 255 bytes; MaxBufSize, the longest
  // answer the controller collects, kTransitReplyMin..kTransitReplyMax (past
  // them their ends).
  void TransitExchange(uint8_t Channel, int TxRate, int RxRate, uint8_t Protocol, uint8_t Parity,
                       uint8_t InterfaceType, int Timeout, uint8_t Separator, int MaxBufSize, const std::string& Data,
                       TTransitCmdResult& Result);
  // Through adapter Adapter's own link settings.
  virtual void ExtendedTransitExchange(int Adapter, uint8_t Value, TTransitCmdResult& Result, const std::string& Data);
  // Action 0 opens the route, 1 closes it. True when the controller did it;
  // Frame and VariantReached are set whenever the reply holds them (4 bytes),
  // after a failure too, and left alone otherwise.
  virtual bool ExecuteRoute(int Route, int Variant, int Action, int Coprocessor, int& Frame, int& VariantReached);
  std::unique_ptr<TOkvDataBlock> PollExternalDevice(int Index, const std::string& RequestHex);
  // ---------------------------------------------------------------------------

  // ---- Service, clock and mode commands (okv33042_lk_service.cpp) ----------
  // Which commands need which login: write-level, free and read-level codes.
  bool IsLoggedIn() override;
  // "8A": the version text as the controller's raw bytes ('' on failure);
  // result 101 means the controller only knows the older "0A".
  void ReadDeviceVersion(std::string& Text);
  // "2B": WorkMode and Mode get the controller's mode.
  bool ReadWorkMode(int& Mode);
  // Serial number and network address from RAM 0x500 or from the image in EPROM;
  // both stay as they were on any failure.
  void IdentifyDevice(uint16_t& Serial, uint8_t& NetAddress, bool FromRam);
  bool ReadServiceInfo(TOkvServiceInfo& Info);
  // Type codes of the installed drivers (empty on failure).
  void ReadInstalledDrivers(std::vector<int>& Codes);
  bool DetectMemorySizes(TLKMemorySizes& Sizes);
  // Bit k set: route extension kind k is accepted; 0 on failure.
  int ReadAllowedRouteExtensions();
  // Verdicts (true = passed) into elements 0, 1, 9, 3, 10, 11, 12, 13 and
  // performed-flags into 14..21; the other elements are left as they are.
  void ReadSelfTestResult(TLKSelfTestResult& Result) override;
  // Restarts the controller; waits up to 45 s for its answer.
  void Regenerate(uint16_t Serial);
  // Sends the controller of serial number Serial into work mode; no login is
  // left. The controller restarts and may leave the command unanswered, but
  // a refusal (the key of another serial number) comes back at once: the
  // reply is awaited briefly, once, and only a refusal makes it false.
  bool SwitchToWorkMode(uint16_t Serial);
  // Task 0 forms records in the bases of Mask (bit b for base b).
  bool StartTask(int Task, uint8_t Mask);
  // The next record base B sends.
  bool SetSenderRecordNumber(int B, uint16_t N);
  bool SetActiveCoprocessor(uint8_t C);
  // Channels: bit mask of the channels to echo (0 switches echo off);
  // Timeout in 50 ms units.
  bool SetEchoMode(int Channels, uint16_t Timeout);
  bool EnterTransparentMode(int Channel, int Coprocessor, int Timeout, int Format, int Interface, int Speed);
  // The result text lists the busy channels ("свободны" when none).
  bool ReadChannelStates();
  // Sets the clock so that no scheduled record of the current base is lost:
  // before Target it stops one second past the last poll moment. True when
  // the clock was set to the present time.
  bool SetClockAligned(TDateTime Delay, TDateTime Target) override;
  // The poll moment of a poll-time entry T for base unit Unit (0 when none).
  static TDateTime PollMoment(TDateTime T, int Unit, TDateTime Target, TDateTime Now);
  // The record of this year's daylight-saving transitions in RAM at Address.
  // A wrong checksum gives result 13 with the values still decoded. *Record
  // gets the record's bytes as read.
  void ReadYearTransitions(int Address, TDateTime& Summer, TDateTime& Winter, bool& SummerOn, bool& WinterOn,
                           std::string* Record = nullptr);
  void WriteYearTransitions(bool SummerOn, bool WinterOn, int Address, TDateTime Summer, TDateTime Winter);
  // ---------------------------------------------------------------------------

  uint8_t DefaultMajorVersion() override { return 19; }
  int GetAdapterTypeCount() const override;
  void GetAdapterType(int Index, TAdapterRegistryEntry& Entry) const override;
  TAdapterClass GetAdapterClass(int Index) const override;

 protected:
  // For editions that bring their own image object.
  explicit TOkv33042LK(std::unique_ptr<TCustomEprom> eprom);

  // The link a checked descriptor belongs to: the port and the controller's
  // address on it.
  std::string LinkKey() const;
  // A configuration was read or written whole.
  void NoteConfigurationTaken() { configurationTaken_ = true; }

  // The command text of one read of memory kind Mode (empty for an unknown kind).
  static std::string ReadCommand(int Address, int Count, uint8_t Mode);
  // The inherited block-by-block read.
  void ReadDataPlain(int Address, uint32_t Count, uint8_t Mode, std::string& Data);

  // The working image a section-by-section configuration read collects the
  // EPROM's areas in, and the end of what it holds so far.
  struct TSectionImage {
    std::string Image;
    int64_t End = 0;
    TSectionImage();
  };
  // Reads an area of the EPROM into the working image; false when the read
  // failed or came back short (result 25). Callers check InsideWorkingImage first.
  bool ReadSectionArea(TSectionImage& Sections, int64_t Address, int64_t Length);
  static bool InsideWorkingImage(int64_t Address, int64_t Length);
  // Reads the analysis program the image object's ProgramDesc names into
  // the working image when it lies inside it; false when the read failed.
  bool ReadProgramSection(TSectionImage& Sections);

  // Batch state. Set by the waiting thread before an "AA" is sent, filled by
  // CheckReceivedData under the state lock, read after the transaction ended.
  std::vector<std::string>* BatchResults = nullptr;
  int BatchStart = 0;
  int BatchLast = 0;
  std::vector<int> BatchIndexMap;
  // The sequence number of the "AA" in flight, which the controller echoes in
  // every reply frame, and the reply indexes of it already taken: a frame of
  // an earlier batch (late, or sent twice) or a second answer to an index is
  // never stored, as a reply of the same size would otherwise pass for
  // another command's. The numbers run on from one batch run to the next, so
  // a frame of a run that was stopped or failed is not taken by the next one.
  uint8_t BatchSequence = 0;
  std::vector<bool> BatchAnswered;
  // While replies that went missing are asked for again: the sequence number
  // and last index of the batch that missed them (-1: none). Its frames that
  // come late are answers to the same commands, taken as the re-request's.
  int BatchAskedAgainSequence = -1;
  int BatchAskedAgainLast = -1;

 private:
  // The date of a base's record from its first date fields into Record; false
  // (result 202) when the base's date does not begin with the year or the
  // fields make no date. Century2000: every year is 2000 + (adapter records).
  bool TakeRecordDate(TOkvRecord& Record, const std::string& Bytes, const TDatabaseDesc& Desc, bool Century2000);
  // Sends one "AA" carrying Count commands (Payload: their length bytes and
  // texts as hex) with sequence number Sequence.
  void SendBatch(const std::string& Payload, int Count, uint8_t Sequence, uint16_t Multiplier);
  const int adapterBaseAddr_ = 768;
  bool configurationTaken_ = false;
  // Descriptors asked of the controller in the run under way: the
  // controller's count of bases and the slot's descriptor, by base.
  std::map<int, std::pair<int, TDatabaseDesc>> checkedSlots_;
  std::string checkedLink_;
  // The sequence number the next "AA" carries.
  uint8_t nextBatchSequence_ = 0;
};

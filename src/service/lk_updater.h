#pragma once
// The firmware updater: talks to the controller's boot loader over the port of
// the current controller, with its own copy of the link settings, and writes a
// firmware file block by block.
//
// A run reads the file once and checks it before anything is sent; the run
// then sends that copy. A run that fails with the boot loader still active
// can be resumed: the loader is addressed directly from the block asked for,
// which must not lie beyond the blocks the interrupted run wrote, with the
// same file. A run is kept in the program's settings from its start and as
// its blocks go out, so a program started again while the controller still
// waits in its loader resumes it too, whether the run failed or the program
// never saw its end.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "controller/version.h"
#include "editions/okv33042_lk.h"
#include "service/firmware_file.h"

class TAppProgress;

// An update that stopped with the boot loader still waiting: its file, known
// by path, size and modification time, the first block it did not write, and
// the major version its hardware code was checked against (0: none), and the
// number of the controller its first run identified (0: none), which the
// loader cannot tell.
struct TInterruptedUpdate {
  std::string File;
  uint64_t Size = 0;
  int64_t ModifiedNs = 0;
  int NextBlock = 0;
  int Major = 0;
  int Serial = 0;
  bool operator==(const TInterruptedUpdate&) const = default;
};

// Path (absolute), size and modification time of a file; nullopt when it cannot be examined.
std::optional<TInterruptedUpdate> FirmwareFileIdentity(const std::string& Path);
// Whether Path is the very file of the interrupted update, unchanged.
bool SameFirmwareFile(const TInterruptedUpdate& Update, const std::string& Path);
// The interrupted update kept in a settings file (section "LKUpdater"); nothing
// stored, nothing. Writing nothing removes it.
std::optional<TInterruptedUpdate> ReadInterruptedUpdate(const std::string& SettingsFile);
bool WriteInterruptedUpdate(const std::string& SettingsFile, const std::optional<TInterruptedUpdate>& Update);

// Whether the controller on Device's link waits in its boot loader instead of
// running its firmware: it refuses the version command as unknown, and its
// loader answers in the loader's own framing. LoaderVersion gets the loader's.
// Expected (an interrupted update is kept): on a link that speaks the binary
// framing, which the loader does not, the loader is asked at once.
bool BootLoaderWaits(const TCustomOkv& Device, std::string& LoaderVersion, bool Expected = false);
// What the user reads when a command meets the waiting loader: how to finish
// the interrupted update kept in the settings (its file and block), or, with
// none kept, how to write the firmware again from block 0. InUpdateWindow: it
// is read in the update window, which need not be opened. UpdateCommandShown:
// the program offers "Обновить ПО" (expert mode); otherwise the text says how
// to reach it.
std::string BootLoaderWaitingText(const std::string& LoaderVersion, const std::optional<TInterruptedUpdate>& Kept,
                                  bool InUpdateWindow, bool UpdateCommandShown);
// How a run that left the loader active was cut, as far as the program can
// tell once it stopped: the user stopped it; the port closed (nothing can be
// asked of the loader then); asked again after the failure, the loader
// answered, or did not.
// StoppedBeforeLoader: stopped after "F8" went out, before the loader
// answered in this run. StoppedBeforeResumedLoader: a resumed run stopped on
// its first question to the loader, before the loader answered.
enum class TUpdateCut { Stopped, StoppedBeforeLoader, StoppedBeforeResumedLoader, LinkGone, LoaderAnswers, LoaderSilent };
// What the user reads after such a run: where it stopped, what is known of
// the controller, and what to do, in order, to finish the update.
// LastWritten: the last block written (-1: none). LoaderVersion: read in this
// run before the cut (Stopped) or just after it (LoaderAnswers). SwitchTaken
// (StoppedBeforeLoader): the controller answered "F8" as taken.
std::string UpdateCutText(TUpdateCut Cut, int LastWritten, const std::string& LoaderVersion,
                          const std::optional<TInterruptedUpdate>& Kept, bool SwitchTaken = false);
// What the user reads after a run stopped once every block was written, the
// finish taken and the loader told to hand back to the firmware: before the
// firmware was heard from.
std::string UpdateStoppedAfterExitText();
// The refusal of an update or a loader test asked for while the port is closed.
std::string UpdatePortClosedText(const std::string& What);

// A result of 101 ("неизвестная команда") from a controller whose loader
// waits becomes the loader's text, naming the interrupted update kept in
// SettingsFile. True when it did.
bool ExplainBootLoader(TCustomOkv& Device, const std::string& SettingsFile, bool InUpdateWindow = false,
                       bool UpdateCommandShown = true);

// The confirmation of an update that ran to its end.
inline constexpr char kUpdateDoneText[] = "Обновление ПО регистратора завершено: регистратор работает по новой программе.";

class TLKUpdater : public TOkv33042LK {
 public:
  // Copies the link settings of From; it is used for nothing else.
  explicit TLKUpdater(const TCustomOkv& From);
  ~TLKUpdater() override;

  // Binary-framing flag (also kept to restore it after the loader), address,
  // port, attempt count and time-out of From.
  void CopyLink(const TCustomOkv& From);

  // True when the update ran to its end and the firmware answers again.
  bool UpdateFromFile(const std::string& FileName, uint16_t Code, bool Resume, int FirstBlock);

  bool EnterUpdateMode(uint16_t Code);
  bool ReadLoaderVersion();
  bool StartUpdate(const std::string& Trailer);
  // One 128-byte block at Address (block Address / 128); Mode is not used.
  void WriteBlock(int Address, const std::string& Data, uint8_t Mode, int Count) override;
  bool SetUpdateStamp();
  bool FinishUpdate();
  bool ExitUpdateMode();
  void DetailInfo(TDeviceDetailMode Mode, int Attempt, const std::string& Text);

  // Text of the loader's version ("???" for a reply of unknown form).
  std::string LoaderVersion;
  uint8_t SavedBinary = 0;
  // The last block written by the current (or last) run; -1 when none.
  int LastWrittenBlock = -1;
  // The controller's version; a major number of 0: not read yet.
  TVersion ControllerVersion;

  // The progress window and the device it goes back to after a run.
  TAppProgress* Progress = nullptr;
  TCustomDevice* ProgressOwner = nullptr;
  // Status text and one more block on the bar, while a run shows its progress.
  std::function<void(const std::string& Text)> OnStatusText;
  std::function<void(int Extra)> OnRaiseMaximum;
  // The pause while the controller restarts; the default waits with the wait pump running.
  std::function<void(int Ms)> Pause;

  // The identification of the controller a first run is about to switch to
  // its loader, after the file's checks and before anything that changes
  // it: false refuses the run (said there); true fills ControllerSerial.
  // Unset, the updater reads the number from the controller's RAM itself:
  // no first run goes out to a controller whose number was not read afresh.
  std::function<bool(uint16_t& Serial)> IdentifyController;
  // The number of the controller the last run updated: identified afresh by
  // a first run, kept with its interrupted run for a resumed one (the loader
  // cannot say it); 0: not known.
  uint16_t ControllerSerial = 0;

  // Called once a run's file has passed its checks, before anything is sent.
  std::function<void()> OnRunStart;
  // Whether the last run passed the file checks and talked to the controller.
  bool RunStarted() const { return runStarted_; }

  // Where the interrupted run is kept (empty: only for this updater's life);
  // setting it takes the run kept there.
  void SetSettingsFile(std::string File);
  const std::string& SettingsFile() const { return settingsFile_; }
  // The run that stopped with blocks still to write, if any.
  const std::optional<TInterruptedUpdate>& Interruption() const { return interruption_; }
  bool Interrupted() const { return interruption_.has_value(); }

 private:
  bool CheckFile(const std::string& FileName, bool Resume, int FirstBlock, TFirmwareFile& File);
  // Fills ControllerSerial for the run: identified afresh, or kept; false
  // when a first run must not go on (said).
  bool IdentifyUpdated(bool Resume, bool SameFile);
  // After a run that left the loader active: what can be told of it now.
  // Asks the loader once when the run failed on an open port; the run's
  // result stays the last one.
  TUpdateCut JudgeCut();
  void SetInterruption(std::optional<TInterruptedUpdate> Update);
  void PumpedPause(int Ms);

  bool running_ = false;  // a run is under way, its progress shown
  bool switchSent_ = false;   // this run's "F8" went out
  bool switchTaken_ = false;  // and was answered as taken
  bool exitSent_ = false;     // this run's "E3" went out
  bool runStarted_ = false;
  std::string settingsFile_;
  std::optional<TInterruptedUpdate> interruption_;
};

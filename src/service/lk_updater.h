#pragma once
// The firmware updater: talks to the controller's boot loader over the port of
// the current controller, with its own copy of the link settings, and writes a
// firmware file block by block.
//
// A run reads the file once and checks it before anything is sent; the run
// then sends that copy. A run that fails with the boot loader still active
// can be resumed: the loader is addressed directly from the block asked for,
// which must not lie beyond the blocks the interrupted run wrote, with the
// same file.
#include <cstdint>
#include <functional>
#include <string>

#include "controller/version.h"
#include "editions/okv33042_lk.h"
#include "service/firmware_file.h"

class TAppProgress;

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

  // Called once a run's file has passed its checks, before anything is sent.
  std::function<void()> OnRunStart;
  // Whether the last run passed the file checks and talked to the controller.
  bool RunStarted() const { return runStarted_; }

  // Whether a run was interrupted with blocks still to write (since the program started).
  bool Interrupted() const { return !interruptedFile_.empty(); }

 private:
  bool CheckFile(const std::string& FileName, bool Resume, int FirstBlock, TFirmwareFile& File);
  void PumpedPause(int Ms);

  bool progressShown_ = false;
  bool runStarted_ = false;
  std::string interruptedFile_;     // whole contents of the interrupted run's file
  TVersion interruptedVersion_;     // the version it was checked against
  int interruptedNext_ = 0;         // first block it did not write
};

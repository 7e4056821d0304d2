#pragma once
// The controller's communication coprocessor (an AVR microcontroller) reached
// through the controller's commands "C0".."C8": programming mode on and off,
// signature, erase, page writes, fuses, lock and the coprocessor's version
// text, and the whole write of a flash image from a .bin file.
//
// Every command runs on the controller component the writer was made for,
// through its request/response engine; failures stay in that component's
// LastResult(). A file the writer refuses before or instead of sending
// (missing, empty, unreadable, larger than the coprocessor's flash) leaves the
// result alone and says why in Refusal().
#include <cstdint>
#include <optional>
#include <string>

#include "controller/reply_form.h"

class TOkv33042LK;

// One processor the writer knows.
struct TAVRProcessor {
  uint32_t Signature;   // the three signature bytes as reported, little-endian
  const char* Name;
  int PageSize;         // bytes per "C3"
  int FlashSize;        // bytes
  const char* FuseCommand;
};
inline constexpr TAVRProcessor kAVRProcessors[] = {
    {0x03941E, "ATmega16", 128, 16384, "C79D87"},
    {0x05921E, "ATMega48", 64, 4096, "C7E7DD"},
    {0x07931E, "ATMega8", 64, 8192, "C7EFC1"},
};
inline constexpr char kUnknownAVRProcessor[] = "Неизвестный процессор";
// The lock command: four characters as they are, not hex text.
inline constexpr char kAVRLockCommand[] = "J9ME";

// The processor of a signature; nullptr for one outside the table.
const TAVRProcessor* FindAVRProcessor(uint32_t Signature);
// "C3", the address low byte first, the length, the data (PageData: the page's bytes).
std::string AVRPageCommand(uint16_t Address, const std::string& PageData);

class TAVRWriter {
 public:
  explicit TAVRWriter(TOkv33042LK& Device) : device_(Device) {}

  TOkv33042LK& CurrentDevice() const { return device_; }
  uint32_t Signature() const { return signature_; }
  // The processor of the last signature read ("" before any).
  const std::string& ProcessorName() const { return processorName_; }
  const std::string& Version() const { return version_; }
  // Why the last WriteProgram sent nothing of the file ("" when it did not refuse it).
  const std::string& Refusal() const { return refusal_; }
  // The last WriteProgram erased the coprocessor, or sent the erase and had
  // no answer to tell otherwise: what it held before is to be taken as gone.
  bool Erased() const { return erased_; }
  // What the last WriteProgram left when it ended after the erase without
  // the whole program and its fuses: where it stopped and what became of
  // the coprocessor, for the caller to add how to write it again; "" when
  // it did not.
  std::string CutText() const;

  bool EnableProgramming();
  bool DisableProgramming();
  bool EraseChip();
  bool ReadSignature();
  bool ReadVersion();
  bool WritePage(uint16_t Address, const std::string& PageData);
  bool WriteFuses();
  bool SetLock();
  // Programming on, the signature, programming off in any case.
  bool DetectType();
  // The whole program from FileName, then fuses and lock; programming is
  // switched off at the end whenever it was switched on. True when the lock was set.
  bool WriteProgram(const std::string& FileName);
  // True on result 0; results 3 and 6 get the coprocessor's own texts.
  bool CheckResult();

 private:
  // Announces a step, runs the command and checks it.
  bool Step(const std::string& Command, TReplyForm Form, const std::string& Text, int Size);
  bool WritePages(const std::string& Program, int PageSize);

  TOkv33042LK& device_;
  uint32_t signature_ = 0;
  std::string processorName_;
  std::string version_;
  std::string refusal_;
  // The last WriteProgram's progress after the erase: pages written of those
  // in the file, and the fuses.
  bool erased_ = false;
  bool fusesWritten_ = false;
  // Programming was switched off at the write's end, as the coprocessor answered.
  bool programmingOff_ = false;
  int pagesWritten_ = 0;
  int pageCount_ = 0;
};

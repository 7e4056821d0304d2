/*
 * Programs a coprocessor through the controller, one hex command at a time, and keeps track of how
 * far the work got. Each command leaves its outcome as the device's last result, which CheckResult
 * turns into success or failure. The signature read selects the processor entry that supplies
 * flash size, page size and fuse command, so it has to come before erasing, writing pages or
 * writing fuses. WriteProgram runs the whole sequence and records its progress in the fields from
 * which CutText later describes an interrupted write.
 */
#include "editions/avr_writer.h"

#include <algorithm>
#include <filesystem>

#include "common/count_text.h"
#include "common/file_io.h"
#include "common/hex_text.h"
#include "editions/okv33042_lk.h"

namespace {

// The reply's bytes after the status byte (nullopt when the reply is no hex text).
std::optional<std::string> ReplyDataOf(const TOkv33042LK& Device) {
  // A reply holding only the status byte gives an empty string, not nullopt, so callers check the
  // length as well.
  auto bytes = hex::ToBytes(Device.ReplyText());
  if (!bytes || bytes->empty()) return std::nullopt;
  return bytes->substr(1);
}

void SetWrongLength(TOkv33042LK& Device) {
  const TResultCode* row = FindStandardResult(25);
  Device.SetLastResult(row != nullptr ? *row : TResultCode{25, ""});
}

}  // namespace

const TAVRProcessor* FindAVRProcessor(uint32_t Signature) {
  for (const TAVRProcessor& p : kAVRProcessors)
    if (p.Signature == Signature) return &p;
  return nullptr;
}

// The address goes low byte first and the size as one byte: 128 bytes at 0x0180 begin "C3800180",
// followed by the data.
std::string AVRPageCommand(uint16_t Address, const std::string& PageData) {
  return "C3" + hex::Byte(static_cast<uint8_t>(Address & 0xFF)) + hex::Byte(static_cast<uint8_t>(Address >> 8)) +
         hex::Byte(static_cast<uint8_t>(PageData.size())) + hex::FromBytes(PageData);
}

// Codes 3 and 6 keep their number but get a text that fits coprocessor programming. Any code other
// than 0 counts as failure.
bool TAVRWriter::CheckResult() {
  const int code = device_.LastResult().Code;
  if (code == 3) device_.SetResult(3, "Нетехнологический режим или нет разрешения программирования");
  if (code == 6) device_.SetResult(6, "Аппаратная неисправность");
  return code == 0;
}

bool TAVRWriter::Step(const std::string& Command, TReplyForm Form, const std::string& Text, int Size) {
  device_.DoAction(0, Text, Size, 1);
  device_.Execute(Command, Form, 1, device_.Transactions);
  // The detail opened by DoAction is closed before the result is checked, so a failed command
  // doesn't leave it open.
  device_.DetailDone();
  return CheckResult();
}

bool TAVRWriter::EnableProgramming() { return Step("C0", TReplyForm::Status(), "Разрешение программирования AVR", 1); }
bool TAVRWriter::DisableProgramming() { return Step("C5", TReplyForm::Status(), "Запрещение программирования AVR", 6); }
bool TAVRWriter::EraseChip() { return Step("C2", TReplyForm::Status(), "Стирание AVR", 8); }

bool TAVRWriter::ReadSignature() {
  if (!Step("C1", TReplyForm::Data(3), "Чтение сигнатуры AVR", 8)) return false;
  const auto data = ReplyDataOf(device_);
  if (!data || data->size() < 3) {
    SetWrongLength(device_);
    return false;
  }
  signature_ = 0;
  // The first byte received is the lowest: 01 02 03 gives 0x030201. The inner cast to uint8_t
  // keeps bytes from 80 up from being sign-extended over the others.
  for (int i = 0; i < 3; ++i) signature_ |= static_cast<uint32_t>(static_cast<uint8_t>((*data)[i])) << (8 * i);
  const TAVRProcessor* processor = FindAVRProcessor(signature_);
  // An unknown signature is still a successful read; callers that need the processor's data look
  // it up again and handle null themselves.
  processorName_ = processor != nullptr ? processor->Name : kUnknownAVRProcessor;
  return true;
}

bool TAVRWriter::ReadVersion() {
  if (!Step("C8", TReplyForm::Any("the version text is as long as the coprocessor's loader makes it"), "Чтение версии AVR", 8)) return false;
  // A length byte, then that many characters of text.
  const auto data = ReplyDataOf(device_);
  const size_t length = data && !data->empty() ? static_cast<uint8_t>((*data)[0]) : 0;
  // Bytes beyond the announced text are ignored, but missing ones are an error: a length of 5
  // followed by four characters fails.
  if (!data || data->empty() || data->size() < 1 + length) {
    SetWrongLength(device_);
    return false;
  }
  version_ = data->substr(1, length);
  return true;
}

// Doesn't go through Step, because WritePages has already opened one detail that covers all the
// pages.
bool TAVRWriter::WritePage(uint16_t Address, const std::string& PageData) {
  device_.Execute(AVRPageCommand(Address, PageData), TReplyForm::Status(), 1, device_.Transactions);
  return CheckResult();
}

bool TAVRWriter::WriteFuses() {
  // Relies on signature_ from an earlier ReadSignature, since the fuse command differs by
  // processor entry.
  const TAVRProcessor* processor = FindAVRProcessor(signature_);
  if (processor == nullptr) {
    device_.SetResult(1, "Неизвестный тип сопроцессора");
    return false;
  }
  return Step(processor->FuseCommand, TReplyForm::Status(), "Запись FUSE-битов AVR", 6);
}

bool TAVRWriter::SetLock() {
  if (device_.BinaryProtocol()) {
    // The binary framing carries bytes only, and the lock command is no hex
    // text: nothing is sent rather than a frame the controller never defined.
    device_.SetResult(10, "Установка защиты AVR возможна только в протоколе ASCII");
    return false;
  }
  return Step(kAVRLockCommand, TReplyForm::Status(), "Установка защиты AVR", 8);
}

bool TAVRWriter::DetectType() {
  const bool ok = EnableProgramming() && ReadSignature();
  // Kept aside because the disable command, sent even when enabling or reading failed, replaces
  // the last result.
  const TResultCode outcome = device_.LastResult();
  DisableProgramming();
  // A failed signature read stays the result the caller shows.
  if (outcome.Code != 0) device_.SetLastResult(outcome);
  return ok;
}

bool TAVRWriter::WritePages(const std::string& Program, int PageSize) {
  const size_t size = Program.size();
  // Rounds up: 1000 bytes in pages of 128 make 8 pages, the last one sent with its 104 bytes and
  // no padding.
  pageCount_ = static_cast<int>((size + static_cast<size_t>(PageSize) - 1) / static_cast<size_t>(PageSize));
  device_.DoAction(0, "Кодирование AVR", static_cast<int>(size / 3 + size * 2), 0);
  bool ok = true;
  for (size_t address = 0; address < size && ok; address += static_cast<size_t>(PageSize)) {
    const std::string page = Program.substr(address, static_cast<size_t>(PageSize));
    ok = WritePage(static_cast<uint16_t>(address), page);
    // Counts confirmed pages only, so after a failure CutText can name the next one: 3 written of
    // 8 means it stopped at page 4.
    if (ok) ++pagesWritten_;
  }
  device_.DetailDone();
  return ok;
}

std::string TAVRWriter::CutText() const {
  if (!erased_ || fusesWritten_) return {};
  const std::string again = programmingOff_ ? " Программирование сопроцессора выключено." : "";
  // The program is never empty here, so a zero count means WritePages didn't start: the erase went
  // out but wasn't confirmed.
  if (pageCount_ == 0)
    return "Запись программы сопроцессора прервана при стирании: команда стирания отправлена, и сопроцессор, "
           "вероятно, стёрт, а программа не записана." + again;
  if (pagesWritten_ < pageCount_)
    return "Запись программы сопроцессора прервана на странице №" + std::to_string(pagesWritten_ + 1) + " из " +
           std::to_string(pageCount_) + " (записано страниц: " + std::to_string(pagesWritten_) +
           "): сопроцессор стёрт, а программа записана не вся." + again;
  return "Запись программы сопроцессора прервана после её страниц: FUSE-биты сопроцессора не записаны." + again;
}

// True only when the lock was set too. Refusals over the file are told in refusal_, failed
// commands in the device's last result.
bool TAVRWriter::WriteProgram(const std::string& FileName) {
  refusal_.clear();
  // Cleared first, so that CutText speaks of this run and not of an earlier one.
  erased_ = fusesWritten_ = programmingOff_ = false;
  pagesWritten_ = pageCount_ = 0;
  // The file is read whole before anything is sent: a file that cannot be
  // read, or holds nothing, never reaches the coprocessor.
  std::error_code ec;
  if (!std::filesystem::exists(FileName, ec)) {
    refusal_ = "Файл \"" + FileName + "\" не найден.";
    return false;
  }
  std::string error;
  const auto program = ReadWholeFile(FileName, &error);
  if (!program) {
    refusal_ = "Не удалось прочитать файл \"" + FileName + "\": " + error;
    return false;
  }
  if (program->empty()) {
    refusal_ = "Файл \"" + FileName + "\" пуст.";
    return false;
  }
  if (!EnableProgramming()) return false;
  bool locked = false;
  if (ReadSignature()) {
    const TAVRProcessor* processor = FindAVRProcessor(signature_);
    // Checked before the erase, so a file that is too large leaves the old program in place.
    if (processor != nullptr && program->size() > static_cast<size_t>(processor->FlashSize)) {
      refusal_ = "Размер файла \"" + FileName + "\" (" + CountOfBytes(static_cast<long long>(program->size())) +
                 ") больше памяти программ " + processor->Name + " (" + CountOfBytes(processor->FlashSize) + ").";
    } else if (processor != nullptr) {
      // Without this the frame of the signature command would still be there, and an erase that
      // never went out would look sent.
      device_.ClearSentFrame();
      const bool erasedSure = EraseChip();
      // An erase that went out and met no answer (stopped, unanswered, the
      // channel gone) may have been done: it counts as done.
      const int code = device_.LastResult().Code;
      erased_ = erasedSure || (!device_.SentFrame().empty() && (code == 2 || code == 6 || code == 26));
      // Each step runs only if the one before it succeeded; a doubtful erase sets erased_ but no
      // page is written after it.
      fusesWritten_ = erasedSure && WritePages(*program, processor->PageSize) && WriteFuses();
      if (fusesWritten_) {
        locked = SetLock();
        // The program and the fuses are in whatever became of the lock.
        if (!locked)
          device_.SetResult(device_.LastResult().Code,
                            "Программа и FUSE-биты сопроцессора записаны, защита не установлена: " +
                                device_.LastResult().Text);
      }
    }
  }
  // Programming goes off in any case; a failure before it stays the result
  // the caller shows.
  const TResultCode outcome = device_.LastResult();
  // Remembered for CutText, which says programming is off only when this command was confirmed.
  programmingOff_ = DisableProgramming();
  if (outcome.Code != 0) device_.SetLastResult(outcome);
  return locked;
}

#pragma once
// Russian texts of the controller's event journal and of the status byte that
// heads every periodic or on-change record, as the base viewer shows them.
// Pure functions: the caller passes the decoded record, its raw hex text and
// the date formatter (the windows format dates the way the desktop does).
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "controller/data_blocks.h"

class TModemInitialization;

// Turns a moment into the date-and-time text of the journal (short date and
// long time, the time left out at exactly midnight).
using TJournalDateFormatter = std::function<std::string(TDateTime)>;

// What a journal text needs beyond the record itself.
struct TJournalContext {
  int DateFieldCount = 6;
  // The record's bytes as hex text (the fired-frames mask and the RTC
  // auto-correction value are taken from it).
  std::string_view RawText;
  // The image's modem initialisation, or nullptr when it has none.
  const TModemInitialization* ModemInit = nullptr;
  TJournalDateFormatter FormatDate;
};

// "Не выполнялся", "Ошибка" or "ОК" for self-test `test` (bit of both masks).
std::string SelfTestResultText(int errorBits, int doneBits, int test);

// The date carried in values first..first+5 (year - 2000, month, day, hour,
// minute, second). When they form no valid date the six numbers are shown as
// read, separated by blanks.
std::string DecodeJournalDate(const TDataValues& values, int first, const TJournalDateFormatter& format);

// The text of event 148: the frames whose bits are set in the 8 parameter bytes.
std::string DescribeFiredFrames(std::string_view rawText, int dateFieldCount,
                                const TModemInitialization* modemInit);

// The text of one journal record (block 0: value 0 the event code, values
// 1..8 the parameter bytes). Empty when the record has no block.
std::string DecodeJournalEvent(const TOkvRecord& record, const TJournalContext& context);

// "Запись № N за <date>, батарея: ..., таймер: ..., коррекция времени: ..."
// for a periodic or on-change record with its header status byte.
std::string RecordHeaderText(int recordNumber, TDateTime date, uint8_t flags);

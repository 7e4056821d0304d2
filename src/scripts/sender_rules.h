#pragma once
// The sender dialog's rules without its window: period limits, frame
// references, the block length limit, the sending cycle's items, the check
// before "Применить", the layout of the sender area, the import from a
// configuration image file and the .mem and raw frames exports.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "controller/sender.h"

// Sender header positions: the LK image and the LKX image.
inline constexpr int kLkSenderBase = 656;
inline constexpr int kLkxSenderBase = 1424;
inline constexpr int kLkxImageBytes = 65536;
inline constexpr int kMaxSenderBlockLength = 243;

// "количество:" maximum of period kind 0..4: 12, 30, 24, 60, 60.
int SenderPeriodMaximum(int PeriodKind);

// A Send frame number 1..64 as a frame reference (40h + n - 1; numbers
// outside 1..64 are limited to it) and back.
int SenderFrameReference(int Number);
int SenderFrameNumber(int Reference);

// The largest block length the data frame leaves: 243 less its command bytes.
int GetMaxBlockLength(const TOkvSender& Sender);

// The cycle items of the frames menu on Send frame Index (0-based): "" when
// stored, else the refusal's text (nothing changed).
std::string SetCycleFirst(TOkvSender& Sender, int Index);
std::string SetDataFrame(TOkvSender& Sender, int Index);
std::string SetCycleLast(TOkvSender& Sender, int Index);

// What CheckSender needs of an archive base: its type and record count.
struct TSenderBaseInfo {
  int Type = 0;
  int MaxRecords = 0;
};
// The problems found, lines joined with CR LF; "" when there are none.
std::string CheckSender(const TOkvSender& Sender, const std::array<TSenderBaseInfo, 8>& Bases);

// Why the sender cannot be laid out, in the user's words (a frame longer
// than its record, the frames block past 8192 bytes, a section of more than
// 255 frames, the area past the 64 KiB the addresses reach); "" when it can.
std::string SenderLayoutRefusal(const TOkvSender& Sender);
// Lays the sender out in a scratch image (FramesLength, AlarmTableAddress and
// AlarmRecordCount recomputed); the scratch image, or nothing when the area
// does not fit 64 KiB.
std::optional<std::string> LayOutSender(TOkvSender& Sender);

// Import from a configuration image file's bytes. Only a file that the LK or
// the LKX edition takes as its image (sizes, header, list and descriptor
// checksums) is read, its sender header at 656 or 1424; the frames only when
// the header marks the sender as used, and then the header's values must lie
// in their ranges and the frames area inside the file. "" when imported,
// else the refusal (the sender is unchanged).
std::string ImportSender(std::string_view FileBytes, TOkvSender& Sender);

// The .mem file text: "Block1" the first 15 header bytes at 656, "Block2" the
// frames area. Nothing when the area does not fit 64 KiB.
std::optional<std::string> ExportMem(const TOkvSender& Sender);
// The raw frames area bytes (the ".ras" file). Nothing when it does not fit.
std::optional<std::string> RawSenderFrames(const TOkvSender& Sender);

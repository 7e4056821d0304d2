#pragma once
// What the route, modem-initialisation and sender areas of an image hold at
// most. Each limit is the width of a stored field; the editors and the image
// build check against the same numbers, so what the user keeps is what a read
// gives back.
#include <string>

#include "controller/modem_init.h"
#include "controller/routes.h"
#include "controller/sender.h"

// A route's descriptor keeps the running count of its variants' frame
// references in one byte.
inline constexpr int kMaxRouteReferences = 255;
int RouteFrameReferences(const TOkvRouteWithVariants& Route);

// The modem initialisation keeps the running count over all its variants in one byte.
inline constexpr int kMaxModemInitReferences = 255;
// "" unless Init is one variant without frames whose channel or SIM card is
// set: the block stores such a variant as none, and those would be lost.
std::string LoneModemInitVariantRefusal(const TModemInitialization& Init);

// A longer frames block reads back as a sender not in use.
inline constexpr int kMaxSenderFramesLength = 8192;
// A sender header whose frames block starts below this or is shorter reads
// as a sender not used.
inline constexpr int kFirstSenderFramesAddress = 768;
inline constexpr int kMinSenderFramesLength = 80;
// Whether a header's frames block lies where a read takes it.
inline bool SenderFramesAreaInRange(int Address, int Length) {
  return Address >= kFirstSenderFramesAddress && Length >= kMinSenderFramesLength && Length <= kMaxSenderFramesLength;
}
// One record of the alarm table: code, entry, format, length and the text.
inline constexpr int kAlarmRecordBytes = 64;
// The bytes the frames block of Sender takes when written (its FramesLength).
int OkvSenderFramesLength(const TOkvSender& Sender);
// The bytes of the alarm table the write puts right behind the frames block:
// 64 for each stored text, 0 when the sender does not decode alarms.
int OkvSenderAlarmTableLength(const TOkvSender& Sender);
// "" when the frames block fits kMaxSenderFramesLength, else the refusal.
std::string SenderFramesLengthRefusal(const TOkvSender& Sender);

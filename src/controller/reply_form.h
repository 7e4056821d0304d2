#pragma once
// The form of the answer a controller gives a command it carries out: its
// length in bytes (the status byte and the data), or a batch's sequence mark,
// or, where the answer truly may have any form, "any" with the reason.
//
// Every command goes out with its form (TCustomOkv::Execute takes one), so
// the link knows which ids a copy of an earlier answer could still reach on a
// datagram path, and the one place that takes an answer drops one of another
// form under the request's id as not this request's. A form can only be made
// by name: a command added later cannot be sent without saying what its
// answer looks like, and one that says "any" says why.
#include "link/sender_ids.h"

class TReplyForm {
 public:
  // The status byte alone: the answer of a write, a mode switch, a login.
  static constexpr TReplyForm Status() { return TReplyForm(1, nullptr); }
  // The status byte and DataBytes bytes of data.
  static constexpr TReplyForm Data(int DataBytes) { return TReplyForm(1 + DataBytes, nullptr); }
  // A batch: its frames carry the batch's sequence, which the controller
  // class reads as the mark (it asks for one no earlier answer had).
  static constexpr TReplyForm Batch() { return TReplyForm(kBatch, nullptr); }
  // An answer whose length the command does not fix (a meter's bytes, a text
  // of the controller's): it needs an id nothing may still come under.
  static constexpr TReplyForm Any(const char* Why) { return TReplyForm(TSenderIds::kAnyLength, Why); }

  // The length in bytes, status included; TSenderIds::kAnyLength for any
  // form and for a batch (whose marks the controller class gives).
  constexpr int Length() const { return length_ == kBatch ? TSenderIds::kAnyLength : length_; }
  constexpr bool IsBatch() const { return length_ == kBatch; }
  constexpr bool IsAny() const { return length_ == TSenderIds::kAnyLength; }
  constexpr const char* Why() const { return why_; }
  constexpr bool operator==(const TReplyForm& Other) const { return length_ == Other.length_; }

 private:
  static constexpr int kBatch = -2;
  constexpr TReplyForm(int Length, const char* Why) : length_(Length), why_(Why) {}
  int length_;
  const char* why_;
};

#pragma once
// The binary framing as the controller speaks it: requests arrive between
// ESC SOH and ESC NUL with doubled ESC bytes and a check byte (0xFF xor the
// body); replies go out the same way, with runs of zero bytes compressed into
// ESC n as the controller's firmware does.
#include <string>

#include "sim/okv_simulator.h"

namespace sim {

class TSimBinaryFraming : public TSimFraming {
 public:
  // compressZeros: replies carry runs of 2 or more zero bytes as ESC n.
  explicit TSimBinaryFraming(bool compressZeros = true) : compressZeros_(compressZeros) {}

  bool TakeRequest(std::string& input, TSimRequest& request) override;
  std::string FrameReply(uint8_t sender, uint8_t address, uint8_t status, const std::string& data,
                         bool badCheck) const override;

 private:
  bool compressZeros_;
};

}  // namespace sim

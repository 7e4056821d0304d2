#pragma once
// Lengthens a device's time-out for the commands of one scope and puts the
// earlier one back when the scope ends, however it ends.
#include "controller/device.h"

class TTimeOutGuard {
 public:
  TTimeOutGuard(TCustomDevice& Device, int Extra) : device_(Device), saved_(Device.TimeOutMs()) {
    Device.SetTimeOutMs(saved_ + Extra);
  }
  ~TTimeOutGuard() { device_.SetTimeOutMs(saved_); }
  TTimeOutGuard(const TTimeOutGuard&) = delete;
  TTimeOutGuard& operator=(const TTimeOutGuard&) = delete;

 private:
  TCustomDevice& device_;
  const int saved_;
};

#pragma once
// A radio network behind one of the simulated controller's ports, played
// from the modems' side. The transit command "19" on the network's channel
// hands a frame to the radio: the root modem addressed hears it if it hears
// the controller, relays it along the path's modems while each hears the
// next, and the last one answers; a break anywhere leaves the controller
// with no answer. Modems of one type share the network:
//   ZTK    the controller family's ASCII frames ("0A01" root test, "8A01..." path)
//   KWPD   the family's binary frames (0A, 12 03 path, 12 82 close,
//          12 04 open before a reset, E3 reset)
//   ZTKv3  binary frames with 2-byte numbers (00 0A, 00 80 path, 00 85 close)
//   ZTK4   length-prefixed frames with CRC-8 (B = 82 or AA path, 85 close)
// Frames of no radio kind are the replay that opens a root: each may be given
// an answer. The adapter poll "2D" is answered by the adapter's network
// address in the record sent.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sim/okv_simulator.h"

namespace sim {

enum class TSimModemType { ZTK = 0, KWPD = 1, ZTKv3 = 2, ZTK4 = 3 };

// One exchange on the radio channel as the controller ran it.
struct TSimRadioExchange {
  std::string Frame;
  std::string Answer;
  int Channel = 0;
  int RateCode = 0;   // transmit rate code
  int TimeOutMs = 0;  // the command's time-out
  int MaxSize = 0;
  int Separator = 0;
};

struct TSimRadioFaults {
  std::string Garbage;       // bytes in front of every answer
  bool Busy = false;         // ZTK4: the last modem answers 02
  int OtherRoot = -1;        // ZTK4: answers name this root instead of the path's
  int HealthyExchanges = -1; // exchanges answered before the faults start (-1: from the first)
};

class TSimRadioNetwork {
 public:
  explicit TSimRadioNetwork(TSimModemType Type, int Channel = 6) : type_(Type), channel_(Channel) {}

  // A modem; a root hears the controller.
  void AddModem(int Number, bool Root = false);
  // A and B hear each other.
  void Link(int A, int B);
  void Unlink(int A, int B);
  // Answer of a frame of the opening replay (empty answer: silence).
  void SetOpeningAnswer(const std::string& Request, const std::string& Answer);
  void SetFaults(const TSimRadioFaults& Faults);
  // "2D" for the adapter with this network address: true answers, false the adapter is silent.
  void SetAdapterAnswers(int NetAddress, bool Answers);

  int Channel() const { return channel_; }
  std::vector<TSimRadioExchange> Exchanges() const;
  void ClearExchanges();
  // Modems reset by E3, in order; the records the polls carried, in order.
  std::vector<int> Resets() const;
  std::vector<std::string> PolledRecords() const;

  // The answer on the radio (empty: none) to one frame.
  std::string Answer(const std::string& Frame);
  // "2D": the poll of the adapter the record describes.
  TSimReply Poll(const std::string& Record);

 private:
  friend void RegisterRadioNetwork(TOkvSimulator& sim, const std::shared_ptr<TSimRadioNetwork>& Network);
  bool Reachable(const std::vector<int>& Path) const;
  std::string AnswerZtk(const std::string& Frame);
  std::string AnswerKwpd(const std::string& Frame);
  std::string AnswerZtk3(const std::string& Frame);
  std::string AnswerZtk4(const std::string& Frame);

  mutable std::mutex mutex_;
  TSimModemType type_;
  int channel_;
  std::set<int> modems_;
  std::set<int> roots_;
  std::set<std::pair<int, int>> links_;
  std::map<std::string, std::string> opening_;
  TSimRadioFaults faults_;
  int served_ = 0;
  std::map<int, bool> adapters_;
  std::vector<TSimRadioExchange> exchanges_;
  std::vector<int> resets_;
  std::vector<std::string> polled_;
};

// Puts the network on its channel of the transit command (other channels go
// to the handler there before) and answers "2D".
void RegisterRadioNetwork(TOkvSimulator& sim, const std::shared_ptr<TSimRadioNetwork>& Network);

}  // namespace sim

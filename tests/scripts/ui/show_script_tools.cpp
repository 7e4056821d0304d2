// Opens the emulation window on a sender, a modem initialisation or a route,
// over a serial line (an okvsim pseudo-terminal path), for looking at it and
// using it by hand: show_script_tools sender|modem|route LINE [SETTINGS].
// The controller at LINE is also the transit carrier and the "F9" source.
#include <QApplication>
#include <QTemporaryDir>

#include <string>

#include "controller/value_codec.h"
#include "editions/okv33042_lkx.h"
#include "link/serial_port.h"
#include "link/wait_pump.h"
#include "scripts/ui/sender_debug_form.h"
#include "scripts/ui/term_form.h"

namespace {

TOkvSenderFrame SenderFrame(const std::string& request, const std::string& answer, int pause) {
  TOkvSenderFrame f;
  f.Request = BytesToHex(request);
  f.Answer = BytesToHex(answer);
  f.Limiter = 255;
  f.Timeout = 20;
  f.Repeats = 2;
  f.Pause = pause;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // As the program does: waits keep the windows live and Stop usable.
  SetWaitPumpHook([] { QApplication::processEvents(); });
  const std::string mode = argc > 1 ? argv[1] : "sender";
  const std::string line = argc > 2 ? argv[2] : "";
  const QTemporaryDir temp;
  const std::string settings = argc > 3 ? argv[3] : temp.filePath("show_script_tools.ini").toStdString();
  TPort port;
  port.Settings().SetPortName(line);
  port.Settings().SetBaudRate(115200);
  if (!line.empty()) port.SetActive(true);
  TOkv33042LKX device;
  device.SetPort(&port);
  device.SetDeviceId(1);
  TTermForm terminal(port, &device, settings);
  terminal.show();
  TSenderDebugForm form(port, device, settings);
  if (mode == "modem") {
    TModemInitVariantArray variants(2);
    TModemInitFrameList frames;
    TModemInitFrameStore f;
    f.Request = BytesToHex("AT\r");
    f.Answer = BytesToHex("OK");
    f.Limiter = '\r';
    f.Timeout = 20;
    f.Repeats = 2;
    f.Pause = 10;
    variants[0].Frames = {frames.AddFrame(f)};
    f.Request = BytesToHex("ATD5551234\r");
    f.Answer = BytesToHex("CONNECT");
    variants[0].Frames.push_back(frames.AddFrame(f));
    f.Request = BytesToHex("AT+CSQ\r");
    f.Answer = "";
    variants[1].Frames = {frames.AddFrame(f)};
    form.SetModemInit(variants, frames);
  } else if (mode == "route") {
    TOkvRouteArray variants(2);
    TOkvRouteFrameList frames;
    TOkvRouteFrame f;
    f.Request = "2F3F21";
    f.Answer = "06";
    f.Limiter = 255;
    f.Timeout = 20;
    f.Repeats = 1;
    f.BreakFrame = 255;
    variants[0].Connect = {frames.AddFrame(f)};
    f.Request = "0100";
    variants[0].Disconnect = {frames.AddFrame(f)};
    variants[1].Channel = 7;
    variants[1].Connect = {frames.AddFrame(f)};
    form.SetRoute(variants, frames);
  } else {
    TOkvSender sender;
    sender.PeriodCount = 1;
    sender.ConnectFrames = {SenderFrame("ATZ\r", "OK", 10), SenderFrame("ATD5551234\r", "CONNECT", 0)};
    sender.SendFrames = {SenderFrame("DATA", "", 20)};
    sender.DisconnectFrames = {SenderFrame("+++", "", 20), SenderFrame("ATH\r", "OK", 0)};
    sender.BreakFrames = {SenderFrame("ATH\r", "", 0)};
    sender.ConnectFrames[1].Repeats = 3;
    form.SetSender(sender);
  }
  form.show();
  return app.exec();
}

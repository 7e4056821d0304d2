// Shows the route frames tree (a route of three variants), the sender frames
// tree (a sender with all four sections) and the alarm code table, one per
// window, for looking at them by hand: show_frames_trees [route|sender|alarm|edits].
#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "controller/value_codec.h"
#include "scripts/frame_cells.h"
#include "scripts/frame_trees.h"
#include "scripts/ui/alarm_decode_form.h"
#include "scripts/ui/frames_tree_frame.h"
#include "scripts/ui/qz_edit.h"
#include "scripts/ui/route_edit_frame.h"

namespace {

// Starts from DefaultRouteFrame, so whatever is not set here keeps its default. A cell that
// CellToFrameBytes cannot convert becomes an empty string instead of stopping the program.
TOkvRouteFrame RouteFrame(const char* request, const char* answer, int brk) {
  TOkvRouteFrame f = DefaultRouteFrame();
  f.Request = CellToFrameBytes(request).value_or("");
  f.Answer = CellToFrameBytes(answer).value_or("");
  f.BreakFrame = brk;
  return f;
}

// The frames go into the shared list, and the variants' sections keep only what AddFrame returns,
// so the two outputs belong together. Old variants are discarded by assign, while frames is not
// cleared here.
void FillRoute(TOkvRouteArray& variants, TOkvRouteFrameList& frames) {
  variants.assign(3, TOkvRoute{});
  // v is not checked: it must be 0..2, the three variants assigned above. Calls append, so "ATZ\r"
  // stands before "ATD1234567\r" in the first variant's rsConnect section.
  auto add = [&](int v, int s, TOkvRouteFrame f) { RouteSectionList(variants[static_cast<size_t>(v)], s).push_back(frames.AddFrame(f)); };
  add(0, rsConnect, RouteFrame("ATZ\r", "OK", 3));
  add(0, rsConnect, RouteFrame("ATD1234567\r", "CONNECT", 3));
  add(0, rsDisconnect, RouteFrame("+++", "OK", 255));
  add(0, rsBreak, RouteFrame("ATH\r", "OK", 255));
  TOkvRouteFrame ascii;
  ascii = DefaultRouteFrame();
  // Written directly as hex digits, two to a byte (24 digits, 12 bytes), without the cell
  // conversion that RouteFrame does.
  ascii.Request = "2F3031303241352130300D0A";
  ascii.Answer = "2F3032303141352130300D0A";
  ascii.BreakFrame = 6;
  add(1, rsConnect, ascii);
  add(1, rsDisconnect, RouteFrame("AT+CHUP\r", "OK", 255));
  add(1, rsBreak, RouteFrame("ATH0\r", "OK", 255));
  // BreakFrame is not set for this one, so it shows the default next to a changed SpeedCode.
  TOkvRouteFrame binary = DefaultRouteFrame();
  binary.Request = "1B0102030405";
  binary.Answer = "1B01A1";
  binary.SpeedCode = 2;
  add(2, rsConnect, binary);
  add(2, rsConnect, RouteFrame("Привет", "Ок", 0));
}

void FillSender(TOkvSender& s) {
  // Converts with StringToHex, not through cells as RouteFrame does. Pause, Repeats, Limiter and
  // BreakFrame are the same for all sender frames; only the texts and the timeout are passed in.
  auto frame = [](const char* request, const char* answer, int timeout) {
    TOkvSenderFrame f;
    f.Request = StringToHex(request);
    f.Answer = StringToHex(answer);
    f.Timeout = timeout;
    f.Pause = 2;
    f.Repeats = 2;
    f.Limiter = 0x0D;
    f.BreakFrame = 0xC0;
    return f;
  };
  s.ConnectFrames = {frame("AT\r", "OK", 20), frame("AT+CGATT=1\r", "OK", 100), frame("AT+CIPSTART\r", "CONNECT", 200)};
  s.SendFrames = {frame("$DATA$", "ACK", 100), frame("$DATA$", "ACK", 100), frame("$DATA$", "ACK", 100),
                  frame("EOF\r", "BYE", 40)};
  // Must follow the assignment of SendFrames, which creates the elements. The three "$DATA$"
  // frames then differ only here: codes 1, 2 and the untouched default.
  s.SendFrames[0].IntervalCode = 1;
  s.SendFrames[1].IntervalCode = 2;
  s.DisconnectFrames = {frame("+++", "OK", 40), frame("ATH\r", "OK", 40)};
  s.BreakFrames = {frame("ATZ\r", "OK", 20)};
  s.CircleFirst = 0x40;
  s.CircleLast = 0x42;
  s.DataFrame = 0x41;
}

}  // namespace

// With no argument the route is shown; a word other than route, sender or alarm, mistyped ones
// included, opens the edits.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("route");
  TOkvSender sender;
  FillSender(sender);
  // Declared after app and sender, so it is destroyed before them: widgets must go before
  // QApplication, and the sender tree holds a pointer to sender.
  std::unique_ptr<QWidget> window;
  if (what == QLatin1String("route")) {
    auto* frame = new TRouteEditFrame;
    // Unlike sender, these two end with the branch, before the window is shown.
    TOkvRouteArray variants;
    TOkvRouteFrameList frames;
    FillRoute(variants, frames);
    frame->SetRoute(variants, frames);
    window.reset(frame);
  } else if (what == QLatin1String("sender")) {
    auto* frame = new TFramesTreeFrame;
    // Set before RebuildTree, which is given no data of its own.
    frame->SenderData = &sender;
    frame->RebuildTree();
    window.reset(frame);
  } else if (what == QLatin1String("alarm")) {
    auto* form = new TAlarmDecodeForm;
    // Value-initialised, so the records other than 1 and 7 stay empty. Codes and texts pair by
    // position: in record 7 only 0x32 has a text.
    TAlarmDecodeRecords records{};
    records[1] = {true, {0x10, 0x10, 0x21, 0x21}, {"Вскрытие корпуса", "Корпус закрыт", "Сбой питания", "Питание восстановлено"}};
    records[7] = {true, {0x32, 0, 0, 0}, {"Превышение мощности", "", "", ""}};
    form->SetRecords(records);
    window.reset(form);
  } else {
    auto* w = new QWidget;
    auto* layout = new QFormLayout(w);
    // The edits are created without a parent; addRow hands them to w, which deletes them with the
    // window.
    auto* num = new TQZNumEdit;
    num->SetMaxValue(200);
    num->SetValueUnit(QStringLiteral("мс"));
    num->SetValue(120);
    num->SetGaugeHeight(4);
    auto* required = new TQZEdit;
    required->Common().SetRequired(true);
    auto* underline = new TQZEdit;
    underline->Common().SetEditStyle(esUnderline);
    underline->setText(QStringLiteral("подчёркнутое"));
    auto* button = new TQZButtonEdit;
    button->SetGlyphStyle(gsDirectory);
    auto* combo = new TQZComboEdit;
    combo->addItems({QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("50"), QStringLiteral("100")});
    auto* date = new TQZDateTimeEdit;
    layout->addRow(QStringLiteral("Числовое"), num);
    layout->addRow(QStringLiteral("Обязательное"), required);
    layout->addRow(QStringLiteral("Подчёркнутое"), underline);
    layout->addRow(QStringLiteral("С кнопкой"), button);
    layout->addRow(QStringLiteral("Список"), combo);
    layout->addRow(QStringLiteral("Дата"), date);
    window.reset(w);
  }
  window->resize(1100, 420);
  window->show();
  return app.exec();
}

// Shows the route editor on a route of two variants, for using it by hand:
// show_route_editor [ext N | tpl N] [SETTINGS]: N picks the extension page of
// the first variant (0..5) or opens the template window on page N (0..13).
#include <QApplication>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTimer>

#include "controller/ui/qt_user_interface.h"
#include "controller/value_codec.h"
#include "scripts/frame_cells.h"
#include "scripts/route_editor.h"
#include "scripts/ui/route_frame_editor_form.h"
#include "scripts/ui/route_template_form.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TQtUserInterface ui;
  SetUserInterface(&ui);
  const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("ext");
  const int page = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 0;
  const QTemporaryDir temp;
  const std::string settings = argc > 3 ? argv[3] : temp.filePath("show_route_editor.ini").toStdString();
  TOkvRouteWithVariants route;
  TOkvRouteFrameList frames;
  route.Variants.resize(2);
  route.Variants[1].Channel = 7;
  TTemplateValues values;
  values.Set("ModemInitEdit", "AT&F");
  values.Set("ModemPhoneEdit", "84951234567");
  AddTemplateFrames(route.Variants, frames, 0, BuildRouteTemplate(0, values, {}));
  values.Set("YQ3IPEdit", "192.168.0.1");
  values.SetNumber("YQ3LocalAddrSE", 7);
  AddTemplateFrames(route.Variants, frames, 1, BuildRouteTemplate(10, values, {}));
  values.Set("ZTK4PathEdit", "1-12-40");
  AddTemplateFrames(route.Variants, frames, 1, BuildRouteTemplate(11, values, {}));
  TRouteFrameEditorForm form(settings);
  form.NetNumber = [] { return 1; };
  form.SetRoute(route, frames);
  if (what == QStringLiteral("ext")) form.ProtoExPC()->setCurrentIndex(page);
  form.show();
  if (what == QStringLiteral("tpl")) QTimer::singleShot(300, &form, [&form, page] { form.OpenTemplates(page); });
  const int result = app.exec();
  SetUserInterface(nullptr);
  return result;
}

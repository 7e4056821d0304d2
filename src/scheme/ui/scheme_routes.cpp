/*
 * Carries out the route commands of the scheme editor: adding, editing, copying and debugging
 * change the form's working image, while opening and closing go to the current device. The
 * constructor binds the commands to the form's actions, and those that need the route editor or
 * the emulation window are bound only when the scripts supply it. A command takes its route from
 * the tree and checks it before it runs a dialog or a device call. Changes accepted in the editor
 * or the emulation window pass through RouteChanged. The route's channel must be read before such
 * a window opens, since RouteChanged compares it with the channel afterwards.
 */
#include "scheme/ui/scheme_routes.h"

#include <QAction>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>

#include <climits>
#include <string>

#include "app/app_context.h"
#include "app/script_windows.h"
#include "controller/user_interface.h"
#include "editions/okv33042_lkx.h"
#include "editions/okv33042_lkx_eprom.h"
#include "scheme/adapter_ops.h"
#include "scheme/scheme_tree.h"
#include "scheme/ui/scheme_form.h"

namespace {
// Where a new route area starts until "Подтвердить" lays it out after the adapters.
constexpr int kNewRouteAreaAddress = 32768;

// The numbers are printed as given, so the caller adds any offset first: "Канал открыт" with 1 and
// 3 gives "Канал открыт: фрейм - 1 , вариант - 3".
std::string Numbered(const char* Text, int Frame, int Variant) {
  return std::string(Text) + ": фрейм - " + std::to_string(Frame) + " , вариант - " + std::to_string(Variant);
}
}  // namespace

TSchemeRoutes::TSchemeRoutes(TSchemeForm& Form, TAppContext& Context, const TScriptWindows* Scripts)
    : QObject(&Form), form_(Form), context_(Context) {
  // Text goes in as the suggested answer and is changed only on OK, so a cancelled box leaves the
  // caller's text alone.
  AskCopyCount = [this](const QString& Prompt, QString& Text) {
    bool ok = false;
    const QString text = QInputDialog::getText(&form_, QStringLiteral("Копирование маршрута"), Prompt,
                                               QLineEdit::Normal, Text, &ok);
    if (ok) Text = text;
    return ok;
  };
  // These two flags settle once which commands are installed. The lambdas below keep the Scripts
  // pointer itself, so the struct must outlive this object.
  const bool editor = Scripts && Scripts->EditRoute;
  const bool emulation = Scripts && Scripts->EmulateRoute;
  if (editor)
    EditRoute = [Scripts](TOkvRoutes& Routes, int Route) {
      // The slot is looked up again at each call: an emptied one counts as a cancelled window
      // instead of throwing std::bad_function_call.
      return Scripts->EditRoute && Scripts->EditRoute(Routes, Route);
    };
  if (emulation)
    DebugRoute = [Scripts](TOkvRouteArray& Variants, TOkvRouteFrameList& Frames) {
      return Scripts->EmulateRoute && Scripts->EmulateRoute(Variants, Frames);
    };
  // Adding a route opens the editor on it: without the editor a new route
  // would stay empty, so adding goes with editing.
  if (editor) {
    form_.InstallAction(form_.AddRouteAction, [this] { AddRouteActionExecute(); });
    form_.InstallAction(form_.EditRouteAction, [this] { EditRouteActionExecute(); });
  }
  form_.InstallAction(form_.CopyRouteAction, [this] { CopyRouteActionExecute(); });
  form_.InstallAction(form_.OpenRouteAction, [this] { OpenRouteActionExecute(); });
  form_.InstallAction(form_.CloseRouteAction, [this] { CloseRouteActionExecute(); });
  form_.InstallAction(form_.CopyExtParamsItem, [this] { CopyExtParamsItemClick(); });
  if (emulation) {
    form_.DebugRouteButton->setProperty("installed", true);
    connect(form_.DebugRouteButton, &QPushButton::clicked, this, &TSchemeRoutes::DebugRouteButtonClick);
  }
  form_.ApplyRouteStates();
}

int TSchemeRoutes::SelectedRoute() const {
  // Only the first selected node counts. With 3 routes an index of 2 is returned and 3 gives -1.
  // An image without a route area also gives -1, so a caller that gets 0 or more may dereference
  // Routes.
  const std::vector<TSchemeNode*> nodes = form_.SelectedNodes();
  if (nodes.empty() || !nodes.front()->Is(SchemeNodeKind::Route)) return -1;
  const TOkvRoutes* routes = form_.WorkImage->Routes.get();
  const int route = nodes.front()->Data.Index;
  return routes && route >= 0 && route < routes->Count() ? route : -1;
}

// The limit quoted is the form's adapter maximum, the same figure that adding and copying compare
// the route count with.
void TSchemeRoutes::ShowRouteLimit() const {
  UserInterface().MessageBox("Создание маршрута невозможно.\r\nДостигнуто максимальное количество маршрутов - " +
                                 std::to_string(form_.MaxAdapterCount()),
                             "", mb::Ok);
}

void TSchemeRoutes::AddRouteActionExecute() {
  const std::vector<TSchemeNode*> nodes = form_.SelectedNodes();
  if (nodes.empty()) return;
  // Whatever kind of node is selected, the climb to its topmost ancestor gives the node whose
  // index becomes the new route's channel.
  const TSchemeNode* channel = nodes.front();
  while (channel->Parent) channel = channel->Parent;
  TOkv33042LKXEprom& image = *form_.WorkImage;
  // An image without routes may hold no route area, so one is made before Count is asked.
  if (!image.Routes) image.Routes = std::make_unique<TOkvRoutes>(kNewRouteAreaAddress, true);
  if (image.Routes->Count() >= form_.MaxAdapterCount()) {
    ShowRouteLimit();
    return;
  }
  const int route = image.Routes->AddRoute();
  // This relies on AddRoute giving the new route at least one variant.
  image.Routes->Routes[static_cast<size_t>(route)].Variants.front().Channel = channel->Data.Index;
  // At once, not posted: the editor opens on the new route's node.
  form_.RebuildTree(route, SchemeNodeKind::Route);
  // The editor takes the selected route, so the rebuild has to select the new node first.
  // Cancelling the editor leaves the added route in the image, as nothing here takes it out again.
  EditRouteActionExecute();
}

void TSchemeRoutes::EditRouteActionExecute() {
  const int route = SelectedRoute();
  if (route < 0 || !EditRoute) return;
  TOkvRoutes& routes = *form_.WorkImage->Routes;
  const int channel = RouteChannel(*form_.WorkImage, route);
  if (!EditRoute(routes, route)) return;
  RouteChanged(route, channel);
}

void TSchemeRoutes::RouteChanged(int Route, int OldChannel) {
  // Its adapters go where the controller puts them: on its first variant's
  // channel and coprocessor.
  FollowRoutes(*form_.WorkImage);
  // A route given another channel stands under that channel's node.
  if (RouteChannel(*form_.WorkImage, Route) != OldChannel)
    form_.RebuildTree(Route, SchemeNodeKind::Route);
  else
    form_.ShowRouteDescription(Route);
}

void TSchemeRoutes::CopyRouteActionExecute() {
  const int route = SelectedRoute();
  if (route < 0) return;
  TOkvRoutes& routes = *form_.WorkImage->Routes;
  // With a maximum of 100 and 97 routes, 3 places are free, and the prompt names that number.
  const int free = form_.MaxAdapterCount() - routes.Count();
  if (free <= 0) {
    ShowRouteLimit();
    return;
  }
  QString text = QStringLiteral("1");
  if (!AskCopyCount || !AskCopyCount(QStringLiteral("Введите количество копий (не более %1): ").arg(free), text))
    return;
  bool number = false;
  int count = text.trimmed().toInt(&number);
  // Text that is no number, or too large for an int, ends the command quietly, as -1 does. Zero
  // and the other negative numbers stop at the check further down.
  if (!number || count == -1) return;
  // Asking for 5 copies with 3 places free offers 3, and only OK goes on with that number.
  if (count > free) {
    if (UserInterface().MessageBox("Возможно создать только " + std::to_string(free), "Подтверждение",
                                   mb::OkCancel | mb::IconQuestion) != mb::IdOk)
      return;
    count = free;
  }
  if (count < 1) return;
  int last = -1;
  // The original is the source on each pass, not the copy before it. The count is at least 1 here,
  // so last holds a real result when the rebuild selects it.
  for (int i = 0; i < count; ++i) last = routes.DuplicateRoute(route);
  form_.PostRebuildTree(last, SchemeNodeKind::Route);
}

void TSchemeRoutes::OpenRouteActionExecute() { ExecuteRoute(0); }

void TSchemeRoutes::CloseRouteActionExecute() { ExecuteRoute(1); }

// The node's index goes to the device without SelectedRoute's check against the working image,
// because the route executed is the controller's own.
void TSchemeRoutes::ExecuteRoute(int Action) {
  const std::vector<TSchemeNode*> nodes = form_.SelectedNodes();
  if (nodes.empty() || !nodes.front()->Is(SchemeNodeKind::Route)) return;
  TOkv33042LKX* device = context_.CurrentDevice();
  if (!device) return;
  const bool open = Action == 0;
  // A reply too short to hold them leaves these as they are.
  constexpr int kNotSaid = INT_MIN;
  int frame = kNotSaid;
  int variant = kNotSaid;
  bool done = false;
  {
    // The inner block ends the progress scope before any of the messages below is shown.
    TProgressScope progress(context_.Progress, device, open ? "Открытие канала" : "Закрытие канала", 0, 2);
    done = device->ExecuteRoute(nodes.front()->Data.Index, 255, Action, 2, frame, variant);
  }
  std::string text;
  if (done) {
    // The device counts frames and variants from 0 and the message from 1: frame 0, variant 2 is
    // reported as 1 and 3.
    text = Numbered(open ? "Канал открыт" : "Канал закрыт", frame + 1, variant + 1);
  } else if (device->LastResult().Code != 0) {
    device->ShowError(open ? "Ошибка открытия канала" : "Ошибка закрытия канала", "", mb::Ok | mb::IconError, {0, 6});
    return;
  } else if (frame == kNotSaid || variant == kNotSaid) {
    // One missing number is enough to leave both out of the message.
    text = open ? "Канал не открыт" : "Канал не закрыт";
  } else {
    text = open ? Numbered("Канал не открыт", frame + 2, variant) : Numbered("Канал не закрыт", frame + 1, variant + 1);
  }
  UserInterface().MessageBox(text, "", mb::Ok);
}

void TSchemeRoutes::DebugRouteButtonClick() {
  if (!DebugRoute || !form_.WorkImage->Routes) return;
  TOkvRoutes& routes = *form_.WorkImage->Routes;
  // The focused node comes before the selection here; the first selected node serves only when no
  // node has the focus.
  const TSchemeNode* node = form_.FocusedNode();
  if (!node) {
    const std::vector<TSchemeNode*> nodes = form_.SelectedNodes();
    if (!nodes.empty()) node = nodes.front();
  }
  if (!node || !node->Is(SchemeNodeKind::Route)) return;
  const int route = node->Data.Index;
  if (route < 0 || route >= routes.Count()) return;
  const int channel = RouteChannel(*form_.WorkImage, route);
  // The window gets this route's variants but the frame list of the whole route area, so an
  // accepted change of the frames is not confined to this route.
  if (DebugRoute(routes.Routes[static_cast<size_t>(route)].Variants, routes.Frames)) RouteChanged(route, channel);
}

void TSchemeRoutes::CopyExtParamsItemClick() {
  // A disabled item stops the command here as well, however the method is called.
  if (!form_.CopyExtParamsItem->isEnabled()) return;
  // The shown adapter is the source: its page stays as it is.
  CopyExtParams(*form_.WorkImage, form_.CurrentAdapter, form_.SelectedAdapters);
}

#pragma once
// The scheme editor's route operations, connected to the window's actions:
// adding, editing, copying and debugging a route of the working image,
// opening and closing a route stored in the controller, and the family copy
// item of the tree's menu. The route editor and the emulation window are the
// scripts subsystem's; the editor reaches them through the main window.
#include <QObject>
#include <QString>

#include <functional>

#include "controller/routes.h"

class TAppContext;
class TSchemeForm;
struct TScriptWindows;

class TSchemeRoutes : public QObject {
  Q_OBJECT

 public:
  // Connects the operations to Form, which owns the object. Scripts gives
  // the route editor and the emulation window; without them (nullptr or an
  // empty slot) editing and "Отладка" stay disabled.
  TSchemeRoutes(TSchemeForm& Form, TAppContext& Context, const TScriptWindows* Scripts);

  void AddRouteActionExecute();
  void EditRouteActionExecute();
  void CopyRouteActionExecute();
  void OpenRouteActionExecute();
  void CloseRouteActionExecute();
  void DebugRouteButtonClick();
  void CopyExtParamsItemClick();

  // The route editor on route Route of Routes, modal; true on OK with the
  // route's variants, the frames and their extensions written back.
  std::function<bool(TOkvRoutes& Routes, int Route)> EditRoute;
  // The emulation window on a route's variants and the shared frames,
  // modal; true on OK with both written back.
  std::function<bool(TOkvRouteArray& Variants, TOkvRouteFrameList& Frames)> DebugRoute;
  // The input box "Копирование маршрута" with Prompt and the text "1": the
  // text typed, or false when cancelled (tests answer it).
  std::function<bool(const QString& Prompt, QString& Text)> AskCopyCount;

 private:
  // Opens (0) or closes (1) the selected route in the controller and says how it went.
  void ExecuteRoute(int Action);
  // After the route editor or the emulation window changed route Route,
  // which stood on OldChannel.
  void RouteChanged(int Route, int OldChannel);
  // The first selected node's route number, or -1 when it is not a route.
  int SelectedRoute() const;
  // Says that no route can be added: the maximum is reached.
  void ShowRouteLimit() const;

  TSchemeForm& form_;
  TAppContext& context_;
};

#pragma once
// "Шаблоны звеньев маршрутов": one page per device whose open and close frames
// a route template builds. "Применить" builds the active page's frames through
// Build; a refusal (equal adapter addresses, a wrong IP address, a path entry
// too big) is shown and the window stays. Every field and the active page are
// kept in the settings file.
#include <QDialog>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "scripts/route_templates.h"

class QCheckBox;
class QTabWidget;
class TFormStorage;

class TRouteTemplateForm : public QDialog {
  Q_OBJECT
 public:
  TRouteTemplateForm(const std::string& SettingsFile, QWidget* Parent = nullptr);
  ~TRouteTemplateForm() override;

  // Shows page Page (-1: the last one shown) modally; true after "Применить"
  // with Result holding the frames.
  bool Execute(int Page);
  void SetPage(int Page);
  int ActivePage() const;
  // The shown values of every page.
  TTemplateValues Values() const;
  // The control of a field, by its key.
  QWidget* Control(std::string_view Key) const;

  // Builds the active page's frames; the route editor sets it.
  std::function<TTemplateFrames(int Page, const TTemplateValues& Values)> Build;
  TTemplateFrames Result;

  QTabWidget* PageControl() const { return pages_; }
  void ApplyButtonClick();

 private:
  void SetValue(const TTemplateField& Field, const std::string& Text);
  void UpdateStates();

  QTabWidget* pages_;
  std::map<std::string, QWidget*, std::less<>> controls_;
  std::unique_ptr<TFormStorage> storage_;
};

#pragma once
// Shared pieces of the suite window tests and harnesses: a login that takes
// the first registered database, the main window logged in to a database the
// suite's tool made, an answer to a modal dialog that closes it even when
// a check inside fails, so a failure cannot hang the run, and an image's
// adapter of a type with every value selected.
#include <QScopeGuard>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "app/app_context.h"
#include "app/secret_store.h"
#include "app/ui/dialog_test_support.h"
#include "app/ui/main_form.h"
#include "editions/okv33042_lkx_eprom.h"
#include "suite/sqlite/sqlite_suite.h"
#include "suite/sqlite/suite_fixture.h"
#include "suite/suite_session.h"
#include "suite/tool/suite_tool.h"
#include "suite/ui/suite_commands.h"

namespace suitetest {

class TAutoLogin : public TSuiteLoginDialog {
 public:
  bool Execute(const TDBInfoArray& Databases, const std::string&, TSuiteLoginAnswer& Answer) override {
    const TDBInfoRec& db = Databases.at(0);
    Answer.Section = db.Section;
    Answer.DatabaseName = db.Name;
    Answer.ConnectionData = db.ConnectionData;
    Answer.Clsid = db.Clsid;
    Answer.User = suite_fixture::kUser;
    Answer.Password = std::string(suite_fixture::kPassword);
    return true;
  }
};

template <class T>
void AnswerModal(std::function<void(T*)> Answer) {
  dialogtest::AnswerModal<T>([Answer](T* Dialog) {
    const auto close = qScopeGuard([Dialog] {
      if (Dialog->isVisible()) Dialog->reject();
    });
    Answer(Dialog);
  });
}

// A database "Котельные" registered in Folder/suite by the suite's tool, with
// the fixture's user; the main window logged in to it, its controller the
// program's current one and the suite's commands installed. The image check
// passes unless AnalyseImage is replaced. Prepare is left to the caller.
// Classes: the suite's driver and device classes (the SQLite suite's own
// unless a test gives others).
class TSuiteMainWindow {
 public:
  explicit TSuiteMainWindow(const std::string& Folder, TSuiteClassTable Classes = SqliteSuiteClasses()) {
    const auto at = [&](const char* Name) { return (std::filesystem::path(Folder) / Name).string(); };
    SetPasswordHashLimits(MinimalHashLimits());
    Database = at("plant.db");
    std::ostringstream out, err;
    if (RunSuiteTool({"init", "--suite-dir", at("suite"), "--database", Database, "--name", "Котельные"}, -1, out, err) != 0)
      throw std::runtime_error("suite init: " + err.str());
    TSqliteSuiteAdmin(Database).AddUser(suite_fixture::kUser, suite_fixture::kPassword);
    Context = std::make_unique<TAppContext>(at("key"));
    Context->SettingsFile = at("tunedesk.ini");
    Suite = std::make_unique<TElmarisSuiteLink>(*Context, std::move(Classes));
    Suite->LoginDialog = std::make_shared<TAutoLogin>();
    std::string section;
    if (!Suite->OpenSuiteSession(section)) throw std::runtime_error("suite login");
    Form = std::make_unique<TMainForm>(*Context);
    Form->Suite = Suite.get();
    Context->SetCurrentDevice(&Form->Okv33042LKX());
    Form->AnalyseImage = [](bool) { return true; };
    Form->HooksChanged();
    InstallSuiteCommands(*Form, *Context);
  }
  ~TSuiteMainWindow() {
    Form.reset();
    Context->SetCurrentDevice(nullptr);
    Suite->CloseSuiteSession();
    Suite.reset();
    SetPasswordHashLimits(InteractiveHashLimits());
  }
  TSuiteMainWindow(const TSuiteMainWindow&) = delete;
  TSuiteMainWindow& operator=(const TSuiteMainWindow&) = delete;

  std::string Database;
  std::unique_ptr<TAppContext> Context;
  std::unique_ptr<TElmarisSuiteLink> Suite;
  std::unique_ptr<TMainForm> Form;
};

// Adapter Index of E becomes one of Type with every value selected.
inline void SetAdapter(TOkv33042LKXEprom& E, int Index, int Type) {
  auto a = CreateAdapterOfType(Type, &E);
  for (int i = 0; i < a->ParamCount; ++i) a->Parameters[static_cast<size_t>(i)].Selected = 1;
  E.Adapters[static_cast<size_t>(Index)] = std::move(a);
}

}  // namespace suitetest

#include "suite/ui/suite_commands.h"

#include "app/ui/main_form.h"
#include "suite/suite_session.h"
#include "suite/ui/login_form.h"
#include "suite/ui/progress_form.h"

void InstallSuiteCommands(TMainForm& Form, TAppContext&) {
  EnsureProgressForm(&Form);
  if (auto* suite = dynamic_cast<TElmarisSuiteLink*>(&Form.SuiteLink()); suite != nullptr && !suite->LoginDialog)
    suite->LoginDialog = std::make_shared<TQtSuiteLoginDialog>();
}

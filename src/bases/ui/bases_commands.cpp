#include "bases/ui/bases_commands.h"

#include "app/app_context.h"
#include "app/ui/main_form.h"
#include "bases/ui/db_conf_form.h"
#include "editions/okv33042_lkx.h"

bool EditDatabases(TOkv33042LKEprom& Image, QWidget* Parent) {
  TDBConfForm form(Parent);
  form.Init(Image);
  if (form.exec() != QDialog::Accepted) return false;
  Image.Assign(form.Eprom());
  return true;
}

void InstallBasesCommands(TMainForm& Form, TAppContext& Context) {
  // The current controller's image, edited in place only by an accepted dialog.
  auto editCurrent = [&Form, &Context] {
    TOkv33042LKX* device = Context.CurrentDevice();
    return device != nullptr && device->Eprom() != nullptr && EditDatabases(*device->Eprom(), &Form);
  };
  Form.InstallCommand("ConfigDBAction", [&Form, editCurrent] {
    if (!editCurrent()) return;
    if (Form.AnalyseImage) Form.AnalyseImage(false);
    Form.RefreshBaseMenus();
  });
  Form.ReportRepairs.EditDatabases = [&Form](TOkv33042LKXEprom& Copy) { return EditDatabases(Copy, &Form); };
  Form.NavigatorSteps.EditDatabases = editCurrent;
}

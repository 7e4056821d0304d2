#include "scripts/ui/scripts_commands.h"

#include <QPointer>
#include <QShortcut>

#include <memory>

#include "adapters/meter_passwords.h"
#include "app/app_context.h"
#include "app/ui/main_form.h"
#include "common/file_io.h"
#include "common/ini_document.h"
#include "editions/okv33042_lkx.h"
#include "link/socket_port.h"
#include "scripts/ui/term_form.h"

namespace {

// The windows the commands share for the main window's life.
struct TScriptsState {
  std::unique_ptr<TTermForm> Terminal;
};

// The PSC test password from the settings file's default passwords (protected).
void LoadPscTestPassword(const TAppContext& Context) {
  const auto text = ReadWholeFile(Context.SettingsFile);
  if (!text) return;
  IniDocument ini;
  ini.Parse(*text);
  const auto stored = ini.Value("DefaultPasswords", kPscTestPasswordSetting.Key);
  if (!stored) return;
  if (const auto value = Context.Secrets().Unprotect(*stored)) SetMeterDefaultPassword(kPscTestPasswordSetting, *value);
}

}  // namespace

void InstallScriptsCommands(TMainForm& Form, TAppContext& Context) {
  auto state = std::make_shared<TScriptsState>();
  Form.KeepWithWindow(state);
  TMainForm* form = &Form;
  TAppContext* context = &Context;
  std::weak_ptr<TScriptsState> weak = state;
  Form.ScriptWindows.ShowTerminal = [form, context, weak] {
    auto s = weak.lock();
    if (!s) return;
    if (!s->Terminal) {
      LoadPscTestPassword(*context);
      s->Terminal = std::make_unique<TTermForm>(form->CommPort(), &form->Okv33042LKX(), context->SettingsFile, form);
      s->Terminal->EditPortSettings = [form] {
        if (form->EditPortSettings) form->EditPortSettings();
      };
    }
    s->Terminal->show();
    s->Terminal->raise();
    s->Terminal->activateWindow();
  };
  Form.InstallCommand(QStringLiteral("TermAction"), [form] { form->ScriptWindows.ShowTerminal(); });
  // The command has no menu item (a hidden action), so the window keeps its
  // key itself: an invisible action takes no key. Expert mode only.
  auto* key = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+J")), &Form);
  key->setObjectName(QStringLiteral("TermShortcut"));
  QObject::connect(key, &QShortcut::activated, &Form, [form, context] {
    if (context->ExpertMode) form->ScriptWindows.ShowTerminal();
  });
}

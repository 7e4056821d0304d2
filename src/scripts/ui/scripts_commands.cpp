#include "scripts/ui/scripts_commands.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QShortcut>

#include <memory>

#include "adapters/meter_passwords.h"
#include "app/app_context.h"
#include "app/ui/main_form.h"
#include "common/file_io.h"
#include "common/ini_document.h"
#include "controller/ui/beside_modal.h"
#include "controller/ui/opener_window.h"
#include "editions/okv33042_lkx.h"
#include "editions/okv33042_lkx_eprom.h"
#include "link/socket_port.h"
#include "scripts/ui/modem_init_vars_form.h"
#include "scripts/ui/modem_settings_form.h"
#include "scripts/ui/paas_form.h"
#include "scripts/ui/route_edit_frame.h"
#include "scripts/ui/route_frame_editor_form.h"
#include "scripts/ui/sender_debug_form.h"
#include "scripts/ui/sender_form.h"
#include "scripts/ui/term_form.h"

namespace {

// The windows the commands share for the main window's life: children of the
// main window, each standing over whichever window opens it.
struct TScriptsState {
  std::unique_ptr<TTermForm> Terminal;
  std::unique_ptr<TRouteFrameEditorForm> RouteEditor;
  QPointer<TModemSettingsForm> ModemSettings;
  QPointer<TPAASForm> Paas;
  std::unique_ptr<TSenderForm> SenderEditor;
  // Declared last, so it goes first: its transit port works through the controller.
  std::unique_ptr<TSenderDebugForm> Emulation;
};

// A kept dialog, modal over the window that asks for it; its owner stays the
// main window (see StandOver).
int ExecOver(QDialog& Dialog, TMainForm& Form) {
  StandOver(Dialog, OpeningWindow(&Form));
  return Dialog.exec();
}

// The one emulation window, made on first use.
TSenderDebugForm& EmulationWindow(TScriptsState& State, TMainForm& Form, TAppContext& Context) {
  if (!State.Emulation) {
    auto w = std::make_unique<TSenderDebugForm>(Form.CommPort(), Form.Okv33042LKX(), Context.SettingsFile, &Form);
    TOkv33042LKX* device = &Form.Okv33042LKX();
    w->ChannelLine = [device](int Channel, int& Speed, int& Format) {
      const TOkv33042LKXEprom* image = device->Eprom();
      if (!image) return false;
      Speed = Channel == 0 ? image->Channel1Speed : image->AuxChannelSpeed;
      Format = Channel == 0 ? image->Channel1Format : image->AuxChannelFormat;
      return true;
    };
    w->ConfiguredSenderChannel = [device] { return device->Eprom() ? device->Eprom()->Sender.Channel : 0; };
    w->EmulationPeriod = [device](int& Base, int& Count) {
      if (const TOkv33042LKXEprom* image = device->Eprom()) {
        Base = image->ModemPeriodUnit;
        Count = image->ModemPeriod;
      }
    };
    TMainForm* form = &Form;
    w->EditPortSettings = [form] {
      if (form->EditPortSettings) form->EditPortSettings();
    };
    w->BaseRecordCounts = [device] {
      std::array<int, 8> counts{};
      if (const TOkv33042LKXEprom* image = device->Eprom())
        for (size_t b = 0; b < counts.size() && b < image->Bases.size(); ++b)
          counts[b] = image->Bases[b].MaxRecords;
      return counts;
    };
    w->setWindowModality(Qt::WindowModal);
    State.Emulation = std::move(w);
  }
  return *State.Emulation;
}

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

// "Настройка инициализации модема": the dialog edits a copy of the current
// image; on OK the image takes it and is analysed with placement.
void EditModemSettings(TScriptsState& State, TMainForm& Form, TAppContext& Context) {
  TOkv33042LKX* device = Context.CurrentDevice();
  if (device == nullptr || device->Eprom() == nullptr) return;
  if (State.ModemSettings.isNull()) {
    State.ModemSettings = new TModemSettingsForm(Context.SettingsFile, &Context.Secrets(), &Form);
    TMainForm* form = &Form;
    State.ModemSettings->ModemInitVarsForm()->EmulateModemInit = [form](TModemInitVariantArray& Variants,
                                                                         TModemInitFrameList& Frames) {
      return form->ScriptWindows.EmulateModemInit && form->ScriptWindows.EmulateModemInit(Variants, Frames);
    };
  }
  TModemSettingsForm& dialog = *State.ModemSettings;
  dialog.AdapterListAddress = device->GetAdapterListAddress();
  dialog.Init(*device->Eprom());
  if (ExecOver(dialog, Form) != QDialog::Accepted) return;
  device->Eprom()->Assign(dialog.ImageCopy());
  if (Form.AnalyseImage) Form.AnalyseImage(true);
}

// "ПАС": the analysis program descriptor; true when OK copied it back.
bool EditPAAS(TScriptsState& State, TMainForm& Form, TAppContext& Context) {
  TOkv33042LKX* device = Context.CurrentDevice();
  if (device == nullptr || device->Eprom() == nullptr) return false;
  if (State.Paas.isNull()) State.Paas = new TPAASForm(&Form);
  State.Paas->Init(device->Eprom()->ProgramDesc);
  if (ExecOver(*State.Paas, Form) != QDialog::Accepted) return false;
  device->Eprom()->ProgramDesc = State.Paas->Desc;
  return true;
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
      s->Terminal->ProgressWindow = [context] { return context->Progress; };
      // The dialog goes back to the main window, its owner; the user was in
      // the terminal, which gets activation back. A settings dialog that was
      // open already and came forward instead keeps it.
      s->Terminal->EditPortSettings = [form, weak] {
        if (form->EditPortSettings) form->EditPortSettings();
        if (QApplication::activeModalWidget() != nullptr) return;
        if (auto back = weak.lock(); back && back->Terminal && back->Terminal->isVisible()) {
          back->Terminal->raise();
          back->Terminal->activateWindow();
        }
      };
      // The main window's own window: the window manager keeps it over the
      // main window, whichever of them was shown or activated last; it stays
      // usable beside the modal windows.
      KeepUsableBesideModalWindows(*s->Terminal, form);
    }
    s->Terminal->show();
    s->Terminal->raise();
    s->Terminal->activateWindow();
  };
  Form.ScriptWindows.EmulateSender = [form, context, weak](TOkvSender& Sender) {
    auto s = weak.lock();
    if (!s) return false;
    TSenderDebugForm& w = EmulationWindow(*s, *form, *context);
    w.SetSender(Sender);
    if (ExecOver(w, *form) != QDialog::Accepted) return false;
    AssignOkvSender(Sender, w.Sender());
    return true;
  };
  Form.ScriptWindows.EmulateModemInit = [form, context, weak](TModemInitVariantArray& Variants,
                                                               TModemInitFrameList& Frames) {
    auto s = weak.lock();
    if (!s) return false;
    TSenderDebugForm& w = EmulationWindow(*s, *form, *context);
    w.SetModemInit(Variants, Frames);
    if (ExecOver(w, *form) != QDialog::Accepted) return false;
    Frames.Assign(*w.ModemInitFrm()->Frames());
    Variants = w.ModemInitFrm()->Variants;
    return true;
  };
  Form.ScriptWindows.EmulateRoute = [form, context, weak](TOkvRouteArray& Variants, TOkvRouteFrameList& Frames) {
    auto s = weak.lock();
    if (!s) return false;
    TSenderDebugForm& w = EmulationWindow(*s, *form, *context);
    w.SetRoute(Variants, Frames);
    if (ExecOver(w, *form) != QDialog::Accepted) return false;
    Frames.Assign(*w.RouteEditFrame()->Frames());
    Variants = w.RouteEditFrame()->Variants;
    return true;
  };
  Form.ScriptWindows.EditRoute = [form, context, weak](TOkvRoutes& Routes, int Route) {
    auto s = weak.lock();
    if (!s || Route < 0 || Route >= Routes.Count()) return false;
    if (!s->RouteEditor) {
      auto w = std::make_unique<TRouteFrameEditorForm>(context->SettingsFile, form);
      w->setWindowModality(Qt::WindowModal);
      TOkv33042LKX* device = &form->Okv33042LKX();
      w->NetNumber = [device] { return device->Eprom() ? static_cast<int>(device->Eprom()->NetAddress) : 0; };
      w->Emulate = [form](TOkvRouteArray& Variants, TOkvRouteFrameList& Frames) {
        return form->ScriptWindows.EmulateRoute && form->ScriptWindows.EmulateRoute(Variants, Frames);
      };
      s->RouteEditor = std::move(w);
    }
    TRouteFrameEditorForm& w = *s->RouteEditor;
    w.SetRoute(Routes.Routes[static_cast<size_t>(Route)], Routes.Frames);
    if (ExecOver(w, *form) != QDialog::Accepted) return false;
    Routes.Routes[static_cast<size_t>(Route)].Variants = w.Variants;
    Routes.Frames.Assign(*w.Frames());
    Routes.CopyExtensionsToFrames();
    return true;
  };
  // "Рассылка": the sender dialog (made once) on the controller's image; on
  // OK the sender is copied into the image, which is analysed again.
  const auto editSender = [form, context, weak] {
    auto s = weak.lock();
    TOkv33042LKX* device = &form->Okv33042LKX();
    if (!s || !device->Eprom()) return;
    if (!s->SenderEditor) {
      auto w = std::make_unique<TSenderForm>(context->SettingsFile, &context->Secrets(), form);
      w->setWindowModality(Qt::WindowModal);
      w->NetNumber = [device] { return device->Eprom() ? static_cast<int>(device->Eprom()->NetAddress) : 0; };
      w->Emulate = [form](TOkvSender& Sender) {
        return form->ScriptWindows.EmulateSender && form->ScriptWindows.EmulateSender(Sender);
      };
      s->SenderEditor = std::move(w);
    }
    TSenderForm& w = *s->SenderEditor;
    w.Init(*device->Eprom());
    if (ExecOver(w, *form) != QDialog::Accepted || !device->Eprom()) return;
    AssignOkvSender(device->Eprom()->Sender, w.Sender());
    if (form->AnalyseImage) form->AnalyseImage(false);
    form->UpdateImageIndicators();
  };
  Form.InstallCommand(QStringLiteral("SenderAction"), editSender,
                      [form] { return form->Okv33042LKX().Eprom() != nullptr; });
  Form.ReportRepairs.EditSender = editSender;
  if (auto* label = Form.findChild<QLabel*>(QStringLiteral("SenderLabel"))) {
    struct TClick : QObject {
      std::function<void()> Run;
      bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::MouseButtonRelease && Run) Run();
        return false;
      }
    };
    auto* click = new TClick;
    click->setParent(label);
    click->Run = editSender;
    label->installEventFilter(click);
    label->setCursor(Qt::PointingHandCursor);
  }
  Form.InstallCommand(QStringLiteral("TermAction"), [form] { form->ScriptWindows.ShowTerminal(); });
  Form.InstallCommand(QStringLiteral("ModemSettingsAction"), [form, context, weak] {
    if (auto s = weak.lock()) EditModemSettings(*s, *form, *context);
  });
  Form.InstallCommand(QStringLiteral("PAASAction"), [form, context, weak] {
    auto s = weak.lock();
    if (s && EditPAAS(*s, *form, *context) && form->AnalyseImage) form->AnalyseImage(false);
  });
  // The analysis report analyses again itself after its repair.
  Form.ReportRepairs.EditPAAS = [form, context, weak] {
    if (auto s = weak.lock()) EditPAAS(*s, *form, *context);
  };
  // The command has no menu item (a hidden action), so the window keeps its
  // key itself: an invisible action takes no key. Expert mode only.
  auto* key = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+J")), &Form);
  key->setObjectName(QStringLiteral("TermShortcut"));
  QObject::connect(key, &QShortcut::activated, &Form, [form, context] {
    if (context->ExpertMode) form->ScriptWindows.ShowTerminal();
  });
}

// Shows the modem settings dialog (over an image with simple initialisation
// strings), the modem initialisation editor (two variants from templates),
// the GPRS and connection parameter dialogs and the analysis program dialog,
// for looking at them by hand:
// show_modem_windows [settings|extended|editor|gprs|yq2|paas] SETTINGS_FILE
#include <QApplication>
#include <QTemporaryDir>
#include <QString>
#include <QTabBar>

#include "app/secret_store.h"
#include "editions/okv33042_lkx_eprom.h"
#include "scripts/modem_init_edit.h"
#include "scripts/ui/gprs_settings_form.h"
#include "scripts/ui/modem_init_vars_form.h"
#include "scripts/ui/modem_settings_form.h"
#include "scripts/ui/paas_form.h"

// One modal dialog runs per start, and the exit code tells how it ended: 0 when accepted, 1
// otherwise. The image and the initialisation are built in every mode, though a mode uses at most
// one of them.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("settings");
  // Has to outlive the dialogs: its destructor removes the directory, and with it the default
  // settings file. A file named in the second argument stays.
  const QTemporaryDir temp;
  const std::string settings = argc > 2 ? argv[2] : temp.filePath("show_modem_windows.ini").toStdString();
  TSecretStore secrets(settings + ".key");

  TOkv33042LKXEprom image;
  image.ModemChannels = 1;
  image.ModemPeriodUnit = 2;
  image.ModemPeriod = 1;
  image.ModemControlType = true;
  image.ModemSignalActive = true;
  image.ModemOffTime = 4000;
  image.ModemOnDelay = 2200;
  image.ModemInitDelimiter = 0x0D;
  image.ModemInitDelay = 50;
  // Each of the three commands ends with \r, the same byte as the 0x0D in ModemInitDelimiter.
  image.ModemInitText = "ATZ\rAT&F\rAT+CSTT=\"internet\",\"\",\"\"\r";
  if (what == "extended") {
    image.ExtendedModemInit = true;
    image.ModemInitText.clear();
  }

  TModemInitialization init(0);
  // Gives the template a first variant to work on, at index 0.
  init.Variants.resize(1);
  TModemTemplateParams p;
  p.ApnName = "internet";
  ApplyModemTemplate(init, 0, ModemTemplateLists(0, p));

  if (what == "settings" || what == "extended") {
    TModemSettingsForm f(settings, &secrets);
    f.Init(image);
    return f.exec() == QDialog::Accepted ? 0 : 1;
  }
  if (what == "editor") {
    TModemInitVarsForm f(settings, &secrets);
    f.SetModemInit(init);
    // Tabs count from 0, so this picks the second one, after SetModemInit has loaded the data.
    f.TabControl->setCurrentIndex(1);
    return f.exec() == QDialog::Accepted ? 0 : 1;
  }
  if (what == "gprs") {
    TGPRSSettingsForm f(settings, &secrets);
    return f.Execute(false) ? 0 : 1;
  }
  if (what == "yq2") {
    TModInitFrameParamForm f(settings);
    return f.exec() == QDialog::Accepted ? 0 : 1;
  }
  // Reached by "paas" and by any word not matched above.
  TPAASForm f;
  TProgrammDesc d;
  d.MemoryKind = 2;
  d.ProgramAddress = 0xC000;
  d.ProgramSize = 5000;
  // If RegisterSize is in bytes, 255 registers of 8 take 2040 bytes and end at 0x17F7, just below
  // the counters at 0x1800.
  d.RegistersAddress = 0x1000;
  d.MaxRegisters = 255;
  d.RegisterSize = 8;
  d.CountersAddress = 0x1800;
  d.MaxCounters = 255;
  d.AutoStart = true;
  d.ClearDP = true;
  f.Init(d);
  return f.exec() == QDialog::Accepted ? 0 : 1;
}

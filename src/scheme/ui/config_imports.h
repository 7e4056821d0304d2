#pragma once
// The configuration imports of the main window: "Импорт конфигурации PLCII"
// (concentrator task files with the options dialog), "Импорт конфигурации LK"
// and "Импорт конфигурации Apator WMBUS". Each adds to or replaces the
// current controller's image, then the controller panel is refreshed.
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

#include "scheme/config_import.h"

class QCheckBox;
class QComboBox;
class QFileDialog;
class QPushButton;
class QSpinBox;
class TAppContext;
class TMainForm;
class TOkv33042LKXEprom;

// "Настройки импорта конфигурации PLCII": the bases the meters go to, the
// speed of the link to the concentrator and the month archives.
class TPLCIIImportOptionsForm : public QDialog {
  Q_OBJECT

 public:
  explicit TPLCIIImportOptionsForm(QWidget* Parent = nullptr);
  QSpinBox* PeriodicBaseNumSE = nullptr;
  QSpinBox* ArchiveBaseNumSE = nullptr;
  QComboBox* BaudRateComboBox = nullptr;
  QCheckBox* CreateArchCB = nullptr;
  QPushButton* OKButton = nullptr;
  // The choices as the import takes them.
  TPlcImportOptions Options() const;
};

class TConfigImports : public QObject {
  Q_OBJECT

 public:
  // Owned by Form; the dialogs are made on first use and kept with it.
  TConfigImports(TMainForm& Form, TAppContext& Context);

  void ImportPlcTaskFiles();
  // True when the image was replaced.
  bool ImportLkConfiguration();
  void ImportApatorConfiguration();

  // The options dialog (made on first use, kept).
  TPLCIIImportOptionsForm& OptionsForm();

  // File choice: the chosen existing files, none when cancelled (tests answer it).
  std::function<QStringList(const QString& Caption, const QString& Filter, bool Several)> ChooseFiles;
  // Shows the options dialog; true for "OK" (tests fill it in).
  std::function<bool(TPLCIIImportOptionsForm& Dialog)> RunOptions;

 private:
  TOkv33042LKXEprom* Image() const;
  int ListAddress() const;
  QStringList AskFiles(QPointer<QFileDialog>& Dialog, const QString& Caption, const QString& Filter, bool Several);
  void AfterImport();

  TMainForm& form_;
  TAppContext& context_;
  QPointer<TPLCIIImportOptionsForm> options_;
  QPointer<QFileDialog> taskDialog_;
  QPointer<QFileDialog> lkDialog_;
  QPointer<QFileDialog> apatorDialog_;
};

// Connects the three import commands of Form; the object that carries them
// out, owned by Form.
TConfigImports& InstallImportCommands(TMainForm& Form, TAppContext& Context);

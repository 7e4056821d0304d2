#pragma once
// "Настройки модема": how the controller keeps its modem alive, edited on a
// private copy of the configuration image that the caller takes back on OK.
#include <QDialog>
#include <memory>
#include <string>

#include "scripts/modem_settings.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TModemInitVarsForm;
class TOkv33042LKEprom;
class TSecretStore;

class TModemSettingsForm : public QDialog {
  Q_OBJECT
 public:
  // SettingsFile and Secrets serve the modem initialisation editor it opens.
  TModemSettingsForm(const std::string& SettingsFile, const TSecretStore* Secrets, QWidget* Parent = nullptr);
  ~TModemSettingsForm() override;

  // Makes ImageCopy from Image (same class) and fills the controls.
  void Init(const TOkv33042LKEprom& Image);
  TOkv33042LKEprom& ImageCopy() const { return *imageCopy_; }
  // Where the current controller's adapter list starts: the extended
  // initialisation's area is placed behind the list and the routes.
  int AdapterListAddress = 1536;

  // The values as the controls hold them now.
  TModemSettingsValues Values() const;
  // "Подтвердить": stores the controls into ImageCopy; false (message shown,
  // dialog stays) when they do not fit the image.
  bool Button1Click();
  // "Настроить варианты расширенной инициализации".
  void ExtInitButtonClick();
  TModemInitVarsForm* ModemInitVarsForm();

  QCheckBox* FirstChannelCB;
  QCheckBox* SecondChannelCB;
  QRadioButton* ModemTypeInternal;
  QRadioButton* ModemTypeExternal;
  QComboBox* BasePeriodComboBox;
  QSpinBox* PeriodSpinEdit;
  QCheckBox* IgnoreWithCD_CB;
  QRadioButton* InitSimple;
  QRadioButton* InitExtended;
  QGroupBox* SimpleGroup;
  QSpinBox* CodeSpinEdit;
  QSpinBox* DelaySpinEdit;
  QPlainTextEdit* ModemStringsMemo;
  QSpinBox* ExPauseCircleSE;
  QCheckBox* WriteToJornalCB;
  QCheckBox* TechIsLowCB;
  QRadioButton* CtrlPulse;
  QRadioButton* CtrlLevel;
  QRadioButton* SignalOne;
  QRadioButton* SignalZero;
  QSpinBox* OffTimeSpinEdit;
  QSpinBox* OnDelaySpinEdit;
  QSpinBox* DelayBeforeResetSE;
  QSpinBox* OffImpulsTimeSE;
  QSpinBox* OmImpulsTimeSE;
  QPushButton* OkButton;
  QPushButton* CancelButton;
  QPushButton* ExtInitButton;

  void accept() override;

 private:
  void InitTypeChanged();
  void ControlTypeChanged();
  void PeriodKindChanged();

  std::unique_ptr<TOkv33042LKEprom> imageCopy_;
  // The variants' editor was confirmed since Init.
  bool variantsTaken_ = false;
  std::string settingsFile_;
  const TSecretStore* secrets_;
  TModemInitVarsForm* initVars_ = nullptr;
  bool filling_ = false;
};

#pragma once
// The two small dialogs of the modem initialisation templates: "Параметры
// GPRS" (the TCP server and the APN of a template) and "Параметры
// соединения" (the YQ 2 frame's subscriber, address and port). Both keep
// their values in the program's settings file; the APN password only in
// protected form.
#include <QDialog>
#include <memory>
#include <string>

class QLineEdit;
class QPushButton;
class QSpinBox;
class TFormStorage;
class TSecretStore;

class TGPRSSettingsForm : public QDialog {
  Q_OBJECT
 public:
  // Secrets: protects the APN password (none: the password is not kept).
  TGPRSSettingsForm(const std::string& SettingsFile, const TSecretStore* Secrets, QWidget* Parent = nullptr);
  ~TGPRSSettingsForm() override;

  // NoIp: the server address is not asked (disabled). True on OK.
  bool Execute(bool NoIp);

  QLineEdit* IPAddressLE;
  QSpinBox* TCPPortSE;
  QLineEdit* APNNameLE;
  QLineEdit* APNLoginLE;
  QLineEdit* APNPasswLE;
  QPushButton* OkButton;
  QPushButton* CancelButton;

  void accept() override;

 private:
  void Load();
  void Save();
  std::unique_ptr<TFormStorage> storage_;
  const TSecretStore* secrets_;
};

class TModInitFrameParamForm : public QDialog {
  Q_OBJECT
 public:
  TModInitFrameParamForm(const std::string& SettingsFile, QWidget* Parent = nullptr);
  ~TModInitFrameParamForm() override;

  QSpinBox* YQ2AbonSE;
  QLineEdit* YQ2IPLE;
  QSpinBox* YQPortSE;
  QPushButton* ApplyButton;

  void accept() override;

 private:
  std::unique_ptr<TFormStorage> storage_;
};

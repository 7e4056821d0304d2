#pragma once
// The windows of the configuration commands: the analysis report and the write
// confirmation, each created on first use with Owner as parent and kept; the
// repair dialogs are the main window's, reached through the hooks.
#include <QPointer>
#include <functional>
#include <memory>

#include "app/config_read.h"

class QWidget;
class TEPROMErrorForm;
class TSetSchemeForm;

class TQtConfigurationUi : public TConfigurationUi {
 public:
  explicit TQtConfigurationUi(QWidget* Owner = nullptr);
  ~TQtConfigurationUi() override;

  TReportChoice ShowAnalysisReport(const std::vector<std::string>& Messages, bool PasEnabled,
                                   bool SenderEnabled) override;
  bool EditAdapters(TOkv33042LKXEprom& Image) override;
  bool EditDatabases(TOkv33042LKXEprom& Copy) override;
  void EditPAAS() override;
  void EditSender() override;
  bool ConfirmSchemeWrite() override;
  void UpdateCrcLabel() override;

  // The windows, created on first use.
  TEPROMErrorForm* EPROMErrorForm();
  TSetSchemeForm* SetSchemeForm();

  // The repair dialogs; the button of a repair without a hook is disabled.
  std::function<bool(TOkv33042LKXEprom&)> OnEditAdapters;
  std::function<bool(TOkv33042LKXEprom&)> OnEditDatabases;
  std::function<void()> OnEditPAAS;
  std::function<void()> OnEditSender;
  std::function<void()> OnUpdateCrcLabel;

 private:
  QPointer<QWidget> owner_;
  // Owned here when there is no owner to parent them.
  QPointer<TEPROMErrorForm> errorForm_;
  QPointer<TSetSchemeForm> schemeForm_;
  bool ownsForms_ = false;
};

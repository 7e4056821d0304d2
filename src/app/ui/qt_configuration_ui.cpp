/*
 * Answers the configuration code's requests for user decisions with Qt dialogs and installed
 * handlers. The two forms are made on first use and kept for later calls; the editing requests go
 * to the OnEdit handlers, and a missing handler counts as a refusal or does nothing.
 */
#include "app/ui/qt_configuration_ui.h"

#include <QPushButton>

#include "app/ui/eprom_error_form.h"
#include "app/ui/set_scheme_form.h"

// Forms with an owner widget are deleted by it as its children; without one, the destructor must
// do it.
TQtConfigurationUi::TQtConfigurationUi(QWidget* Owner) : owner_(Owner), ownsForms_(Owner == nullptr) {}

TQtConfigurationUi::~TQtConfigurationUi() {
  // Withdrawn only if still the registered one, so a successor stays in place.
  if (ConfigurationUi() == this) SetConfigurationUi(nullptr);
  if (ownsForms_) {
    delete errorForm_.data();
    delete schemeForm_.data();
  }
}

TEPROMErrorForm* TQtConfigurationUi::EPROMErrorForm() {
  if (errorForm_ == nullptr) errorForm_ = new TEPROMErrorForm(owner_.data());
  return errorForm_.data();
}

TSetSchemeForm* TQtConfigurationUi::SetSchemeForm() {
  if (schemeForm_ == nullptr) schemeForm_ = new TSetSchemeForm(owner_.data());
  return schemeForm_.data();
}

TReportChoice TQtConfigurationUi::ShowAnalysisReport(const std::vector<std::string>& Messages, bool PasEnabled,
                                                     bool SenderEnabled) {
  TEPROMErrorForm* form = EPROMErrorForm();
  // The form is reused, so messages and buttons are set anew before each showing.
  form->SetMessages(Messages);
  // A repair no installer provides is not offered.
  form->UpdateButtons(PasEnabled && OnEditPAAS, SenderEnabled && OnEditSender);
  form->EditAdaptersButton->setEnabled(static_cast<bool>(OnEditAdapters));
  form->EditDBButton->setEnabled(static_cast<bool>(OnEditDatabases));
  // The form ends with a TReportChoice as its result code; only the four listed codes are cast
  // back.
  switch (const int result = form->exec()) {
    case static_cast<int>(TReportChoice::EditAdapters):
    case static_cast<int>(TReportChoice::EditDatabases):
    case static_cast<int>(TReportChoice::EditPAAS):
    case static_cast<int>(TReportChoice::EditSender):
      return static_cast<TReportChoice>(result);
    default:
      return TReportChoice::Cancel;  // "Отмена", Esc, the close box
  }
}

bool TQtConfigurationUi::EditAdapters(TOkv33042LKXEprom& Image) { return OnEditAdapters && OnEditAdapters(Image); }

bool TQtConfigurationUi::EditDatabases(TOkv33042LKXEprom& Copy) { return OnEditDatabases && OnEditDatabases(Copy); }

void TQtConfigurationUi::EditPAAS() {
  if (OnEditPAAS) OnEditPAAS();
}

void TQtConfigurationUi::EditSender() {
  if (OnEditSender) OnEditSender();
}

bool TQtConfigurationUi::ConfirmSchemeWrite() { return SetSchemeForm()->exec() == QDialog::Accepted; }

void TQtConfigurationUi::UpdateCrcLabel() {
  if (OnUpdateCrcLabel) OnUpdateCrcLabel();
}

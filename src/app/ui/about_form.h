#pragma once
// The about box: the program, its version and its maker.
#include <QDialog>

class QLabel;
class QPushButton;

class TAboutForm : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutForm(QWidget* parent = nullptr);

  QLabel* VersionLabel = nullptr;
  QLabel* WebLabel = nullptr;
  QLabel* EMailLabel = nullptr;
  QPushButton* OkButton = nullptr;
};

// The maker's web and mail addresses as the about box shows them.
extern const char* const kMakerWebAddress;
extern const char* const kMakerMailAddress;

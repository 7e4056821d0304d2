#pragma once
// "Загрузка схемы": browses the folders for scheme files (*.map), shows the
// adapters and the description of the file selected, and loads it as the
// program's configuration. The file is read into the window's own controller
// component, so a file that cannot be read leaves the program's image alone.
#include <QDialog>
#include <QString>

#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TAppContext;
class TOkv33042LKX;
class TOkv33042LKXEprom;

class TOpenSchemeForm : public QDialog {
  Q_OBJECT

 public:
  explicit TOpenSchemeForm(TAppContext& Context, QWidget* parent = nullptr);
  ~TOpenSchemeForm() override;

  // The folder shown (a folder that does not exist leaves the one shown).
  void SetDirectory(const QString& Path);
  QString Directory() const { return directory_; }
  // The image of the file loaded in the window; nullptr when none is loaded.
  TOkv33042LKXEprom* GetEprom() const;
  // The path of the file selected (empty: none).
  QString FileName() const;
  // The window's own controller component.
  TOkv33042LKX& Okv33042LKX() { return *okv_; }

  // On every change of the selected file: its description and its image.
  void FileListChange();
  // "Загрузить" (also a double click on a file): the loaded image becomes the
  // program's configuration and the window closes with OK.
  void OKButtonClick();

  bool Loaded = false;

  QGroupBox* DirGroup = nullptr;
  QComboBox* DriveComboBox = nullptr;
  QLabel* DirLabel = nullptr;
  QListWidget* DirectoryListBox = nullptr;
  QGroupBox* FileGroup = nullptr;
  QLineEdit* FileEdit = nullptr;
  QListWidget* FileListBox = nullptr;
  QComboBox* FilterComboBox = nullptr;
  QTabWidget* PageControl = nullptr;
  QListWidget* AdaptersList = nullptr;
  QPlainTextEdit* DescriptionMemo = nullptr;
  QPushButton* OKButton = nullptr;
  QPushButton* CancelButton = nullptr;

 private:
  void FillDirectories();
  void FillFiles();

  TAppContext& context_;
  std::unique_ptr<TOkv33042LKX> okv_;
  QString directory_;
};

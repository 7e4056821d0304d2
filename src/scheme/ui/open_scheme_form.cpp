#include "scheme/ui/open_scheme_form.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/app_context.h"
#include "controller/ui/dialog_frame.h"
#include "controller/user_interface.h"
#include "editions/okv33042_lkx.h"
#include "scheme/config_report.h"

namespace {

QString Q(const std::string& Text) { return QString::fromStdString(Text); }
std::string S(const QString& Text) { return Text.toStdString(); }

constexpr int kPathRole = Qt::UserRole + 1;

// The wait cursor while a file is read, put back on every way out.
struct TWaitCursor {
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

TOpenSchemeForm::TOpenSchemeForm(TAppContext& Context, QWidget* parent)
    : QDialog(parent), context_(Context), okv_(std::make_unique<TOkv33042LKX>()) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setWindowTitle(QStringLiteral("Загрузка схемы"));
  okv_->SetTimeOut(5);
  okv_->Transactions = 20;
  okv_->SetBlockSize(240);
  okv_->SetDeviceId(0);
  okv_->SetSenderId(0);

  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  layout->addLayout(top, 1);
  auto* left = new QVBoxLayout;
  top->addLayout(left, 2);

  DirGroup = new QGroupBox(QStringLiteral("Каталог"), this);
  auto* dirLayout = new QVBoxLayout(DirGroup);
  DriveComboBox = new QComboBox(DirGroup);
  DriveComboBox->setAccessibleName(QStringLiteral("Диск"));
  // The places a user starts from: the root of the file system and the home folder.
  DriveComboBox->addItem(style()->standardIcon(QStyle::SP_DriveHDIcon), QStringLiteral("/"), QDir::rootPath());
  DriveComboBox->addItem(style()->standardIcon(QStyle::SP_DirHomeIcon), QDir::homePath(), QDir::homePath());
  DirLabel = new QLabel(DirGroup);
  DirLabel->setTextFormat(Qt::PlainText);
  DirLabel->setWordWrap(true);
  DirectoryListBox = new QListWidget(DirGroup);
  DirectoryListBox->setAccessibleName(QStringLiteral("Каталог"));
  dirLayout->addWidget(DriveComboBox);
  dirLayout->addWidget(DirLabel);
  dirLayout->addWidget(DirectoryListBox, 1);
  left->addWidget(DirGroup, 2);

  FileGroup = new QGroupBox(QStringLiteral("Файл"), this);
  auto* fileLayout = new QVBoxLayout(FileGroup);
  FileEdit = new QLineEdit(FileGroup);
  FileEdit->setAccessibleName(QStringLiteral("Имя файла"));
  FileEdit->setReadOnly(true);
  FileListBox = new QListWidget(FileGroup);
  FileListBox->setAccessibleName(QStringLiteral("Файл"));
  FilterComboBox = new QComboBox(FileGroup);
  FilterComboBox->setAccessibleName(QStringLiteral("Тип файлов"));
  FilterComboBox->addItem(QStringLiteral("Файлы схем (*.map)"));
  fileLayout->addWidget(FileEdit);
  fileLayout->addWidget(FileListBox, 1);
  fileLayout->addWidget(FilterComboBox);
  // The files are what the user picks from: their list takes the larger part.
  left->addWidget(FileGroup, 3);

  PageControl = new QTabWidget(this);
  AdaptersList = new QListWidget(PageControl);
  AdaptersList->setAccessibleName(QStringLiteral("Адаптеры"));
  AdaptersList->setSelectionMode(QAbstractItemView::NoSelection);
  DescriptionMemo = new QPlainTextEdit(PageControl);
  DescriptionMemo->setReadOnly(true);
  DescriptionMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  PageControl->addTab(AdaptersList, QStringLiteral("Адаптеры"));
  PageControl->addTab(DescriptionMemo, QStringLiteral("Описание"));
  // The right half keeps its place while the tabs are hidden.
  auto* right = new QWidget(this);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->addWidget(PageControl);
  top->addWidget(right, 3);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  OKButton = new QPushButton(QStringLiteral("Загрузить"), this);
  OKButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("Отменить"), this);
  CancelButton->setAutoDefault(false);
  buttons->addWidget(OKButton);
  buttons->addWidget(CancelButton);
  layout->addLayout(buttons);

  setMinimumSize(640, 430);
  setMaximumSize(2000, 2000);
  // Opens as tall as the screen allows up to 680, so the lists show a good
  // number of lines.
  QSize size(820, 680);
  const QScreen* screen = parent ? parent->screen() : QApplication::primaryScreen();
  if (screen) size = size.boundedTo(screen->availableGeometry().size() - QSize(40, 80)).expandedTo(minimumSize());
  resize(size);
  if (screen) move(screen->availableGeometry().center() - rect().center());

  connect(DriveComboBox, &QComboBox::activated, this,
          [this](int Index) { SetDirectory(DriveComboBox->itemData(Index).toString()); });
  connect(DirectoryListBox, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* Item) { SetDirectory(Item->data(kPathRole).toString()); });
  connect(FileListBox, &QListWidget::currentRowChanged, this, [this] { FileListChange(); });
  connect(FileListBox, &QListWidget::itemDoubleClicked, this, [this] { OKButtonClick(); });
  connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

  SetDirectory(QDir::currentPath());
  // The user picks a file: the keyboard starts on the files, where the first
  // letters of a name choose it and Enter loads it.
  FileListBox->setFocus();
}

TOpenSchemeForm::~TOpenSchemeForm() = default;

void TOpenSchemeForm::SetDirectory(const QString& Path) {
  const QFileInfo info(Path);
  if (Path.isEmpty() || !info.isDir()) return;
  directory_ = QDir::cleanPath(info.absoluteFilePath());
  DirLabel->setText(directory_);
  // The place of the folder: the home folder when it lies inside it.
  const QString home = QDir::homePath();
  DriveComboBox->setCurrentIndex(directory_ == home || directory_.startsWith(home + QLatin1Char('/')) ? 1 : 0);
  FillDirectories();
  FillFiles();
}

void TOpenSchemeForm::FillDirectories() {
  DirectoryListBox->clear();
  // The way down to the folder, then its subfolders one step further in.
  QStringList chain;
  for (QDir dir(directory_);; ) {
    chain.prepend(dir.absolutePath());
    if (dir.isRoot() || !dir.cdUp()) break;
  }
  const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
  int depth = 0;
  for (const QString& path : chain) {
    const QString name = QDir(path).isRoot() ? path : QFileInfo(path).fileName();
    auto* item = new QListWidgetItem(open, QString(depth * 2, QLatin1Char(' ')) + name, DirectoryListBox);
    item->setData(kPathRole, path);
    ++depth;
  }
  DirectoryListBox->setCurrentRow(DirectoryListBox->count() - 1);
  const QFileInfoList subfolders =
      QDir(directory_).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  for (const QFileInfo& sub : subfolders) {
    auto* item = new QListWidgetItem(closed, QString(depth * 2, QLatin1Char(' ')) + sub.fileName(), DirectoryListBox);
    item->setData(kPathRole, sub.absoluteFilePath());
  }
}

void TOpenSchemeForm::FillFiles() {
  {
    const QSignalBlocker blocker(FileListBox);
    FileListBox->clear();
    QDir dir(directory_);
    // Scheme files made on other systems may carry the extension in capitals.
    dir.setNameFilters({QStringLiteral("*.map")});
    dir.setFilter(QDir::Files);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : dir.entryInfoList()) {
      auto* item = new QListWidgetItem(file.fileName(), FileListBox);
      item->setData(kPathRole, file.absoluteFilePath());
    }
    // No file chosen yet, also when the list takes the keyboard (a list
    // would otherwise choose its first file then, and read it).
    FileListBox->setCurrentIndex(QModelIndex());
  }
  FileListChange();
}

QString TOpenSchemeForm::FileName() const {
  const QListWidgetItem* item = FileListBox->currentItem();
  return item != nullptr && FileListBox->currentRow() >= 0 ? item->data(kPathRole).toString() : QString();
}

TOkv33042LKXEprom* TOpenSchemeForm::GetEprom() const { return Loaded ? okv_->Eprom() : nullptr; }

void TOpenSchemeForm::FileListChange() {
  const TWaitCursor wait;
  const QString file = FileName();
  Loaded = false;
  OKButton->setEnabled(false);
  AdaptersList->clear();
  DescriptionMemo->clear();
  FileEdit->setText(file.isEmpty() ? QString() : QFileInfo(file).fileName());
  // Hidden until the file proves readable (also behind its error message).
  PageControl->setVisible(false);
  if (file.isEmpty()) return;
  if (const auto lines = ReadSchemeDescription(S(file))) {
    QStringList text;
    for (const std::string& line : *lines) text << Q(line);
    DescriptionMemo->setPlainText(text.join(QLatin1Char('\n')));
  }
  // A file that cannot be read or is no image of this controller: the image
  // counts as not loaded (the object may hold part of it).
  okv_->SetLoadedImage({});
  okv_->KeepLoadedImage = true;
  okv_->LoadImageFromFile(S(file));
  const bool failed = okv_->LastResult().Code != 0 && okv_->LoadedImage.empty();
  if (okv_->LastResult().Code != 0) okv_->ShowError("Ошибка", S(file), mb::Ok | mb::IconError, {});
  if (failed) return;
  Loaded = true;
  PageControl->setVisible(true);
  const TOkv33042LKXEprom* image = okv_->Eprom();
  for (int i = 0; i < static_cast<int>(image->Adapters.size()); ++i)
    if (const TOkv33042SeriesAdapter* adapter = image->GetSeriesAdapter(i)) AdaptersList->addItem(Q(SchemeAdapterLine(*adapter)));
  OKButton->setEnabled(true);
}

void TOpenSchemeForm::OKButtonClick() {
  if (!Loaded) return;
  TOkv33042LKX* device = context_.CurrentDevice();
  if (device == nullptr) return;
  TVersion version = context_.ControllerVersion();
  version.Major = 0;
  context_.SetControllerVersion(version);
  device->SetEprom(*okv_->Eprom());
  device->SetLastResult({0, "OK"});
  if (device->KeepLoadedImage) device->SetLoadedImage(okv_->LoadedImage);
  if (context_.Progress != nullptr) context_.Progress->SetDevice(device);
  context_.SchemeFileName = S(FileName());
  accept();
}

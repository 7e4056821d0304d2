// The scheme editor window offscreen: the private copy, confirmation, the
// link settings and their multiple selection, the driver list and the tree.
#include <QAccessible>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QHeaderView>
#include <QClipboard>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QScopeGuard>
#include <QScreen>
#include <QDropEvent>
#include <QMimeData>
#include <QSplitter>
#include <QStyleOptionComboBox>
#include <QWindow>
#include <QtTest>

#include <memory>

#include "adapters/adapter_registry.h"
#include "common/ini_document.h"
#include "controller/routes.h"
#include "adapters/discrete_io_adapters.h"
#include "adapters/driver_plc_adapters.h"
#include "adapters/io_driver_adapters.h"
#include "app/ui/dialog_test_support.h"
#include "app/ui/window_check.h"
#include "scheme/ui/page_form_support.h"
#include "scheme/ui/scheme_operations.h"
#include "scheme/ui/scheme_ui_support.h"

using namespace scheme_test;
using namespace scheme_ui_test;

class SchemeFormTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TFixture> fx_;
  int beeps_ = 0;

  std::unique_ptr<TSchemeForm> Open(TOkv33042LKXEprom& Image, int Number = 0) {
    auto form = std::make_unique<TSchemeForm>(fx_->Context);
    form->Beep = [this] { ++beeps_; };
    form->Init(Number, Image);
    return form;
  }

 private slots:
  void init() {
    fx_ = std::make_unique<TFixture>();
    beeps_ = 0;
  }

  void closingAfterEditsLeavesTheCallersImage() {
    TOkv33042LKXEprom image;
    AddAdapter(image, {.Type = 13, .Gateway = 4});
    AddAdapter(image, {.Type = 92, .Channel = 1});
    AddAdapter(image, {.Type = 7, .Channel = 7});
    AddRoute(image, 6);
    image.SetAdapterComment(1, "щит 2");
    const std::string before = ImageText(image);
    auto form = Open(image, 1);
    form->TimeOutSpinEdit->setValue(900);
    form->SpeedComboBox->setCurrentIndex(9);
    form->NetAddrSpinEdit->setValue(77);
    form->AdapterTreeView1DragDrop(*form->TreeModel->Node(form->TreeModel->index(4, 0)));  // onto "Доп."
    QTRY_COMPARE(form->WorkImage->GetSeriesAdapter(1)->Channel, 6);
    form->WorkImage->SetAdapterComment(0, "новый");
    QCOMPARE(form->WorkImage->GetSeriesAdapter(1)->Timeout, 18);
    form->reject();
    QCOMPARE(form->result(), static_cast<int>(QDialog::Rejected));
    QCOMPARE(ImageText(image), before);
    QCOMPARE(image.GetAdapterComment(1), std::string("щит 2"));
  }

  // Escape closes the window at once only while nothing was changed; after an
  // edit it asks, from the window or from a field, and "Нет" keeps the window
  // and the edits. An Escape that closes a list dropped down closes only
  // that, one on a number typed in part gives the field back its value, and
  // the close box asks as Escape does.
  void escapeAsksBeforeItDropsEdits() {
    TOkv33042LKXEprom image;
    AddAdapter(image, {.Type = 92});
    AddAdapter(image, {.Type = 92, .Channel = 1});
    const std::string before = ImageText(image);
    dialogtest::TRecordingUi ui;
    {
      auto form = Open(image, 0);
      form->show();
      QVERIFY(QTest::qWaitForWindowExposed(form.get()));
      QTest::keyClick(form.get(), Qt::Key_Escape);
      QVERIFY(!form->isVisible());
      QVERIFY(ui.Shown.empty());
    }
    for (const char* from : {"window", "TimeOutSpinEdit", "close box"}) {
      ui.Shown.clear();
      auto form = Open(image, 0);
      form->show();
      QVERIFY(QTest::qWaitForWindowExposed(form.get()));
      form->AdapterTreeView1DragDrop(*form->TreeModel->Node(form->TreeModel->index(4, 0)));  // onto "Доп."
      QApplication::processEvents();
      QCOMPARE(form->WorkImage->GetSeriesAdapter(0)->Channel, 6);
      form->SpeedComboBox->showPopup();
      QTRY_VERIFY(form->SpeedComboBox->view()->isVisible());
      QTest::keyClick(form->SpeedComboBox->view(), Qt::Key_Escape);
      QTRY_VERIFY(!form->SpeedComboBox->view()->isVisible());
      QVERIFY(form->isVisible());
      // The close box as the window manager asks for it.
      const auto close = [&form, target = QString::fromLatin1(from)] {
        if (target == "close box")
          form->windowHandle()->close();
        else
          QTest::keyClick(target == "window" ? static_cast<QWidget*>(form.get()) : form->TimeOutSpinEdit, Qt::Key_Escape);
      };
      ui.Answer = mb::IdNo;
      close();
      QVERIFY2(form->isVisible(), from);
      QCOMPARE(ui.Shown.size(), size_t{1});
      QCOMPARE(ui.Shown[0].Caption, std::string("Схема подключения приборов"));
      QCOMPARE(ui.Shown[0].Text, std::string("Изменения не подтверждены и будут потеряны. Закрыть окно?"));
      QVERIFY(ui.Shown[0].Flags & mb::DefButton2);
      QCOMPARE(form->WorkImage->GetSeriesAdapter(0)->Channel, 6);
      ui.Answer = mb::IdYes;
      close();
      QVERIFY2(!form->isVisible(), from);
      QCOMPARE(form->result(), static_cast<int>(QDialog::Rejected));
      QCOMPARE(ImageText(image), before);
    }
    // A time-out typed in part: the field takes its value back and the window stays.
    auto form = Open(image, 0);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const QString shown = form->TimeOutSpinEdit->text();
    form->TimeOutSpinEdit->setFocus();
    form->TimeOutSpinEdit->findChild<QLineEdit*>()->setText(QStringLiteral("7"));
    QVERIFY(!form->TimeOutSpinEdit->hasAcceptableInput());
    ui.Shown.clear();
    QTest::keyClick(form->TimeOutSpinEdit, Qt::Key_Escape);
    QVERIFY(form->isVisible());
    QVERIFY(ui.Shown.empty());
    QCOMPARE(form->TimeOutSpinEdit->text(), shown);
    form->reject();
  }

  // Enter in a link field commits the field and no more: the editor takes
  // no default button, as every editing window; a button the focus is on
  // takes Enter itself, "Подтвердить" too.
  void enterCommitsTheFieldOnly() {
    TOkv33042LKXEprom image;
    AddAdapter(image, {.Type = 92, .Channel = 1});
    auto form = Open(image, 0);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QStringList pressed;
    form->ExecDialog = [&pressed](QDialog& Dialog) {
      pressed << Dialog.windowTitle();
      return static_cast<int>(QDialog::Rejected);
    };
    for (QPushButton* b : form->findChildren<QPushButton*>())
      connect(b, &QPushButton::clicked, this, [&pressed, b] { pressed << b->text(); });
    form->ParametersButton->setFocus();
    QTest::keyClick(form->ParametersButton, Qt::Key_Return);
    QCOMPARE(pressed.value(0), form->ParametersButton->text());
    QVERIFY(form->isVisible());
    pressed.clear();
    form->TimeOutSpinEdit->setFocus();
    form->TimeOutSpinEdit->selectAll();
    QTest::keyClicks(form->TimeOutSpinEdit, QStringLiteral("150"));
    QTest::keyClick(form->TimeOutSpinEdit, Qt::Key_Return);
    QVERIFY(pressed.isEmpty());
    QVERIFY(form->isVisible());
    QCOMPARE(form->TimeOutSpinEdit->value(), 150);
    QVERIFY(!form->OKButton->isDefault());
    form->OKButton->setFocus();
    QTest::keyClick(form->OKButton, Qt::Key_Return);
    QCOMPARE(pressed, QStringList{QStringLiteral("Подтвердить")});
    QCOMPARE(form->result(), static_cast<int>(QDialog::Accepted));
    QCOMPARE(image.GetSeriesAdapter(0)->Timeout, 3);
  }

  // Tab goes from the tree through the link settings and the device's own
  // page ("Сетевой адрес", "Пароль") before it comes to "Подтвердить"; each
  // link field is named by its label, as an accessibility tool reads it.
  void keyboardReachesThePageBeforeConfirming() {
    TOkv33042LKXEprom image;
    AddAdapter(image, {.Type = 10});
    auto form = Open(image, 0);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const std::vector<QWidget*> walked = windowcheck::WalkTab(*form, form->AdapterTreeView1, 80).Visited;
    const auto at = [&](const char* Name) {
      for (size_t i = 0; i < walked.size(); ++i)
        if (walked[i]->objectName() == QLatin1String(Name)) return static_cast<int>(i);
      return -1;
    };
    for (const char* field : {"TimeOutSpinEdit", "NetAddrSpinEdit", "SET4PasswordEdit"}) {
      QVERIFY2(at(field) >= 0, field);
      QVERIFY2(at(field) < at("OKButton"), field);
    }
    QCOMPARE(windowcheck::AccessibleName(form->TimeOutSpinEdit), QStringLiteral("Таймаут (мс)"));
    QCOMPARE(windowcheck::AccessibleName(form->NetAddrSpinEdit), QStringLiteral("Сетевой адрес"));
    QCOMPARE(windowcheck::AccessibleName(form->IntSpinEdit), QStringLiteral("Число попыток"));
    QCOMPARE(windowcheck::AccessibleName(form->ModemAddrSpinEdit), QStringLiteral("Адрес шлюза"));
  }

  void confirmationPlacesTheRouteAreaBehindTheAdapters() {
    TOkv33042LKXEprom image;
    for (int i = 0; i < 5; ++i) AddAdapter(image, {.Type = 92});
    AddRoute(image, 7);
    image.Routes->BaseAddress = 9000;
    auto form = Open(image);
    form->OKButton->click();
    QCOMPARE(form->result(), static_cast<int>(QDialog::Accepted));
    QCOMPARE(image.Routes->BaseAddress, 1536 + 32 * 5 + 1);

    // Without routes no route data appears.
    TOkv33042LKXEprom plain;
    AddAdapter(plain, {.Type = 92});
    auto second = Open(plain);
    second->OKButton->click();
    QVERIFY(!plain.Routes || plain.Routes->Count() == 0);
  }

  void timeoutLimitFollowsTheOldTimeoutsSetting() {
    TOkv33042LKXEprom image;
    AddAdapter(image, {.Type = 92});
    fx_->Context.AppConfig.OldTimeouts = true;
    auto old = Open(image);
    QCOMPARE(old->TimeOutSpinEdit->maximum(), 12750);
    old->TimeOutSpinEdit->setValue(12800);
    QCOMPARE(old->WorkImage->GetSeriesAdapter(0)->Timeout, 255);
    fx_->Context.AppConfig.OldTimeouts = false;
    auto now = Open(image);
    QCOMPARE(now->TimeOutSpinEdit->maximum(), 127000);
    // Typed milliseconds become the nearest the record keeps (the lower one
    // midway) on Enter, shown so and stored in 50 ms units; past 6350 whole
    // seconds: 7500 is 7 s, not a silent 6 s on the controller.
    const struct {
      const char* typed;
      int shown;
    } cases[] = {{"175", 150}, {"49", 50}, {"6400", 6350}, {"6700", 7000}, {"7500", 7000}, {"999999", 127000}};
    for (const auto& c : cases) {
      now->TimeOutSpinEdit->selectAll();
      QTest::keyClicks(now->TimeOutSpinEdit, QString::fromLatin1(c.typed));
      QTest::keyClick(now->TimeOutSpinEdit, Qt::Key_Return);
      QCOMPARE(now->TimeOutSpinEdit->value(), c.shown);
      QCOMPARE(now->WorkImage->GetSeriesAdapter(0)->Timeout, c.shown / 50);
    }
    now->OKButton->click();
    QCOMPARE(Reparsed(image)->Eprom()->GetSeriesAdapter(0)->Timeout * 50, 127000);
  }

  void withoutGatewaysTheGatewayControlsStayOff() {
    fx_->Context.AppConfig.WithGates = false;
    TOkv33042LKXEprom image;
    AddAdapter(image, {.Type = 92, .Gateway = 3});
    AddAdapter(image, {.Type = 92});
    auto form = Open(image, 0);
    form->show();
    for (int n : {0, 1, 0}) {
      SelectAdapters(*form, {n});
      QVERIFY(!form->UseModemCheckBox->isEnabled());
      QVERIFY(!form->ModemAddrSpinEdit->isEnabled());
      QVERIFY(!form->GatewayTab->isEnabled());
      QVERIFY(form->GatesWarningLabel->isVisible());
    }
    QCOMPARE(form->WorkImage->GetSeriesAdapter(0)->GatewayAddress, 3);
  }

  // "Прибор" takes the width the other columns leave, and gives it back
  // when the tree narrows; a long caption shows whole in it.
  void nameColumnTakesTheFreeRoom() {
    TOkv33042LKXEprom image;
    AddAdapter(image, {.Type = 92});
    image.GetSeriesAdapter(0)->Attributes.Caption = "Тепловычислитель ОКВ 3304.5 ZHP суточный архив №65530";  // the longest kind
    auto form = Open(image, 0);
    form->resize(1400, 700);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // The tree's share of the window is the user's (the splitter): give it room for the caption.
    form->findChild<QSplitter*>()->setSizes({850, 550});
    QTreeView* tree = form->AdapterTreeView1;
    const auto others = [tree] {
      int width = 0;
      for (int c = 1; c < tree->header()->count(); ++c) width += tree->header()->sectionSize(c);
      return width;
    };
    QTRY_COMPARE(tree->columnWidth(0) + others(), tree->viewport()->width());
    const QModelIndex node = form->TreeModel->IndexOf(form->TreeModel->Node(tree->currentIndex()));
    const QString caption = form->TreeModel->data(node, Qt::DisplayRole).toString();
    QVERIFY2(tree->fontMetrics().horizontalAdvance(caption) + 60 < tree->columnWidth(0), qPrintable(QString::number(tree->columnWidth(0))));
    tree->setColumnWidth(kSchemeCommentColumn, tree->columnWidth(kSchemeCommentColumn) + 40);
    QCOMPARE(tree->columnWidth(0) + others(), tree->viewport()->width());
  }

  void commentWidthSurvivesReopening() {
    TOkv33042LKXEprom image;
    AddAdapter(image, {.Type = 92});
    {
      auto form = Open(image);
      QCOMPARE(form->CommentWidth(), 80);
      form->AdapterTreeView1->setColumnWidth(kSchemeCommentColumn, 145);
      form->reject();
    }
    IniDocument ini;
    QVERIFY(ini.Load(fx_->Context.SettingsFile));
    QCOMPARE(ini.ReadInteger("SchemeForm", "CommentWidth", 0), 145LL);
    ini.WriteInteger("SchemeForm", "Width", 1000);
    ini.WriteInteger("SchemeForm", "Height", 650);
    QVERIFY(ini.Save(fx_->Context.SettingsFile));
    auto again = Open(image);
    QCOMPARE(again->CommentWidth(), 145);
    QCOMPARE(again->size(), QSize(1000, 650));
  }

  void aMultipleSelectionEditsOnlyWhatIsCommon() {
    TOkv33042LKXEprom image;
    for (int i = 0; i < 3; ++i) {
      TOkv33042SeriesAdapter& a = AddAdapter(image, {.Type = 13});
      a.Timeout = 4 + i;
      a.Retries = static_cast<uint8_t>(2 + i);
    }
    image.GetSeriesAdapter(1)->Speed = 6;
    const std::string before = ImageText(image);
    auto form = Open(image);
    SelectAdapters(*form, {0, 1, 2});
    QCOMPARE(form->SelectedAdapters, (std::vector<int>{0, 1, 2}));
    QVERIFY(!form->SpeedComboBox->isEnabled());
    QVERIFY(!form->TimeOutSpinEdit->isEnabled());
    QVERIFY(form->ProtocolComboBox->isEnabled());
    QVERIFY(!form->NetAddrSpinEdit->isEnabled());
    // Filling the page for the first adapter wrote nothing.
    QCOMPARE(ImageText(*form->WorkImage), before);
    // A common control writes all three.
    form->ProtocolComboBox->setCurrentIndex(2);
    for (int i = 0; i < 3; ++i) QCOMPARE(form->WorkImage->GetSeriesAdapter(i)->FrameFormat, 2);
  }

  void untickingTheGatewayOfTwoAdapters() {
    TOkv33042LKXEprom image;
    AddAdapter(image, {.Type = 92, .Gateway = 5});
    AddAdapter(image, {.Type = 92, .Gateway = 5});
    AddAdapter(image, {.Type = 92});
    auto form = Open(image);
    SelectAdapters(*form, {0, 1});
    QVERIFY(form->UseModemCheckBox->isChecked());
    QVERIFY(form->UseModemCheckBox->isEnabled());
    form->UseModemCheckBox->click();
    QCOMPARE(form->WorkImage->GetSeriesAdapter(0)->GatewayAddress, 0);
    QCOMPARE(form->WorkImage->GetSeriesAdapter(1)->GatewayAddress, 0);
    const TSchemeNode* channel = form->TreeModel->Node(form->TreeModel->index(0, 0));
    QCOMPARE(channel->Children.size(), size_t{3});
    for (const auto& child : channel->Children) QVERIFY(child->Is(SchemeNodeKind::Adapter));
    QCOMPARE(form->SelectedAdapters, (std::vector<int>{0, 1}));

    // Ticking it on an adapter without a gateway gives gateway 1.
    SelectAdapters(*form, {2});
    form->UseModemCheckBox->click();
    QCOMPARE(form->WorkImage->GetSeriesAdapter(2)->GatewayAddress, 1);
    QVERIFY(form->TreeModel->Node(form->TreeModel->index(0, 0))->Children.front()->Is(SchemeNodeKind::Gateway));
  }

  void heatFilterAndFollowingTheShownType() {
    TOkv33042LKXEprom image;
    AddAdapter(image, {.Type = 92});  // electricity
    auto form = Open(image, -1);
    form->TermoDrvRB->click();
    QVERIFY(form->TypeComboBox->count() > 0);
    QString previous;
    for (int i = 0; i < form->TypeComboBox->count(); ++i) {
      const int code = form->TypeComboBox->itemData(i).toInt();
      QCOMPARE(static_cast<int>(AdapterTypeCategory(code)), 2);
      QVERIFY(QString::compare(previous, form->TypeComboBox->itemText(i), Qt::CaseInsensitive) <= 0);
      previous = form->TypeComboBox->itemText(i);
    }
    SelectAdapters(*form, {0});
    QVERIFY(form->ElDrvRB->isChecked());
    QCOMPARE(form->TypeComboBox->currentData().toInt(), 92);
    form->AllDrvRB->click();
    QCOMPARE(form->TypeComboBox->count(), kAdapterTypeCount);
  }

  void hexStandartFieldRefusesG() {
    TOkv33042LKXEprom image;
    TOkv33042SeriesAdapter& a = AddAdapter(image, {.Type = 7});
    a.ParamCount = 1;
    a.Parameters[0] = {};
    a.Parameters[0].Name = "Адрес";
    a.Parameters[0].Encoding = 1;
    a.Parameters[0].Offset = 2;
    a.Parameters[0].Size = 2;
    a.Parameters[0].InSettings = 1;
    a.WriteSetting(2, 1, 2, 0x0A);
    auto form = Open(image);
    form->show();
    QCOMPARE(form->CurrentPageName(), std::string("Standart"));
    auto* edit = qobject_cast<QLineEdit*>(form->FieldWidget("Param1"));
    QVERIFY(edit);
    QCOMPARE(edit->text(), QStringLiteral("0A"));
    QCOMPARE(edit->maxLength(), 4);
    QCOMPARE(form->findChild<QLabel*>(QStringLiteral("ParamLabel1"))->text(), QStringLiteral("Адрес"));
    QVERIFY(!form->findChild<QLineEdit*>(QStringLiteral("Param2"))->isVisibleTo(form.get()));
    edit->setFocus();
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_G);
    QCOMPARE(beeps_, 1);
    QCOMPARE(edit->text(), QStringLiteral("0A"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QStringLiteral("b1"));
    QCOMPARE(edit->text(), QStringLiteral("0b1"));
    QCOMPARE(form->WorkImage->GetSeriesAdapter(0)->ReadSetting(2, 1, 2), 0xB1L);
    // An emptied edit writes nothing.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(form->WorkImage->GetSeriesAdapter(0)->ReadSetting(2, 1, 2), 0xB1L);
    QCOMPARE(beeps_, 1);
  }

  void treeDropsAndComments() {
    TOkv33042LKXEprom image;
    AddAdapter(image, {.Type = 92, .Channel = 1, .Gateway = 4});
    AddAdapter(image, {.Type = 35});
    auto form = Open(image, 1);
    const TSchemeNode* gateway = form->TreeModel->Node(form->TreeModel->index(1, 0))->Children.front().get();
    QVERIFY(gateway->Is(SchemeNodeKind::Gateway));
    const std::unique_ptr<QMimeData> dragged(form->TreeModel->mimeData({}));  // the caller owns it
    QVERIFY(form->TreeModel->canDropMimeData(dragged.get(), Qt::MoveAction, -1, -1, form->TreeModel->IndexOf(gateway)));
    int changes = 0;
    connect(form->AdapterTreeView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [&changes] { ++changes; });
    form->AdapterTreeView1DragDrop(*gateway);
    // The rebuild is posted: it runs after the drop has returned, and changes the selection once.
    QCOMPARE(form->TreeModel->Node(form->TreeModel->index(0, 0))->Children.size(), size_t{1});
    QTRY_COMPARE(form->TreeModel->Node(form->TreeModel->index(1, 0))->Children.size(), size_t{2});
    QCOMPARE(changes, 1);
    QCOMPARE(form->WorkImage->GetSeriesAdapter(1)->Channel, 1);
    QCOMPARE(form->WorkImage->GetSeriesAdapter(1)->GatewayAddress, 0);
    QCOMPARE(form->SelectedAdapters, std::vector<int>{1});

    form->AskComment = [](QString& Text) {
      Text = QStringLiteral("котельная");
      return true;
    };
    const QModelIndex node = form->TreeModel->IndexOf(form->TreeModel->Node(form->AdapterTreeView1->currentIndex()));
    form->AdapterTreeView1DblClick(node.siblingAtColumn(kSchemeCommentColumn));
    QCOMPARE(form->WorkImage->GetAdapterComment(1), std::string("котельная"));
    QCOMPARE(form->TreeModel->data(node.siblingAtColumn(kSchemeCommentColumn), Qt::DisplayRole).toString(),
             QStringLiteral("котельная"));
  }

  // A comment pasted over several lines into the comment box becomes one
  // line there as it comes in, the cursor after it; the image keeps that
  // line and the tree shows it whole.
  void aPastedCommentIsOneLine() {
    TOkv33042LKXEprom image;
    AddAdapter(image, {.Type = 35});
    auto form = Open(image, 0);
    const QString line = QStringLiteral("Котёл NET_ADR=999");
    QGuiApplication::clipboard()->setText(QStringLiteral("Котёл\r\nNET_ADR=999"));
    bool asked = false;
    dialogtest::AnswerModal<QInputDialog>([&](QInputDialog* d) {
      asked = true;
      // Closed whatever a check below says, so that a failure cannot hang the run.
      const auto close = qScopeGuard([d] {
        if (d->isVisible()) d->reject();
      });
      auto* edit = d->findChild<QLineEdit*>();
      QVERIFY(edit != nullptr);
      edit->selectAll();
      QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
      QCOMPARE(edit->text(), line);
      QCOMPARE(edit->cursorPosition(), static_cast<int>(line.size()));
      d->accept();
    });
    const QModelIndex node = form->TreeModel->IndexOf(form->TreeModel->Node(form->AdapterTreeView1->currentIndex()));
    form->AdapterTreeView1DblClick(node.siblingAtColumn(kSchemeCommentColumn));
    QVERIFY(asked);
    QCOMPARE(form->WorkImage->GetAdapterComment(0), line.toStdString());
    QCOMPARE(form->TreeModel->data(node.siblingAtColumn(kSchemeCommentColumn), Qt::DisplayRole).toString(), line);
  }

  // Drops through the shown view, with the rows and columns it computes: an
  // adapter dragged from "Канал 1" onto each kind of node, over its middle,
  // its top edge and its bottom edge, and onto the empty area below the rows.
  // Only a node that takes drops changes the adapter; what lies between rows,
  // or on an adapter, changes nothing.
  void dropTable_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("position");  // 0 on, 1 top edge, 2 bottom edge
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("gateway");
    QTest::addColumn<int>("route");
    const char* const positions[] = {"on", "top edge", "bottom edge"};
    for (int p = 0; p < 3; ++p) {
      const QByteArray at = QByteArray(" ") + positions[p];
      QTest::newRow("channel" + at) << "channel" << p << 1 << 0 << -1;
      QTest::newRow("gateway" + at) << "gateway" << p << 1 << 3 << -1;
      QTest::newRow("route" + at) << "route" << p << 7 << 0 << 0;
      QTest::newRow("adapter behind a gateway" + at) << "adapter" << p << 0 << 0 << -1;
      QTest::newRow("routed adapter" + at) << "routed" << p << 0 << 0 << -1;
    }
    QTest::newRow("empty area") << "empty" << 0 << 0 << 0 << -1;
  }

  void dropTable() {
    QFETCH(QString, target);
    QFETCH(int, position);
    QFETCH(int, channel);
    QFETCH(int, gateway);
    QFETCH(int, route);
    TOkv33042LKXEprom image;
    AddRoute(image, 7);
    AddAdapter(image, {.Type = 92});                             // dragged, on "Канал 1"
    AddAdapter(image, {.Type = 92, .Channel = 1, .Gateway = 3});  // "Канал 2", "Шлюз 3"
    AddAdapter(image, {.Type = 92, .Channel = 7, .Route = 0});    // "Основной канал", "Маршрут 1"
    auto form = Open(image, 0);
    form->resize(1000, 700);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    TSchemeTreeModel* model = form->TreeModel;
    QTreeView* view = form->AdapterTreeView1;
    const TSchemeNode* node = nullptr;
    if (target == "channel") node = model->Node(model->index(1, 0));
    if (target == "gateway") node = model->Node(model->index(1, 0))->Children.front().get();
    if (target == "route") node = model->Node(model->index(3, 0))->Children.front().get();
    if (target == "adapter") node = model->Node(model->index(1, 0))->Children.front()->Children.front().get();
    if (target == "routed") node = model->Node(model->index(3, 0))->Children.front()->Children.front().get();
    QPoint point;
    if (node) {
      const QRect rect = view->visualRect(model->IndexOf(node));
      point = position == 0 ? rect.center() : position == 1 ? QPoint(rect.center().x(), rect.top() + 1)
                                                            : QPoint(rect.center().x(), rect.bottom() - 1);
    } else {
      point = QPoint(40, view->viewport()->height() - 5);  // below the last row
      QVERIFY(!view->indexAt(point).isValid());
    }
    // As a drag does it: entering the view makes it the drop's target.
    const std::unique_ptr<QMimeData> dragged(model->mimeData({}));
    QDragEnterEvent enter(point, Qt::MoveAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    QDragMoveEvent move(point, Qt::MoveAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QDropEvent drop(point, Qt::MoveAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drop);
    QApplication::processEvents();  // the rebuild a drop posts
    const TOkv33042SeriesAdapter& a = *form->WorkImage->GetSeriesAdapter(0);
    QCOMPARE(static_cast<int>(a.Channel), channel);
    QCOMPARE(a.GatewayAddress, gateway);
    QCOMPARE(a.Route, route);
    // The others stay where they were.
    QCOMPARE(form->WorkImage->GetSeriesAdapter(1)->GatewayAddress, 3);
    QCOMPARE(form->WorkImage->GetSeriesAdapter(2)->Route, 0);
  }

  // A gateway address is taken only where the record keeps it: 1..7 on
  // channels 1-3 and the main one, 1..31 on the additional one. A drop, the
  // link group's "Адрес шлюза", the channel list and the gateway tab's
  // "Изменить" refuse any other with a message, and change nothing.
  void gatewayAddressesTheChannelCannotKeepAreRefused() {
    dialogtest::TRecordingUi ui;
    for (int channel : kChannelNodeCodes)
      for (int gateway : {7, 8, 17}) {
        const bool kept = gateway <= (channel == 6 ? 31 : 7);
        const QByteArray what = "gateway " + QByteArray::number(gateway) + " on channel " + QByteArray::number(channel);
        TOkv33042LKXEprom image;
        AddAdapter(image, {.Type = 92, .Channel = channel, .Gateway = 1});
        auto form = Open(image, 0);
        ui.Shown.clear();
        form->ModemAddrSpinEdit->setValue(gateway);
        QVERIFY2(form->WorkImage->GetSeriesAdapter(0)->GatewayAddress == (kept ? gateway : 1), what);
        QVERIFY2(form->ModemAddrSpinEdit->value() == (kept ? gateway : 1), what);
        QVERIFY2(ui.Shown.size() == (kept ? 0u : 1u), what);
        if (!kept) QVERIFY2(ui.Shown.front().Text.find("Адрес шлюза " + std::to_string(gateway)) == 0, what);

        // The gateway tab's "Изменить" on the node of gateway 1.
        const TSchemeNode* node = form->TreeModel->Node(form->AdapterTreeView1->currentIndex())->Parent;
        if (!kept) {
          QVERIFY2(node->Is(SchemeNodeKind::Gateway), what);
          form->AdapterTreeView1->selectionModel()->select(form->TreeModel->IndexOf(node),
                                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
          form->GateAddrSpinEdit->setValue(gateway);
          form->SetModemAddrButton->click();
          QVERIFY2(form->WorkImage->GetSeriesAdapter(0)->GatewayAddress == 1, what);
          QVERIFY2(ui.Shown.size() == 2u, what);
        }
      }
    // Onto a channel that cannot keep it: by drop and by the channel list.
    TOkv33042LKXEprom image;
    AddAdapter(image, {.Type = 92, .Channel = 6, .Gateway = 17});
    auto form = Open(image, 0);
    new TSchemeOperations(*form);
    ui.Shown.clear();
    const TSchemeNode* gateway17 = form->TreeModel->Node(form->TreeModel->index(4, 0))->Children.front().get();
    form->AdapterTreeView1->selectionModel()->select(form->TreeModel->IndexOf(gateway17),
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    form->AdapterTreeView1DragDrop(*form->TreeModel->Node(form->TreeModel->index(1, 0)));
    QApplication::processEvents();
    QCOMPARE(form->WorkImage->GetSeriesAdapter(0)->Channel, 6);
    QCOMPARE(ui.Shown.size(), size_t{1});
    SelectAdapters(*form, {0});
    form->ChannelComboBox->setCurrentIndex(0);
    QCOMPARE(form->WorkImage->GetSeriesAdapter(0)->Channel, 6);
    QCOMPARE(form->ChannelComboBox->currentIndex(), 4);
    QCOMPARE(ui.Shown.size(), size_t{2});
  }

  // Values the image holds outside what a control takes: shown as stored and
  // marked, the fill writes nothing; the user's step goes to the nearest end
  // of the range, a number typed is written once the control takes it (and
  // the stored one is back if the edit is left before), a list's choice
  // removes the mark.
  void storedValuesOutsideAControlsRangeAreShownMarked() {
    using scheme_ui_test::TPageForm;
    const auto marked = [](QWidget* W) { return W->property("outOfRange").toBool(); };
    const auto type = [](QWidget* W, const char* Text) {
      auto* edit = W->findChild<QLineEdit*>();
      edit->selectAll();
      QTest::keyClicks(edit, QString::fromLatin1(Text));
    };
    {
      // MZQ-DI: a mask of inputs 0..3, stored 0x10.
      TPageForm p(36, [](TOkv33042SeriesAdapter& a) { static_cast<TMZQ_DIAdapter&>(a).SetMask(0x10); });
      auto* mask = p.Field<TRxSpinEdit>("MZQ_DIRxSpinEdit");
      QCOMPARE(mask->Value(), 0x10);
      QCOMPARE(mask->text(), QString("10"));
      QVERIFY(marked(mask));
      QCOMPARE(static_cast<TMZQ_DIAdapter&>(p.Adapter()).GetMask(), 0x10);
      type(mask, "2");
      QCOMPARE(static_cast<TMZQ_DIAdapter&>(p.Adapter()).GetMask(), 2);
      QVERIFY(!marked(mask));
      QCOMPARE(mask->Maximum(), 3);
    }
    {
      // MZQ-DO: outputs 4..255, stored 1; the arrow up goes to 4.
      TPageForm p(39, [](TOkv33042SeriesAdapter& a) { static_cast<TMZQ_DOAdapter&>(a).SetMask(1); });
      auto* mask = p.Field<TRxSpinEdit>("MZQ_DIRxSpinEdit");
      QCOMPARE(mask->Value(), 1);
      QVERIFY(marked(mask));
      mask->stepBy(1);
      QCOMPARE(static_cast<TMZQ_DOAdapter&>(p.Adapter()).GetMask(), 4);
      QCOMPARE(mask->Value(), 4);
      QVERIFY(!marked(mask));
    }
    {
      // The PLC timer's concentrator, 2001..2FFF, stored 0000.
      TPageForm p(47);
      auto& timer = static_cast<TPLCTimerAdapter&>(p.Adapter());
      QCOMPARE(timer.GetConcentratorAddress(), 0);
      auto* address = p.Field<TRxSpinEdit>("PLCTimerAddressRxSpinEdit");
      QCOMPARE(address->text(), QString("0"));
      QVERIFY(marked(address));
      type(address, "25");
      QCOMPARE(timer.GetConcentratorAddress(), 0);  // not yet a number the edit takes
      // Left there, the number goes to the range's nearer end, as a typed one does.
      emit address->editingFinished();
      QCOMPARE(address->Value(), 0x2001);
      QCOMPARE(timer.GetConcentratorAddress(), 0x2001);
      QVERIFY(!marked(address));
      type(address, "2500");
      QCOMPARE(timer.GetConcentratorAddress(), 0x2500);
    }
    {
      // Left without a number typed, the stored value stays, marked.
      TPageForm p(47);
      auto* address = p.Field<TRxSpinEdit>("PLCTimerAddressRxSpinEdit");
      emit address->editingFinished();
      QCOMPARE(address->Value(), 0);
      QVERIFY(marked(address));
      QCOMPARE(static_cast<TPLCTimerAdapter&>(p.Adapter()).GetConcentratorAddress(), 0);
    }
    {
      // Mercury 230 M220: "Модем 1" 1..255, stored 0.
      TPageForm p(17);
      auto* modem = p.Field<QSpinBox>("M230M220Modem1SE");
      QCOMPARE(modem->value(), 0);
      QVERIFY(marked(modem));
      QVERIFY(modem->toolTip().contains("1..255"));
    }
    {
      // CE102: the page shows the address the tree shows.
      TPageForm p(92, [](TOkv33042SeriesAdapter& a) { a.SetAddress(65530); });
      QCOMPARE(p.Field<QSpinBox>("CE102AdrSE")->value(), 65530);
      QVERIFY(QString::fromStdString(p.Adapter().Caption()).endsWith("65530"));
    }
    {
      // "Параметры связи": a network address above the page's 247, a frame
      // format and a coprocessor the lists do not hold, a channel code
      // without an item.
      TPageForm p(261, [](TOkv33042SeriesAdapter& a) {
        a.NetAddr = 250;
        a.FrameFormat = 3;
        a.Coprocessor = 3;
        a.Channel = 3;
      });
      const std::string before = ImageText(*p.Form->WorkImage);
      TSchemeForm& f = *p.Form;
      QCOMPARE(f.NetAddrSpinEdit->value(), 250);
      QVERIFY(marked(f.NetAddrSpinEdit));
      // Each list names the stored value, whole.
      f.show();
      QVERIFY(QTest::qWaitForWindowExposed(&f));
      for (QComboBox* box : {f.ProtocolComboBox, f.CoprocCB, f.ChannelComboBox}) {
        QCOMPARE(box->currentIndex(), -1);
        QVERIFY(marked(box));
        QCOMPARE(box->placeholderText(), QString("3: не из списка"));
        QCOMPARE(box->toolTip(), QString("В конфигурации значение 3 не из списка"));
        // A screen reader reads what the list shows, not the title of its group.
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(box);
        QVERIFY(reader != nullptr);
        QCOMPARE(reader->text(QAccessible::Name), QString("3: не из списка"));
        QStyleOptionComboBox option;
        option.initFrom(box);
        const QRect text = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        QVERIFY2(text.width() >= box->fontMetrics().horizontalAdvance(box->placeholderText()),
                 qPrintable(box->objectName() + QString(": %1 px").arg(text.width())));
      }
      QCOMPARE(ImageText(*p.Form->WorkImage), before);
      f.ProtocolComboBox->setCurrentIndex(2);
      QCOMPARE(p.Adapter().FrameFormat, 2);
      QVERIFY(!marked(f.ProtocolComboBox));
      type(f.NetAddrSpinEdit, "7");
      QCOMPARE(p.Adapter().NetAddr, 7);
      QCOMPARE(f.NetAddrSpinEdit->maximum(), 247);
    }
  }

  // A number typed over a marked value goes in as typed, key by key: the
  // first digit used to be taken for a step of the arrows from the stored 0
  // and became the range's low end, 1000, so that the next one went over the
  // maximum and the field ended at 7FFF. The field takes the number once it
  // is one it keeps, and one it does not keep goes to its range when the
  // field is left.
  void typingOverAMarkedValueGoesInAsTyped() {
    using scheme_ui_test::TPageForm;
    struct TCase {
      const char* Typed;
      QStringList Shown;  // after each key
      int64_t Left;       // the value when the field is left with Tab
    };
    const TCase cases[] = {
        {"1000", {"1", "10", "100", "1000"}, 0x1000},
        {"2A00", {"2", "2A", "2A0", "2A00"}, 0x2A00},
        {"25", {"2", "25"}, 0x1000},
    };
    for (const TCase& c : cases) {
      // VB33: "адрес буфера (hex)" 1000..7FFF, stored 0.
      TPageForm p(77, [](TOkv33042SeriesAdapter& a) { static_cast<TVB33&>(a).SetBufferAddress(0); });
      auto& vb33 = static_cast<TVB33&>(p.Adapter());
      p.Form->show();
      QVERIFY(QTest::qWaitForWindowExposed(p.Form.get()));
      auto* address = p.Field<TRxSpinEdit>("VB33BufAdrRSE");
      QCOMPARE(address->Value(), 0);
      QVERIFY(address->property("outOfRange").toBool());
      auto* edit = address->findChild<QLineEdit*>();
      address->setFocus();
      QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
      for (int k = 0; k < static_cast<int>(c.Shown.size()); ++k) {
        QTest::keyClick(edit, QLatin1Char(c.Typed[k]).toLatin1());
        QCOMPARE(edit->text(), c.Shown[k]);
      }
      QTest::keyClick(edit, Qt::Key_Tab);
      QCOMPARE(address->Value(), c.Left);
      QCOMPARE(vb33.GetBufferAddress(), static_cast<int>(c.Left));
      QVERIFY(!address->property("outOfRange").toBool());
    }
  }

  // Settings bytes FF are no number: each field, a spin edit or an edit,
  // shows one mark, «не число» (never a number that looks stored), the fill
  // writes nothing, and the user's number removes the mark.
  void storedBytesThatAreNoNumberAreShownMarked() {
    using scheme_ui_test::TPageForm;
    struct TCase {
      int Code;
      const char* Field;
      const char* Typed;
    };
    const TCase cases[] = {{6, "KVR81Serial", "123"},           // KVR8.2 "Серийный номер"
                           {3, "PSCNetNumberSpinEdit", "12"},   // ПСЧ-3 "Сетевой номер"
                           {120, "SEB2BNetAddrSpinEdit", "12"}, // Пульсар-24М "Сетевой номер"
                           {106, "MS1000IDE", "123"},           // MS1000 "Идентификатор"
                           {67, "EMPSIDEdit", "123"}};          // EMPS "Идентификатор"
    for (const TCase& c : cases) {
      TPageForm p(c.Code, [](TOkv33042SeriesAdapter& a) { QVERIFY(a.SetSettings(std::string(42, 'F'))); });
      const std::string before = ImageText(*p.Form->WorkImage);
      QWidget* field = p.Field(c.Field);
      QVERIFY2(field != nullptr, c.Field);
      QVERIFY2(field->property("outOfRange").toBool(), c.Field);
      QCOMPARE(field->toolTip(), QString("В конфигурации значение не число"));
      QCOMPARE(ImageText(*p.Form->WorkImage), before);
      auto* edit = qobject_cast<QLineEdit*>(field);
      if (edit == nullptr) edit = field->findChild<QLineEdit*>();
      QCOMPARE(edit->displayText().isEmpty() ? edit->placeholderText() : edit->displayText(), QString("не число"));
      edit->selectAll();
      QTest::keyClicks(edit, QString::fromLatin1(c.Typed));
      emit edit->editingFinished();
      QVERIFY2(!field->property("outOfRange").toBool(), c.Field);
      QVERIFY2(ImageText(*p.Form->WorkImage) != before, c.Field);
    }
    // A number stored whole is not marked.
    TPageForm p(6);
    QVERIFY(!p.Field("KVR81Serial")->property("outOfRange").toBool());
  }

  void selectingSameTypesChangesTheSelectionOnce() {
    TOkv33042LKXEprom image;
    AddAdapter(image, {.Type = 92});
    AddAdapter(image, {.Type = 13, .Channel = 2});
    AddAdapter(image, {.Type = 92, .Channel = 7});
    auto form = Open(image, 0);
    int changes = 0;
    connect(form->AdapterTreeView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [&changes] { ++changes; });
    form->SelectSameTypeItemClick();
    QCOMPARE(changes, 1);
    QCOMPARE(form->SelectedAdapters, (std::vector<int>{0, 2}));
    // With a channel focused nothing is selected anew.
    form->AdapterTreeView1->setCurrentIndex(form->TreeModel->index(2, 0));
    changes = 0;
    form->SelectSameTypeItemClick();
    QVERIFY(form->AdapterTreeView1->updatesEnabled());
  }

  void operationsStayOffUntilInstalledAndDeleteKeyRunsDeletion() {
    TOkv33042LKXEprom image;
    AddAdapter(image, {.Type = 92});
    auto form = Open(image);
    for (QAction* a : {form->AddAction, form->DelAction, form->CopyAction, form->AddRouteAction,
                       form->EditRouteAction, form->CopyRouteAction, form->OpenRouteAction, form->CloseRouteAction})
      QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    int deletions = 0;
    form->InstallAction(form->DelAction, [&deletions] { ++deletions; });
    QVERIFY(form->DelAction->isEnabled());
    QVERIFY(!form->AddAction->isEnabled());
    QTest::keyClick(form->AdapterTreeView1, Qt::Key_Delete);
    QCOMPARE(deletions, 1);
  }

  void selectionDecidesTheTabs() {
    TOkv33042LKXEprom image;
    AddAdapter(image, {.Type = 92, .Gateway = 6});
    image.GetSeriesAdapter(0)->GateType = 1;
    AddRoute(image, 2);
    auto form = Open(image, -1);
    form->show();
    // The first node, channel 1, is selected.
    QCOMPARE(form->PageControl->currentWidget(), form->ChannelTab);
    const TSchemeNode* gateway = form->TreeModel->Node(form->TreeModel->index(0, 0))->Children.front().get();
    form->AdapterTreeView1->selectionModel()->select(form->TreeModel->IndexOf(gateway),
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCOMPARE(form->PageControl->currentWidget(), form->GatewayTab);
    QCOMPARE(form->GateAddrSpinEdit->value(), 6);
    QVERIFY(form->GateTypeRadioGroup->button(1)->isChecked());
    form->GateAddrSpinEdit->setValue(7);
    form->SetModemAddrButton->click();
    QCOMPARE(form->WorkImage->GetSeriesAdapter(0)->GatewayAddress, 7);
    QCOMPARE(form->TreeModel->Node(form->AdapterTreeView1->selectionModel()->selectedRows().front())->Data,
             (SchemeNodeData{SchemeNodeKind::Gateway, 7}));
    // "Прибор" on a gateway selects its first adapter.
    form->PageControl->setCurrentWidget(form->AdapterTab);
    QCOMPARE(form->SelectedAdapters, std::vector<int>{0});
    const TSchemeNode* route = form->TreeModel->Node(form->TreeModel->index(2, 0))->Children.front().get();
    form->AdapterTreeView1->selectionModel()->select(form->TreeModel->IndexOf(route),
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCOMPARE(form->PageControl->currentWidget(), form->RouteTab);
    QVERIFY(form->RouteDescLabel->text().startsWith("Вариант 1:"));
  }

  // Pictures of every tab for a person to look at: run with TD_SCHEME_SHOTS
  // naming a folder (and a real display) to get them; skipped otherwise.
  void pictures() {
    const QByteArray folder = qgetenv("TD_SCHEME_SHOTS");
    if (folder.isEmpty()) QSKIP("TD_SCHEME_SHOTS names no folder");
    TOkv33042LKXEprom image;
    AddAdapter(image, {.Type = 13, .Gateway = 2});
    AddAdapter(image, {.Type = 92, .Gateway = 5});
    AddAdapter(image, {.Type = 92, .Gateway = 5});
    AddAdapter(image, {.Type = 57});
    AddAdapter(image, {.Type = 76, .Channel = 1});
    AddRoute(image, 7);
    AddAdapter(image, {.Type = 7, .Channel = 7, .Route = 0});
    AddAdapter(image, {.Type = 1, .Channel = 6});
    TOkv33042SeriesAdapter& standart = *image.GetSeriesAdapter(5);
    standart.ParamCount = 2;
    for (int i = 0; i < 2; ++i) {
      TAdapterParameter& p = standart.Parameters[static_cast<size_t>(i)];
      p = {};
      p.Name = i == 0 ? "Номер прибора" : "Адрес буфера";
      p.Encoding = static_cast<uint8_t>(i);
      p.Offset = 2 * i;
      p.Size = 2;
      p.InSettings = 1;
    }
    image.SetAdapterComment(1, "ТП-3, ввод 1");
    image.Bases[0].DatabaseType = 1;
    image.Bases[0].AdapterMask[0] = 0x0B;
    {
      // The same image as a file, to open in the program.
      TOkv33042LKX device;
      device.Eprom()->Assign(image);
      device.SaveImageToFile(folder.toStdString() + "/scheme.map");
    }
    auto form = Open(image, 1);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const auto shot = [&](const char* name) {
      QTest::qWait(300);
      QPixmap picture = form->screen()->grabWindow(0);
      if (picture.isNull() || picture.width() < 10) picture = form->grab();
      QVERIFY(picture.save(QString::fromUtf8(folder) + QLatin1Char('/') + QString::fromLatin1(name) + ".png"));
    };
    shot("adapter");
    SelectAdapters(*form, {1, 2});
    shot("several");
    SelectAdapters(*form, {5});
    shot("standart");
    SelectAdapters(*form, {4});
    shot("ksub");
    const TSchemeNode* gateway = form->TreeModel->Node(form->TreeModel->index(0, 0))->Children.front().get();
    form->AdapterTreeView1->selectionModel()->select(form->TreeModel->IndexOf(gateway),
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    shot("gateway");
    form->AdapterTreeView1->selectionModel()->select(form->TreeModel->index(1, 0),
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    shot("channel");
    const TSchemeNode* route = form->TreeModel->Node(form->TreeModel->index(3, 0))->Children.front().get();
    form->AdapterTreeView1->selectionModel()->select(form->TreeModel->IndexOf(route),
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    shot("route");
    fx_->Context.AppConfig.WithGates = false;
    fx_->Context.AppConfig.WithRMC = true;
    auto plain = Open(image, 0);
    form->hide();
    plain->show();
    QVERIFY(QTest::qWaitForWindowExposed(plain.get()));
    form.swap(plain);
    shot("without-gates");
  }
};

QTEST_MAIN(SchemeFormTest)
#include "scheme_form_test.moc"

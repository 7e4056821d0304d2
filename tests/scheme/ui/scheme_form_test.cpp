// The scheme editor window offscreen: the private copy, confirmation, the
// link settings and their multiple selection, the driver list and the tree.
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QScreen>
#include <QtTest>

#include <memory>

#include "adapters/adapter_registry.h"
#include "common/ini_document.h"
#include "controller/routes.h"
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
    // Typed milliseconds are stored in 50 ms units and shown again so.
    now->TimeOutSpinEdit->setValue(175);
    QCOMPARE(now->WorkImage->GetSeriesAdapter(0)->Timeout, 3);
    now->TimeOutSpinEdit->setValue(49);
    QCOMPARE(now->WorkImage->GetSeriesAdapter(0)->Timeout, 0);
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
    form->GateAddrSpinEdit->setValue(9);
    form->SetModemAddrButton->click();
    QCOMPARE(form->WorkImage->GetSeriesAdapter(0)->GatewayAddress, 9);
    QCOMPARE(form->TreeModel->Node(form->AdapterTreeView1->selectionModel()->selectedRows().front())->Data,
             (SchemeNodeData{SchemeNodeKind::Gateway, 9}));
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

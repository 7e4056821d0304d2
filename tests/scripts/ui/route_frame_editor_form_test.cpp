// The route editor: tabs and variant buttons, cells by the hex switch, frame
// operations with route-wide numbers, the three prompts with their
// refusals, extension pages, templates (page 10's refusal), "Отладка",
// stored settings, and the hand-over through the scripts installer:
// "Применить" writes the route back, the close box leaves it.
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QMenu>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <deque>

#include "app/app_context.h"
#include "app/frame_helpers.h"
#include "app/ui/dialog_test_support.h"
#include "app/ui/main_form.h"
#include "app/ui/window_check.h"
#include "cell_typing.h"
#include "common/hex_text.h"
#include "common/ini_document.h"
#include "editions/okv33042_lkx.h"
#include "scripts/frame_cells.h"
#include "scripts/route_editor.h"
#include "scripts/ui/frames_view.h"
#include "scripts/ui/route_edit_frame.h"
#include "scripts/ui/route_frame_editor_form.h"
#include "scripts/ui/route_template_form.h"
#include "scripts/ui/scripts_commands.h"
#include "scripts/ui/sender_debug_form.h"

namespace {

TOkvRouteFrame Named(const std::string& name, int breakFrame = 0) {
  TOkvRouteFrame f = DefaultRouteFrame();
  f.Request = hex::FromBytes(name);
  f.BreakFrame = breakFrame;
  return f;
}

// A route of two variants: a, b (Connect) | c (Connect), d (Disconnect), e (Break).
struct TRouteEditorFixture {
  dialogtest::TTempDir dir;
  dialogtest::TRecordingUi ui;
  TOkvRouteWithVariants route;
  TOkvRouteFrameList frames;
  std::unique_ptr<TRouteFrameEditorForm> form;
  std::deque<QString> answers;  // the prompts' answers; an empty deque cancels
  QStringList prompts;          // the texts each prompt was opened with

  TRouteEditorFixture() {
    route.Variants.resize(2);
    const char* names[] = {"a", "b", "c", "d", "e"};
    for (int i = 0; i < 5; ++i) frames.AddFrame(Named(names[i], 4));
    route.Variants[0].Connect = {0, 1};
    route.Variants[1].Connect = {2};
    route.Variants[1].Disconnect = {3};
    route.Variants[1].Break = {4};
    Make();
  }
  void Make() {
    form = std::make_unique<TRouteFrameEditorForm>(dir.File("tunedesk.ini"));
    form->AskText = [this](const QString&, const QString&, QString& value) {
      prompts << value;
      if (answers.empty()) return false;
      value = answers.front();
      answers.pop_front();
      return true;
    };
    form->SetRoute(route, frames);
  }
  TRouteVariantModel* M() const { return form->Model(); }
  QString Cell(int section, int frame, int column) const { return M()->FrameIndex(section, frame, column).data().toString(); }
  QStringList Names() const {
    QStringList out;
    for (int s = 0; s < 3; ++s)
      for (int i = 0; i < M()->rowCount(M()->SectionIndex(s)); ++i) {
        const TFrameStore* st = form->Frames()->GetFrame(
            RouteSectionList(form->Variants[static_cast<size_t>(form->CurrentVariant())], s)[static_cast<size_t>(i)]);
        out << QString::fromStdString(hex::ToBytes(st->Request).value_or("?"));
      }
    return out;
  }
  void SelectRows(std::initializer_list<std::pair<int, int>> rows) {
    auto* sel = form->FramesVSTree()->selectionModel();
    sel->clearSelection();
    bool first = true;
    for (auto [s, f] : rows) {
      const QModelIndex at = f < 0 ? M()->SectionIndex(s) : M()->FrameIndex(s, f);
      if (first) form->FramesVSTree()->setCurrentIndex(at);
      sel->select(at, QItemSelectionModel::Select | QItemSelectionModel::Rows);
      first = false;
    }
  }
  TFrameStore* StoreOf(int variant, int section, int index) const {
    return form->Frames()->GetFrame(RouteSectionList(form->Variants[static_cast<size_t>(variant)], section)[static_cast<size_t>(index)]);
  }
};

// The main window with the scripts' commands installed, as the program has it.
struct Program {
  QTemporaryDir dir;
  dialogtest::TRecordingUi ui;
  TAppContext context{(dir.path() + "/key").toStdString()};
  TMainForm main{Context(context, dir)};

  Program() { InstallScriptsCommands(main, context); }
  static TAppContext& Context(TAppContext& Context, const QTemporaryDir& Dir) {
    Context.SettingsFile = (Dir.path() + "/tunedesk.ini").toStdString();
    Context.ExpertMode = true;
    return Context;
  }
};

}  // namespace

class TRouteFrameEditorFormTest : public QObject {
  Q_OBJECT

 private slots:
  void tabsNumberingAndVariantButtons() {
    TRouteEditorFixture f;
    QCOMPARE(f.form->windowTitle(), QStringLiteral("Редактирование маршрута"));
    QCOMPARE(f.form->TabControl()->count(), 2);
    QVERIFY(f.form->DelVariantButton()->isEnabled());
    f.form->TabControl()->setCurrentIndex(1);
    QCOMPARE(f.Cell(0, 0, 0), QStringLiteral("3"));  // numbered on from the first variant's 2 frames
    QCOMPARE(f.Cell(2, 0, 0), QStringLiteral("5"));
    // Moving variant 2 left: first tab, frames from 1, breaks follow (e is now 3).
    f.form->VarLeftButton()->click();
    QCOMPARE(f.form->TabControl()->currentIndex(), 0);
    QCOMPARE(f.Cell(0, 0, 0), QStringLiteral("1"));
    QCOMPARE(f.Cell(0, 0, route_cell::Break), QStringLiteral("3"));
    // "-" deletes it; one variant left: "-" disabled.
    f.form->DelVariantButton()->click();
    QCOMPARE(f.form->TabControl()->count(), 1);
    QCOMPARE(f.form->TabControl()->tabText(0), QStringLiteral("Вариант 1"));
    QVERIFY(!f.form->DelVariantButton()->isEnabled());
    QCOMPARE(f.Names(), (QStringList{"a", "b"}));
    QCOMPARE(f.Cell(0, 0, route_cell::Break), QStringLiteral("256"));  // broke into the deleted variant
    // "+" takes the first variant's channel.
    f.form->ChannelComboBox()->setCurrentIndex(3);  // "Осн." = 7
    QVERIFY(!f.form->CoprocCB()->isEnabled());
    f.form->AddVariantButton()->click();
    QCOMPARE(f.form->TabControl()->count(), 2);
    QCOMPARE(f.form->TabControl()->currentIndex(), 1);
    QCOMPARE(f.form->Variants[1].Channel, 7);
    QCOMPARE(f.form->ChannelComboBox()->currentIndex(), 3);
    // A route with no variants gets one empty variant.
    f.form->SetRoute({}, TOkvRouteFrameList());
    QCOMPARE(f.form->TabControl()->count(), 1);
    QCOMPARE(f.form->TabControl()->tabText(0), QStringLiteral("Вариант 1"));
    QVERIFY(!f.form->DelVariantButton()->isEnabled());
    // Channel codes 3..5 show as "1".
    f.route.Variants[0].Channel = 4;
    f.form->SetRoute(f.route, f.frames);
    QCOMPARE(f.form->ChannelComboBox()->currentText(), QStringLiteral("1"));
  }

  void cellsFollowTheHexSwitch() {
    TRouteEditorFixture f;
    struct Case {
      int column;
      const char* typed;
      const char* shown;
    } cases[] = {
        {route_cell::Break, "0", "1"},       {route_cell::Break, "1", "1"},    {route_cell::Break, "x", "1"},
        {route_cell::Break, "256", "256"},   {route_cell::Timeout, "125", "100"}, {route_cell::Limiter, "0d", "0D"},
        {route_cell::Request, "AT$0D", "AT$0D"},
    };
    for (const Case& c : cases) {
      QVERIFY(f.M()->setData(f.M()->FrameIndex(0, 0, c.column), QString::fromUtf8(c.typed), Qt::EditRole));
      QCOMPARE(f.Cell(0, 0, c.column), QString::fromUtf8(c.shown));
    }
    QCOMPARE(f.StoreOf(0, 0, 0)->Request, std::string("41540D"));
    QCOMPARE(f.StoreOf(0, 0, 0)->BreakFrame, 255);
    f.form->HEX_RB()->setChecked(true);
    QCOMPARE(f.Cell(0, 0, route_cell::Request), QStringLiteral("41540D"));
    QVERIFY(!(f.M()->flags(f.M()->FrameIndex(0, 0, route_cell::Comment)) & Qt::ItemIsEditable));
    QVERIFY(!(f.M()->flags(f.M()->SectionIndex(0)) & Qt::ItemIsEditable));
  }

  void addCopyDeleteAndDrag() {
    TRouteEditorFixture f;
    // "Добавить" on a: the default frame right after it; b's break to e moves on.
    f.SelectRows({{0, 0}});
    f.form->FramesPopupMenuPopup();
    QVERIFY(f.form->AddItem()->isEnabled() && f.form->CopyItem()->isEnabled());
    f.form->AddItemClick();
    QCOMPARE(f.Names(), (QStringList{"a", "", "b"}));
    QCOMPARE(f.Cell(0, 1, route_cell::Format), QStringLiteral("8N1"));
    QCOMPARE(f.Cell(0, 1, route_cell::Speed), QStringLiteral("9600"));
    QCOMPARE(f.Cell(0, 2, route_cell::Break), QStringLiteral("6"));
    // "Копировать" on a section row inserts the default frame at its start.
    f.SelectRows({{0, -1}});
    f.form->FramesPopupMenuPopup();
    QVERIFY(!f.form->DelItem()->isEnabled() && !f.form->CopyItem()->isEnabled() && f.form->AddItem()->isEnabled());
    f.form->CopyItemClick();
    QCOMPARE(f.Names(), (QStringList{"", "a", "", "b"}));
    // "Копировать" on b: an equal new frame after it.
    f.SelectRows({{0, 3}});
    f.form->CopyItemClick();
    QCOMPARE(f.Names(), (QStringList{"", "a", "", "b", "b"}));
    QCOMPARE(f.Cell(0, 4, route_cell::Break), f.Cell(0, 3, route_cell::Break));
    const int entries = f.form->Frames()->Count();
    // "Удалить" of two rows.
    f.SelectRows({{0, 0}, {0, 2}});
    f.form->FramesPopupMenuPopup();
    QVERIFY(f.form->DelItem()->isEnabled() && f.form->AddressItem()->isEnabled());
    f.form->DelItemClick();
    QCOMPARE(f.Names(), (QStringList{"a", "b", "b"}));
    QCOMPARE(f.form->Frames()->Count(), entries);  // marked, not removed
    // Drag a onto the last b: moved; with Ctrl onto the section: copied.
    f.form->FramesVSTreeDragDrop(f.M()->FrameIndex(0, 0), f.M()->FrameIndex(0, 2), false);
    QCOMPARE(f.Names(), (QStringList{"b", "b", "a"}));
    f.form->FramesVSTreeDragDrop(f.M()->FrameIndex(0, 2), f.M()->SectionIndex(0), true);
    QCOMPARE(f.Names(), (QStringList{"a", "b", "b", "a"}));
  }

  void addressPromptRefusesAndAsksAgain() {
    TRouteEditorFixture f;
    // An ASCII controller frame: 8-bit addresses; 300 refused, then 5 taken.
    f.StoreOf(0, 0, 0)->Request = hex::FromBytes("/0102A5!00\r\n");
    f.StoreOf(0, 0, 0)->Answer = hex::FromBytes("/0201A5!00\r\n");
    f.SelectRows({{0, 0}});
    f.form->FramesPopupMenuPopup();
    QVERIFY(f.form->AddressItem()->isEnabled());
    QVERIFY(!f.form->ChannelItem()->isEnabled() && !f.form->IpItem()->isEnabled());
    f.answers = {"300", "5"};
    f.form->ChangeAddressItemClick();
    QCOMPARE(f.prompts, (QStringList{"1", "300"}));
    QCOMPARE(f.ui.Shown.size(), size_t{1});
    QCOMPARE(QString::fromStdString(f.ui.Shown[0].Text), QStringLiteral("Адрес должен быть не больше 255"));
    QCOMPARE(QString::fromStdString(hex::ToBytes(f.StoreOf(0, 0, 0)->Request).value_or("")).left(5),
             QStringLiteral("/0502"));
    QCOMPARE(f.form->RememberedAddress(), QStringLiteral("5"));
    // Cancel and a text that is no number change nothing.
    const std::string before = f.StoreOf(0, 0, 0)->Request;
    f.answers = {"x"};
    f.form->ChangeAddressItemClick();
    f.form->ChangeAddressItemClick();
    QCOMPARE(f.StoreOf(0, 0, 0)->Request, before);
    // A YQ2 frame takes 16-bit addresses: 1000 is accepted.
    TTemplateValues v;
    v.Set("YQ2IPEdit", "1.2.3.4");
    const TTemplateFrames yq2 = BuildRouteTemplate(6, v, {});
    static_cast<TOkvRouteFrame&>(*f.StoreOf(0, 0, 1)) = yq2.Frames[0].Frame;
    f.SelectRows({{0, 1}});
    f.answers = {"1000"};
    f.form->ChangeAddressItemClick();
    QCOMPARE(f.ui.Shown.size(), size_t{1});
    QCOMPARE(QString::fromStdString(f.StoreOf(0, 0, 1)->Request.substr(4, 4)), QStringLiteral("E803"));
  }

  void channelAndIpPrompts() {
    TRouteEditorFixture f;
    TTemplateValues v;
    v.Set("YQ3IPEdit", "192.168.0.1");
    v.SetNumber("YQ3SettingsCB", 0);
    v.SetNumber("YQ3LocalAddrSE", 1);
    static_cast<TOkvRouteFrame&>(*f.StoreOf(0, 0, 0)) = BuildRouteTemplate(12, v, {}).Frames[0].Frame;
    static_cast<TOkvRouteFrame&>(*f.StoreOf(0, 0, 1)) = BuildRouteTemplate(10, v, {}).Frames[0].Frame;
    f.SelectRows({{0, 0}});
    f.form->FramesPopupMenuPopup();
    QVERIFY(f.form->ChannelItem()->isEnabled());
    f.answers = {"5", "0", "3"};
    f.form->ChangeChannelItemClick();
    QCOMPARE(f.prompts, (QStringList{"1", "5", "0"}));
    QCOMPARE(QString::fromStdString(f.ui.Shown.at(0).Text), QStringLiteral("Канал должен быть не больше 4"));
    QCOMPARE(QString::fromStdString(VbChannelText(f.StoreOf(0, 0, 0)->Request)), QStringLiteral("3"));
    // The IP address is proposed as entered; confirmed as it is, nothing changes.
    f.SelectRows({{0, 1}});
    f.form->FramesPopupMenuPopup();
    QVERIFY(f.form->IpItem()->isEnabled());
    const std::string before = f.StoreOf(0, 0, 1)->Request;
    f.prompts.clear();
    f.answers = {"192.168.0.1"};
    f.form->ChangeIpItemClick();
    QCOMPARE(f.prompts, (QStringList{"192.168.0.1"}));
    QCOMPARE(f.StoreOf(0, 0, 1)->Request, before);
    f.answers = {"10.0.1", "192.168.1.300", "10.0.0.9"};
    f.ui.Shown.clear();
    f.form->ChangeIpItemClick();
    QCOMPARE(f.ui.Shown.size(), size_t{2});  // the typo is refused as the short address is
    QCOMPARE(QString::fromStdString(f.ui.Shown.back().Text), QStringLiteral("Неправильное значение адреса"));
    QCOMPARE(QString::fromStdString(FrameIpText(f.StoreOf(0, 0, 1)->Request)), QStringLiteral("10.0.0.9"));
  }

  void extensionPages() {
    TRouteEditorFixture f;
    // "Группа PLC-II": the switch stores the shown time-outs, retries and addresses.
    f.form->PageControl<QTableWidget>("PLC2xAdrVLE")->item(1, 1)->setText("1A2B");
    f.form->ProtoExPC()->setCurrentIndex(5);
    const TOkvRoute& v = f.form->Variants[0];
    QVERIFY(v.Extended);
    QCOMPARE(v.ExtKind, 4);
    QCOMPARE(v.ExtMeterTimeout, 5000);
    QCOMPARE(v.ExtTimeout, 300);
    QCOMPARE(v.ExtRepeats, 3);
    QCOMPARE(v.ExtHost, 1);
    QCOMPARE(v.ExtConcentrators[1], 0x1A2B);
    f.form->PageControl<QTableWidget>("PLC2xAdrVLE")->item(2, 1)->setText("1C");
    QCOMPARE(f.form->Variants[0].ExtConcentrators[2], 0x1C);
    // A typo is said and stores nothing: never concentrator 0.
    f.form->PageControl<QTableWidget>("PLC2xAdrVLE")->item(2, 1)->setText("zz");
    QVERIFY(QString::fromStdString(f.ui.Shown.back().Text).startsWith(QStringLiteral("'zz' - неверный адрес концентратора")));
    QCOMPARE(f.form->Variants[0].ExtConcentrators[2], 0x1C);
    // Saiman relays 5, 7, 9, then the first 6.
    f.form->ProtoExPC()->setCurrentIndex(3);
    f.form->PageControl<QDoubleSpinBox>("SaimanRelay1SE")->setValue(5);
    f.form->PageControl<QDoubleSpinBox>("SaimanRelay2SE")->setValue(7);
    f.form->PageControl<QDoubleSpinBox>("SaimanRelay3SE")->setValue(9);
    f.form->PageControl<QDoubleSpinBox>("SaimanRelay1SE")->setValue(6);
    QCOMPARE(f.form->Variants[0].ExtRepeaters, (TInt64Array{6, 7, 9}));
    // CE831C1: a number that is no number is refused.
    f.form->ProtoExPC()->setCurrentIndex(4);
    auto* number = f.form->PageControl<QLineEdit>("CE831C1NumberEdit");
    number->setText("123456789012");
    emit number->editingFinished();
    QCOMPARE(f.form->Variants[0].ExtRemoteModem, 123456789012LL);
    number->setText("12x");
    emit number->editingFinished();
    QCOMPARE(f.form->Variants[0].ExtRemoteModem, 123456789012LL);
    // CE831x path; an empty part or one that is no number is reported and nothing stored.
    f.form->ProtoExPC()->setCurrentIndex(2);
    auto* path = f.form->PageControl<QLineEdit>("CE831xPathEdit");
    path->setText("1-20-300");
    emit path->editingFinished();
    QCOMPARE(f.form->Variants[0].ExtPath, (TIntArray{1, 20, 300}));
    path->setText("1--20-300");
    emit path->editingFinished();
    QCOMPARE(f.ui.Shown.back().Text, std::string("Путь «1--20-300»: адрес 2 не задан. Адреса модемов пишутся через одно "
                                                 "тире, без тире в начале и в конце"));
    QCOMPARE(f.form->Variants[0].ExtPath, (TIntArray{1, 20, 300}));
    path->setText("1-q");
    emit path->editingFinished();
    QCOMPARE(f.form->Variants[0].ExtPath, (TIntArray{1, 20, 300}));
    QVERIFY(!f.ui.Shown.empty());
    // The variant shows its page again; page 0 means no extension.
    f.form->TabControl()->setCurrentIndex(1);
    QCOMPARE(f.form->ProtoExPC()->currentIndex(), 0);
    f.form->TabControl()->setCurrentIndex(0);
    QCOMPARE(f.form->ProtoExPC()->currentIndex(), 2);
    QCOMPARE(f.form->PageControl<QLineEdit>("CE831xPathEdit")->text(), QStringLiteral("1-20-300"));
    f.form->ProtoExPC()->setCurrentIndex(0);
    QVERIFY(!f.form->Variants[0].Extended);
  }

  void templatesAndTheirRefusal() {
    TRouteEditorFixture f;
    f.form->NetNumber = [] { return 1; };
    // The CE831x menu item: 6 Connect frames appended, 2 Disconnect frames first.
    f.form->TemplatePopupMenu()->actions().last()->trigger();
    QCOMPARE(f.Names().size(), 2 + 8);
    QCOMPARE(f.Cell(0, 2, route_cell::Break), QStringLiteral("9"));  // the first Disconnect frame, route-wide 8
    // Page 10 with equal local and remote numbers: refused, the window stays.
    dialogtest::AnswerModal<TRouteTemplateForm>([](TRouteTemplateForm* t) {
      QCOMPARE(t->ActivePage(), 10);
      qobject_cast<QDoubleSpinBox*>(t->Control("YQ3LocalAddrSE"))->setValue(100);
      qobject_cast<QLineEdit*>(t->Control("YQ3IPEdit"))->setText("10.0.0.1");
      t->ApplyButtonClick();
      QVERIFY(t->isVisible());
      qobject_cast<QDoubleSpinBox*>(t->Control("YQ3LocalAddrSE"))->setValue(1);
      t->ApplyButtonClick();
    });
    f.form->OpenTemplates(-1);
    QCOMPARE(QString::fromStdString(f.ui.Shown.at(0).Text),
             QStringLiteral("Адреса локального и удалённого адаптера должны быть разные"));
    QCOMPARE(f.Names().size(), 2 + 8 + 3);
    // The page shown last and the fields are kept for the next window.
    f.form.reset();
    f.Make();
    dialogtest::AnswerModal<TRouteTemplateForm>([](TRouteTemplateForm* t) {
      QCOMPARE(t->ActivePage(), 10);
      QCOMPARE(qobject_cast<QDoubleSpinBox*>(t->Control("YQ3LocalAddrSE"))->value(), 1.0);
      QCOMPARE(qobject_cast<QLineEdit*>(t->Control("YQ3IPEdit"))->text(), QStringLiteral("10.0.0.1"));
      t->reject();
    });
    f.form->OpenTemplates(-1);
    QCOMPARE(f.Names().size(), 2);
  }

  // A path with an empty entry typed into any template page that has a path
  // is refused naming the entry, as the CE831x page does; the window stays.
  void templatePathsWithAnEmptyEntryNameIt() {
    const std::pair<int, const char*> pages[] = {
        {1, "ZTKPathEdit"}, {2, "KWPDPathEdit"}, {4, "ZTK3PathEdit"}, {7, "ZTK5PathEdit"}, {11, "ZTK4PathEdit"}};
    for (const auto& [page, key] : pages) {
      TRouteEditorFixture f;
      f.form->NetNumber = [] { return 1; };
      bool stayed = false;
      dialogtest::AnswerModal<TRouteTemplateForm>([&, key = key](TRouteTemplateForm* t) {
        auto* path = qobject_cast<QLineEdit*>(t->Control(key));
        QVERIFY(path != nullptr);
        path->selectAll();
        QTest::keyClicks(path, QStringLiteral("-1-5"));
        t->ApplyButtonClick();
        stayed = t->isVisible();
        t->reject();
      });
      f.form->OpenTemplates(page);
      QVERIFY(stayed);
      QCOMPARE(f.ui.Shown.size(), size_t{1});
      QCOMPARE(QString::fromStdString(f.ui.Shown[0].Text),
               QString("Путь «-1-5»: адрес 1 не задан. Адреса модемов пишутся через одно тире, без тире в начале и в конце"));
    }
  }

  void storedSettings() {
    TRouteEditorFixture f;
    f.form->HEX_RB()->setChecked(true);
    f.form->PageControl<QTableWidget>("PLC2xAdrVLE")->item(0, 1)->setText("00AB");
    f.form->PageControl<QSpinBox>("PLC2xRetryesSE")->setValue(7);
    f.form.reset();
    f.Make();
    QVERIFY(f.form->HEX_RB()->isChecked());
    QCOMPARE(f.form->PageControl<QTableWidget>("PLC2xAdrVLE")->item(0, 1)->text(), QStringLiteral("00AB"));
    QCOMPARE(f.form->PageControl<QSpinBox>("PLC2xRetryesSE")->value(), 7);
    QVERIFY(f.form->Variants == f.route.Variants);  // restoring stored nothing into the route
  }

  // Time-outs an earlier version saved between the steps the extension keeps:
  // the group page shows what the record keeps, and the image builds and
  // reads back with it (the write and the save used to be refused).
  void restoredGroupTimesAreTheOnesTheImageKeeps() {
    TRouteEditorFixture f;
    f.form.reset();
    IniDocument ini;
    ini.WriteInteger("RouteFrameEditorForm", "PLC2xCntTimeoutSE.Value", 6400);
    ini.WriteInteger("RouteFrameEditorForm", "PLC2xConcTimeouSE.Value", 320);
    QVERIFY(ini.Save(f.dir.File("tunedesk.ini")).ok);
    f.Make();
    QCOMPARE(f.form->PageControl<QSpinBox>("PLC2xCntTimeoutSE")->value(), 6350);
    QCOMPARE(f.form->PageControl<QSpinBox>("PLC2xConcTimeouSE")->value(), 300);
    f.form->ProtoExPC()->setCurrentIndex(5);  // "Группа PLC-II"
    f.form->ApplyButtonClick();

    TOkv33042LKX device;
    TOkv33042LKXEprom& e = *device.Eprom();
    e.Routes = std::make_unique<TOkvRoutes>(kLKXAdapterListAddress, true);
    e.Routes->Routes.emplace_back().Variants = f.form->Variants;
    e.Routes->Frames.Assign(*f.form->Frames());
    e.Routes->CopyExtensionsToFrames();
    std::string text;
    device.BuildImage(text);
    QVERIFY2(!text.empty(), device.LastResult().Text.c_str());
    TOkv33042LKX back;
    back.ParseImage(text, 0);
    QVERIFY(back.Eprom()->HasRoutes());
    const TOkvRoute& v = back.Eprom()->Routes->Routes[0].Variants[0];
    QCOMPARE(v.ExtTimeout, 300);
    QCOMPARE(v.ExtMeterTimeout, 6350);
  }

  // The window lives on between uses: each opening, of the same route or
  // another, starts at the left edge of the frames with every column whole
  // in view, whatever the user left behind (a widened column, the view
  // scrolled sideways); so does the emulation window "Отладка" opens.
  void opensAtTheLeftEdgeWithItsColumnsWhole() {
    Program program;
    TMainForm& main = program.main;
    TOkvRoutes routes;
    routes.Routes.resize(2);
    TTemplateValues values;
    values.Set("ZTK3PathEdit", "1-5-9");  // a long comment: "Радио-модем ZTKv3:1-5-9"
    for (TOkvRouteWithVariants& route : routes.Routes) {
      route.Variants.resize(1);
      for (const TTemplateFrame& t : BuildRouteTemplate(4, values, {}).Frames)
        RouteSectionList(route.Variants[0], t.Section).push_back(routes.Frames.AddFrame(t.Frame));
    }
    QStringList found;
    const auto checkTree = [&found](QTreeView* tree, const QString& where) {
      if (tree->horizontalScrollBar()->value() != 0) found << where + ": scrolled sideways";
      if (tree->header()->length() > tree->viewport()->width())
        found << where + QStringLiteral(": columns %1 px wide in a view of %2").arg(tree->header()->length()).arg(tree->viewport()->width());
      std::vector<windowcheck::TFinding> cut;
      windowcheck::CheckHeader(tree->header(), cut, where);
      for (const windowcheck::TFinding& f : cut) found << f.Line();
      cut.clear();
      windowcheck::CheckRows(tree, cut, where);
      for (const windowcheck::TFinding& f : cut)
        if (!f.Tooltip) found << f.Line();  // the frame's bytes: their tooltips show them whole
    };
    // What a user leaves behind: the bytes widened and the view scrolled to the right.
    const auto widenAndScroll = [](QTreeView* tree) {
      tree->setColumnWidth(route_cell::Request, 1500);
      QScrollBar* bar = tree->horizontalScrollBar();
      QTRY_VERIFY(bar->maximum() > 0);
      bar->setValue(bar->maximum());
    };
    for (int route : {1, 1, 0}) {
      dialogtest::AnswerModal<TRouteFrameEditorForm>([&](TRouteFrameEditorForm* w) {
        QCOMPARE(w->size(), QSize(980, 600));
        checkTree(w->FramesVSTree(), QStringLiteral("route editor, route %1").arg(route + 1));
        widenAndScroll(w->FramesVSTree());
        w->close();
      });
      main.ScriptWindows.EditRoute(routes, route);
    }
    dialogtest::AnswerModal<TRouteFrameEditorForm>([&](TRouteFrameEditorForm* w) {
      for (int opening = 1; opening <= 2; ++opening) {
        dialogtest::AnswerModal<TSenderDebugForm>([&](TSenderDebugForm* d) {
          QCOMPARE(d->size(), QSize(900, 640));
          checkTree(d->RouteEditFrame()->FramesVSTree(), QStringLiteral("emulation window, opening %1").arg(opening));
          widenAndScroll(d->RouteEditFrame()->FramesVSTree());
          d->reject();
        });
        w->EmulButton()->click();
      }
      w->close();
    });
    main.ScriptWindows.EditRoute(routes, 1);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
  }

  void debugRoundTrip() {
    TRouteEditorFixture f;
    int runs = 0;
    f.form->Emulate = [&runs](TOkvRouteArray& variants, TOkvRouteFrameList& frames) {
      ++runs;
      frames.GetFrame(variants[0].Connect[0])->Request = "AA";
      return runs == 1;  // OK the first time only
    };
    f.form->EmulButton()->click();
    QCOMPARE(f.StoreOf(0, 0, 0)->Request, std::string("AA"));
    f.StoreOf(0, 0, 0)->Request = "BB";
    f.form->EmulButton()->click();
    QCOMPARE(runs, 2);
  }

  // A "Передача" of 256 bytes: Enter says the limit of 255 and leaves the
  // typed text in the editor; one character less is stored.
  void tooLongRequestStaysForCorrection() {
    TRouteEditorFixture f;
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    const QModelIndex cell = f.M()->FrameIndex(0, 0, route_cell::Request);
    const QString typed(256, QLatin1Char('z'));
    QPointer<QLineEdit> editor = scriptstest::TypeIntoCell(f.form->FramesVSTree(), cell, typed);
    QVERIFY(editor);
    QCOMPARE(editor->text(), typed);
    QCOMPARE(f.ui.Shown.size(), size_t{1});
    QCOMPARE(QString::fromStdString(f.ui.Shown[0].Text), QString("Передача занимает 256 байт, допустимо не больше 255"));
    QCOMPARE(cell.data().toString(), QString("a"));
    editor->setText(typed.left(255));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!f.form->FramesVSTree()->IsEditing());
    QCOMPARE(f.StoreOf(0, 0, 0)->Request, hex::FromBytes(std::string(255, 'z')));
    QCOMPARE(f.ui.Shown.size(), size_t{1});
    // Refused again, then Escape: the edit is given up without another word.
    editor = scriptstest::TypeIntoCell(f.form->FramesVSTree(), cell, typed);
    QVERIFY(editor);
    QCOMPARE(f.ui.Shown.size(), size_t{2});
    QTest::keyClick(editor, Qt::Key_Escape);
    QTRY_VERIFY(!f.form->FramesVSTree()->IsEditing());
    QCoreApplication::processEvents();
    QCOMPARE(f.ui.Shown.size(), size_t{2});
    QCOMPARE(f.StoreOf(0, 0, 0)->Request, hex::FromBytes(std::string(255, 'z')));
  }

  // The "Таймаут" cell takes a time as a spin edit does: 149 ms is the
  // nearest 50 ms step, 150; a text that is no number is said and stays in
  // the editor (it used to be stored as 0 without a word).
  void aTimeCellTakesTheNearestStepAndRefusesNoNumber() {
    TRouteEditorFixture f;
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    const QModelIndex cell = f.M()->FrameIndex(0, 0, route_cell::Timeout);
    QVERIFY(!scriptstest::TypeIntoCell(f.form->FramesVSTree(), cell, QStringLiteral("149")));
    QTRY_VERIFY(!f.form->FramesVSTree()->IsEditing());
    QCOMPARE(cell.data().toString(), QString("150"));
    QCOMPARE(f.StoreOf(0, 0, 0)->Timeout, 3);
    QPointer<QLineEdit> editor = scriptstest::TypeIntoCell(f.form->FramesVSTree(), cell, QStringLiteral("abc"));
    QVERIFY(editor);
    QCOMPARE(f.ui.Shown.size(), size_t{1});
    QCOMPARE(QString::fromStdString(f.ui.Shown[0].Text),
             QString("«Таймаут»: «abc» не число; поле хранит от 0 до 819150 мс через 50 мс"));
    QTest::keyClick(editor, Qt::Key_Escape);
    QTRY_VERIFY(!f.form->FramesVSTree()->IsEditing());
    QCOMPARE(f.StoreOf(0, 0, 0)->Timeout, 3);
  }

  // Through the scripts installer, with the real emulation window for "Отладка".
  void applyHandsOverAndCloseBoxDiscards() {
    Program program;
    TMainForm& main = program.main;
    QVERIFY(main.ScriptWindows.EditRoute);
    TOkvRoutes routes;
    routes.Routes.resize(2);
    routes.Routes[1].Variants.resize(1);
    routes.Routes[1].Variants[0].Connect = {routes.Frames.AddFrame(Named("x"))};
    routes.Routes[0].Variants.resize(1);
    routes.Routes[0].Variants[0].Connect = {routes.Frames.AddFrame(Named("y"))};

    // The close box after edits asks: «Нет» keeps the window and the
    // edits, «Да» closes it and the route stays as it was.
    dialogtest::AnswerModal<TRouteFrameEditorForm>([&program](TRouteFrameEditorForm* w) {
      w->FramesVSTree()->setCurrentIndex(w->Model()->FrameIndex(0, 0));
      w->AddItemClick();
      program.ui.Answer = mb::IdNo;
      w->windowHandle()->close();
      QVERIFY(w->isVisible());
      QCOMPARE(program.ui.Shown.size(), size_t{1});
      QCOMPARE(program.ui.Shown[0].Text, std::string("Изменения не подтверждены и будут потеряны. Закрыть окно?"));
      QCOMPARE(w->Model()->rowCount(w->Model()->index(0, 0)), 2);
      program.ui.Answer = mb::IdYes;
      w->windowHandle()->close();
    });
    QVERIFY(!main.ScriptWindows.EditRoute(routes, 1));
    QCOMPARE(program.ui.Shown.size(), size_t{2});
    // A cell being typed in, nothing else: the close box asks too.
    dialogtest::AnswerModal<TRouteFrameEditorForm>([](TRouteFrameEditorForm* w) {
      const QModelIndex cell = w->Model()->FrameIndex(0, 0, route_cell::Repeats);
      w->FramesVSTree()->setCurrentIndex(cell);
      w->FramesVSTree()->edit(cell);
      QTRY_VERIFY(w->FramesVSTree()->IsEditing());
      qobject_cast<QLineEdit*>(w->FramesVSTree()->indexWidget(cell))->setText("9");
      w->windowHandle()->close();
    });
    QVERIFY(!main.ScriptWindows.EditRoute(routes, 1));
    QCOMPARE(program.ui.Shown.size(), size_t{3});
    QCOMPARE(routes.Frames.GetFrame(routes.Routes[1].Variants[0].Connect[0])->Repeats, DefaultRouteFrame().Repeats);
    program.ui.Answer = mb::IdOk;
    QCOMPARE(routes.Routes[1].Variants[0].Connect.size(), size_t{1});
    QCOMPARE(routes.Frames.Count(), 2);

    // "Отладка" there and back, then a cell edit still open at "Применить".
    dialogtest::AnswerModal<TRouteFrameEditorForm>([](TRouteFrameEditorForm* w) {
      dialogtest::AnswerModal<TSenderDebugForm>([](TSenderDebugForm* d) { d->accept(); });
      w->EmulButton()->click();
      w->FramesVSTree()->setCurrentIndex(w->Model()->FrameIndex(0, 0));
      w->AddItemClick();
      w->ProtoExPC()->setCurrentIndex(1);
      const QModelIndex cell = w->Model()->FrameIndex(0, 1, route_cell::Repeats);
      w->FramesVSTree()->setCurrentIndex(cell);
      w->FramesVSTree()->edit(cell);
      QTRY_VERIFY(w->FramesVSTree()->IsEditing());
      auto* line = qobject_cast<QLineEdit*>(w->FramesVSTree()->indexWidget(cell));
      QVERIFY(line);
      line->setText("9");
      w->ApplyButton()->click();
    });
    QVERIFY(main.ScriptWindows.EditRoute(routes, 1));
    const TOkvRoute& v = routes.Routes[1].Variants[0];
    QCOMPARE(v.Connect.size(), size_t{2});
    QVERIFY(v.Extended);
    QCOMPARE(routes.Frames.GetFrame(v.Connect[1])->Repeats, 9);
    QVERIFY(routes.Frames.GetFrame(v.Connect[0])->Extended);  // extensions copied to the frames
    QCOMPARE(routes.Routes[0].Variants[0].Connect.size(), size_t{1});  // the other route untouched
    QCOMPARE(hex::ToBytes(routes.Frames.GetFrame(routes.Routes[0].Variants[0].Connect[0])->Request).value(),
             std::string("y"));
  }
};

TD_QTEST_MAIN_1280X800(TRouteFrameEditorFormTest)
#include "route_frame_editor_form_test.moc"

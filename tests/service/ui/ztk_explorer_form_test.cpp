// The radio explorer's window offscreen: the path shading on the topology,
// the cell colours of the variant limit, finding the next match, adding a
// root, the settings kept, Esc, "Поиск ZTK" opening one window, and the
// variants it makes leaving an image the main window saves.
#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QTimer>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QLabel>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeView>
#include <QtTest>

#include <fstream>
#include <memory>

#include "app/app_context.h"
#include "app/ui/dialog_test_support.h"
#include "common/ini_document.h"
#include "app/ui/main_form.h"
#include "app/ui/window_check.h"
#include "controller/binary_framing.h"
#include "editions/lkx_image_generator.h"
#include "editions/image_readback.h"
#include "editions/okv33042_lkx.h"
#include "service/ui/service_commands.h"
#include "service/ui/ztk_explorer_form.h"
#include "service/ztk_frames.h"
#include "service/ztk_variants.h"

namespace {

// The ZTK route frame of a path.
std::string Frame(const std::vector<int>& Path) {
  TOkvRouteFrame f;
  MakeZtkPathFrame(ZTKPathHex(Path, mtZTK), f);
  return f.Request;
}

void AddRoute(TOkv33042LKX& Device, const std::vector<std::vector<int>>& Variants) {
  TOkv33042LKXEprom& e = *Device.Eprom();
  if (!e.Routes) e.Routes = std::make_unique<TOkvRoutes>(0x8000, true);
  const int r = e.Routes->AddRoute();
  e.Routes->Routes[static_cast<size_t>(r)].Variants.clear();
  for (const auto& path : Variants) {
    TOkvRoute v;
    v.Channel = 6;
    TOkvRouteFrame f;
    f.Request = Frame(path);
    AddConnectFrame(v, e.Routes->Frames.AddFrame(f));
    e.Routes->Routes[static_cast<size_t>(r)].Variants.push_back(v);
  }
}

}  // namespace

class ZtkExplorerFormTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<dialogtest::TDialogContext> dc_;
  std::unique_ptr<TOkv33042LKX> device_;

  std::unique_ptr<TZTKExplorerForm> Open() {
    auto form = std::make_unique<TZTKExplorerForm>(dc_->context, nullptr);
    form->LoadFromRoutes();
    return form;
  }
  void Select(TZTKExplorerForm& f, const std::vector<int>& rows) {
    QModelIndex index;
    for (int r : rows) index = f.ZTKTreeView->model()->index(r, 0, index);
    f.ZTKTreeView->setCurrentIndex(index);
  }

 private slots:
  void init() {
    dc_ = std::make_unique<dialogtest::TDialogContext>();
    device_ = std::make_unique<TOkv33042LKX>();
    dc_->context.SetCurrentDevice(device_.get());
    // 1 - 2 - 3 - 4, each hop its own route; 5 under 1 with two more variants.
    AddRoute(*device_, {{1, 2}});
    AddRoute(*device_, {{1, 2, 3}});
    AddRoute(*device_, {{1, 2, 3, 4}});
    AddRoute(*device_, {{1, 5}, {1, 2, 5}, {1, 2, 3, 5}});
    AddRoute(*device_, {{1, 6}, {1, 2, 6}});
    std::ofstream(dc_->dir.File("topology.txt")) << "[1];2;3;4\r\n5;6;7\r\n";
  }
  void cleanup() {
    dc_->context.SetCurrentDevice(nullptr);
    device_.reset();
    dc_.reset();
  }

  void shadesThePathOfTheSelectedNode() {
    auto f = Open();
    f->AskFileName = [this](bool, const QString&, const QString&) {
      return QString::fromStdString(dc_->dir.File("topology.txt"));
    };
    f->LoadTopologyClick();
    TZTKTopology& t = f->Explorer().Topology;
    QVERIFY(t.Loaded);
    QCOMPARE(f->TopologyStringGrid->rowCount(), 2);
    QCOMPARE(f->TopologyStringGrid->item(0, 0)->text(), QStringLiteral("1"));
    Select(*f, {0, 0, 0, 0});  // 1/2/3/4
    QCOMPARE(t.Cell(0, 0)->Shade, 80);
    QCOMPARE(t.Cell(1, 0)->Shade, 131);
    QCOMPARE(t.Cell(2, 0)->Shade, 183);
    QCOMPARE(t.Cell(3, 0)->Shade, 235);
    QCOMPARE(f->RouteNumberLabel->text(), QStringLiteral("3 вариант 1"));
    QCOMPARE(f->DeviceNameLabel->text(), QStringLiteral("нет"));
    Select(*f, {0});
    for (int c = 0; c < 4; ++c) QCOMPARE(t.Cell(c, 0)->Shade, 0);
    // Blue, green, red at limit 3: 6 has two variants, 5 three, 7 none.
    f->VarianLimitSE->setValue(3);
    f->VariantLimitCB->setChecked(true);
    QCOMPARE(f->Explorer().CellStyle(1, 1).Colour, TZTKCellStyle::Blue);
    QCOMPARE(f->Explorer().CellStyle(0, 1).Colour, TZTKCellStyle::Green);
    QCOMPARE(f->Explorer().CellStyle(2, 1).Colour, TZTKCellStyle::Red);
    // At limit 0 a modem with paths has enough, and one without stays marked.
    f->VarianLimitSE->setValue(0);
    QCOMPARE(f->Explorer().CellStyle(1, 1).Colour, TZTKCellStyle::Green);
    QCOMPARE(f->Explorer().CellStyle(2, 1).Colour, TZTKCellStyle::Red);
    f->VarianLimitSE->setValue(3);
    QVERIFY(f->Explorer().CellStyle(0, 0).Underline);
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.get(), dialogtest::kWindowWaitMs));
    f->TopologyStringGrid->grab();  // the delegate paints every cell
    // The graph: the controller's bubble first, one per entry, an arrow per hop.
    f->ShowGrafItemClick();
    QVERIFY(f->GrafForm() != nullptr);
    const TZTKGraph& graph = f->GrafForm()->Graph();
    QCOMPARE(graph.Bubbles.front().Label, std::string("[1]"));
    QVERIFY(graph.Bubbles.front().Controller);
    QCOMPARE(static_cast<int>(graph.Bubbles.size()), 1 + f->Explorer().Routes.Count());
    QCOMPARE(graph.Arrows.size(), size_t{8});
    const TZTKGraph::TArrow& first = graph.Arrows.front();  // 1 -> 2: controller (0,0) to (1,0)
    QCOMPARE(first.X0, 0.0);
    QCOMPARE(first.X1, 1.0);
    QCOMPARE(graph.MaxX, 3.5);
    QCOMPARE(graph.MaxY, 1.5);
    QVERIFY(!f->GrafForm()->grab().isNull());
    f->GrafForm()->close();
    delete f->GrafForm();
  }

  // A root modem answers the controller directly: under the variant limit
  // its own cell counts that path (green where one is enough, blue where it
  // is not), and its route label names no variant.
  void rootModemsHaveTheirDirectPath() {
    std::ofstream(dc_->dir.File("roots.txt")) << "[0];1;2\r\n";
    auto f = Open();
    f->AskFileName = [this](bool, const QString&, const QString&) {
      return QString::fromStdString(dc_->dir.File("roots.txt"));
    };
    f->LoadTopologyClick();
    f->VariantLimitCB->setChecked(true);
    const struct {
      int Limit;
      TZTKCellStyle::TColour Colour;
    } limits[] = {{0, TZTKCellStyle::Green}, {1, TZTKCellStyle::Green}, {2, TZTKCellStyle::Blue}};
    for (const auto& l : limits) {
      f->VarianLimitSE->setValue(l.Limit);
      QCOMPARE(f->Explorer().CellStyle(1, 0).Colour, l.Colour);
    }
    Select(*f, {0});
    QCOMPARE(f->RouteNumberLabel->text(), QStringLiteral("нет"));
  }

  // The file dialogs of the tree and the topology open in the folder of the
  // last file chosen in either, whatever file another window chose meanwhile.
  void fileDialogsOpenWhereTheLastFileWas() {
    const QString maps = QString::fromStdString(dc_->dir.File("maps"));
    const QString other = QString::fromStdString(dc_->dir.File("other"));
    QDir().mkpath(maps);
    QDir().mkpath(other);
    std::ofstream((maps + QStringLiteral("/topology.txt")).toStdString()) << "[1];2;3;4\r\n";
    std::ofstream((other + QStringLiteral("/other.txt")).toStdString()) << "\r\n";
    auto f = Open();
    QStringList opened;
    QString choose;  // the file the next dialog takes; empty: cancelled
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr || !dialog->isVisible()) return;
      opened << QDir(dialog->directory()).absolutePath();
      if (choose.isEmpty()) return dialog->reject();
      dialog->selectFile(choose);
      static_cast<QDialog*>(dialog)->accept();
    });
    answer.start(20);
    choose = maps + QStringLiteral("/topology.txt");
    f->LoadTopologyClick();
    QVERIFY(f->Explorer().Topology.Loaded);
    // Another window's file dialog, in another folder.
    choose = other + QStringLiteral("/other.txt");
    QFileDialog elsewhere;
    elsewhere.setFileMode(QFileDialog::ExistingFile);
    elsewhere.setDirectory(other);
    QCOMPARE(elsewhere.exec(), int(QDialog::Accepted));
    choose.clear();
    f->LoadItemClick();
    answer.stop();
    QCOMPARE(opened.size(), 3);
    QCOMPARE(opened[2], QDir(maps).absolutePath());
  }

  // The number boxes show their captions whole in the title bar.
  void numberBoxesShowTheirCaptionsWhole() {
    auto f = Open();
    for (const QString& caption : {QStringLiteral("Ввод номера модема"), QStringLiteral("Ввод номера ZTK")}) {
      std::vector<windowcheck::TFinding> cut;
      QTimer answer;
      QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        windowcheck::CheckFrame(*box, cut, caption);
        box->reject();
      });
      answer.start(20);
      QCOMPARE(f->AskNumber(caption, QStringLiteral("5")), QString());
      answer.stop();
      QVERIFY2(cut.empty(), cut.empty() ? "" : qPrintable(cut.front().Line()));
    }
  }

  void findNextOnTheLastMatchKeepsTheSelection() {
    dialogtest::TRecordingUi ui;
    auto f = Open();
    f->AskNumber = [](const QString& caption, const QString&) {
      return caption == QStringLiteral("Ввод номера ZTK") ? QStringLiteral("5") : QString();
    };
    f->FindItemClick();
    TZTKNode* first = f->Explorer().Tree.Selected;
    QVERIFY(first != nullptr);
    QCOMPARE(first->Text, std::string("5"));
    f->FindNextItemClick();
    TZTKNode* second = f->Explorer().Tree.Selected;
    QVERIFY(second != first);
    f->FindNextItemClick();
    f->FindNextItemClick();
    QCOMPARE(ui.Shown.size(), size_t{1});
    QCOMPARE(ui.Shown[0].Text, std::string("Не найдено"));
    QVERIFY(f->Explorer().Tree.Selected != nullptr);
    QCOMPARE(f->Explorer().Tree.Selected->Text, std::string("5"));
  }

  void addWithoutSelectionMakesARootEscCloses() {
    auto f = Open();
    f->AskNumber = [](const QString&, const QString&) { return QStringLiteral("77"); };
    f->ZTKTreeView->setCurrentIndex(QModelIndex());
    f->AddItemClick();
    TZTKExplorer& e = f->Explorer();
    TZTKNode* root = e.Tree.Root(e.Tree.RootCount() - 1);
    QCOMPARE(root->Text, std::string("77"));
    QVERIFY(!root->Data);
    QCOMPARE(root->ImageIndex, kZTKImageFound);
    // Under a node: a child with its path registered.
    Select(*f, {0, 0});
    f->AddItemClick();
    QCOMPARE(e.Routes.VariantCount("77", -1), 1);
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.get(), dialogtest::kWindowWaitMs));
    f->RetriesSE->setValue(4);
    QTest::keyClick(f.get(), Qt::Key_Escape);
    QTRY_VERIFY(!f->isVisible());
    TZTKExplorerForm again(dc_->context, nullptr);
    QCOMPARE(again.RetriesSE->value(), 4);
    QCOMPARE(again.RetriesSE->minimum(), 1);
  }

  // The explorer's stored search settings past their fields: refused, the
  // defaults kept, named by key when the window shows.
  void storedSettingsPastTheirFieldsAreNamed() {
    dialogtest::TRecordingUi ui;
    IniDocument ini;
    ini.WriteString("ZTKExplorerForm", "RetriesSE_Value", "70000");
    ini.WriteString("ZTKExplorerForm", "MaximumSE_Value", "-1");
    QVERIFY(ini.Save(dc_->context.SettingsFile).ok);
    auto f = Open();
    const int retries = f->RetriesSE->value();
    QVERIFY(retries != 70000 && retries >= f->RetriesSE->minimum());
    f->show();
    QCoreApplication::processEvents();
    QCOMPARE(ui.Shown.size(), size_t{1});
    const std::string& said = ui.Shown[0].Text;
    QVERIFY2(said.find("[ZTKExplorerForm] RetriesSE_Value «70000»: допускается от") != std::string::npos,
             said.c_str());
    QVERIFY2(said.find("[ZTKExplorerForm] MaximumSE_Value «-1»: допускается от") != std::string::npos, said.c_str());
    f->hide();
  }

  void exploreCommandOpensOneWindow() {
    TMainForm form(dc_->context);
    dc_->context.SetCurrentDevice(&form.Okv33042LKX());
    form.Okv33042LKX().SetEprom(*device_->GetEprom());
    form.HooksChanged();
    InstallServiceCommands(form, dc_->context);
    form.Prepare(false, false);
    QAction* action = form.Action(QStringLiteral("ExploreZTKAction"));
    QVERIFY(action != nullptr);
    action->trigger();
    auto* window = form.findChild<TZTKExplorerForm*>();
    QVERIFY(window != nullptr);
    QTRY_VERIFY(window->isVisible());
    QCOMPARE(window->Explorer().Tree.Count(), 9);
    action->trigger();
    QCOMPARE(form.findChildren<TZTKExplorerForm*>().size(), 1);
    window->close();
    dc_->context.SetCurrentDevice(device_.get());
  }

  // On an image without routes whose sender lies right behind the list,
  // "Создать варианты" leaves an image the main window saves at once: the
  // sender moves behind the new routes, and the file reads back as the image.
  void createdVariantsLeaveAnImageTheMainWindowSaves() {
    dialogtest::TRecordingUi ui;
    TMainForm form(dc_->context);
    dc_->context.SetCurrentDevice(&form.Okv33042LKX());
    TOkv33042LKXEprom& image = *form.Okv33042LKX().Eprom();
    lkx_images::SenderBehindTheList(image);
    form.HooksChanged();
    InstallServiceCommands(form, dc_->context);
    form.Prepare(false, false);
    form.Action(QStringLiteral("ExploreZTKAction"))->trigger();
    auto* window = form.findChild<TZTKExplorerForm*>();
    QVERIFY(window != nullptr);
    window->ModemTypeRB[mtZTK]->click();
    TZTKRouteList& paths = window->Explorer().Routes;
    paths.Add("9", std::make_unique<TZTKRoute>(ZTKPathHex({1, 9}, mtZTK), -1));
    for (int k = 2; k < 40; ++k) paths.Route(0)->AddIfAbsent(ZTKPathHex({1, k, 9}, mtZTK));
    window->CreateVarsButton->click();
    QVERIFY(image.Routes);
    QCOMPARE(image.Routes->Routes[0].Variants.size(), size_t{39});

    const std::string file = dc_->dir.File("variants.map");
    form.AskFileName = [&file](const QString&, const QString&, const QString&, bool) {
      return QString::fromStdString(file);
    };
    form.SaveActionExecute();
    QVERIFY2(ui.Shown.empty(), ui.Shown.empty() ? "" : ui.Shown[0].Text.c_str());
    TOkv33042LKX reread;
    reread.LoadImageFromFile(file);
    QCOMPARE(reread.LastResult().Code, 0);
    QCOMPARE(ReadBackDifference(image, *reread.Eprom(), false), std::string());
    QCOMPARE(reread.Eprom()->Sender.FramesAddress, image.Sender.FramesAddress);
    window->close();
    dc_->context.SetCurrentDevice(device_.get());
  }
};

QTEST_MAIN(ZtkExplorerFormTest)
#include "ztk_explorer_form_test.moc"

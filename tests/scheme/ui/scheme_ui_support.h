#pragma once
// The scheme editor's window tests: a context with its own settings file, an
// image built with the core's test support, and the image as the bytes a
// controller would get.
#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QTreeView>

#include <memory>
#include <string>

#include "app/app_context.h"
#include "app/ui/dialog_test_support.h"
#include "scheme/scheme_test_support.h"
#include "scheme/ui/scheme_form.h"
#include "scheme/ui/scheme_tree_model.h"

namespace scheme_ui_test {

struct TFixture {
  dialogtest::TTempDir Dir;
  TAppContext Context{Dir.File("key")};
  TFixture() {
    Context.SettingsFile = Dir.File("tunedesk.ini");
    Context.AppConfig.WithGates = true;
  }
};

using scheme_test::ImageText;
using scheme_test::Reparsed;

// Selects the nodes of these adapters in one change of the selection.
inline void SelectAdapters(TSchemeForm& Form, std::initializer_list<int> Numbers) {
  QItemSelection selection;
  TSchemeTreeModel* model = Form.TreeModel;
  for (int n : Numbers) {
    QModelIndex index;
    for (int r = 0; r < model->rowCount() && !index.isValid(); ++r) {
      const QModelIndex channel = model->index(r, 0);
      std::function<QModelIndex(const QModelIndex&)> find = [&](const QModelIndex& parent) -> QModelIndex {
        for (int i = 0; i < model->rowCount(parent); ++i) {
          const QModelIndex child = model->index(i, 0, parent);
          const TSchemeNode* node = model->Node(child);
          if (node->Is(SchemeNodeKind::Adapter) && node->Data.Index == n) return child;
          if (QModelIndex deeper = find(child); deeper.isValid()) return deeper;
        }
        return {};
      };
      index = find(channel);
    }
    if (index.isValid()) selection.select(index, index.siblingAtColumn(kSchemeTreeColumns - 1));
  }
  Form.AdapterTreeView1->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

}  // namespace scheme_ui_test

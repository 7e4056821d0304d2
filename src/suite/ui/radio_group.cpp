/*
 * Builds a framed column of radio buttons and returns their button group, handing the frame back
 * through Box so that the caller can lay it out.
 */
#include "suite/ui/radio_group.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

QButtonGroup* MakeRadioGroup(QWidget* Owner, const QString& Caption, std::initializer_list<const char*> Items,
                             QGroupBox** Box) {
  auto* box = new QGroupBox(Caption, Owner);
  auto* layout = new QVBoxLayout(box);
  auto* group = new QButtonGroup(Owner);
  int id = 0;
  for (const char* text : Items) {
    auto* button = new QRadioButton(QString::fromUtf8(text), box);
    group->addButton(button, id++);
    layout->addWidget(button);
  }
  // Items needs at least one entry, since button 0 is used unconditionally.
  group->button(0)->setChecked(true);
  *Box = box;
  return group;
}

/*
 * Compares names by their one-line plain form, and makes drivers and device objects by looking
 * their identifier up in the class table.
 */
#include "suite/suite_api.h"

#include "common/ini_document.h"
#include "common/text_line.h"

bool SameShownName(std::string_view A, std::string_view B) { return PlainLine(A) == PlainLine(B); }

// Searches in the order of adding, so the first of two equal identifiers wins. The Create methods
// treat a row with an empty maker like a missing one.
const TSuiteClass* TSuiteClassTable::Find(std::string_view Id) const {
  for (const TSuiteClass& c : classes_)
    if (SameName(c.Id, Id)) return &c;
  return nullptr;
}

std::shared_ptr<ISuiteSession> TSuiteClassTable::CreateDriver(std::string_view Id) const {
  const TSuiteClass* c = Find(Id);
  if (c == nullptr || !c->CreateDriver) throw ESuiteError("Драйвер базы данных не найден: " + std::string(Id));
  return c->CreateDriver();
}

std::shared_ptr<ISuiteDeviceObject> TSuiteClassTable::CreateDeviceObject(std::string_view Id) const {
  const TSuiteClass* c = Find(Id);
  if (c == nullptr || !c->CreateDeviceObject) throw ESuiteError("Класс устройства не найден: " + std::string(Id));
  return c->CreateDeviceObject();
}

#pragma once
// A rule every window of the program follows, whoever makes the window: an
// event filter of class T on the application, installed once under Name
// however often it is asked for, and owned by the application.
#include <QCoreApplication>
#include <QString>

template <class T>
void InstallApplicationRule(const char* Name) {
  QCoreApplication* app = QCoreApplication::instance();
  const QString name = QString::fromLatin1(Name);
  if (app == nullptr || app->findChild<QObject*>(name, Qt::FindDirectChildrenOnly) != nullptr) return;
  auto* filter = new T(app);
  filter->setObjectName(name);
  app->installEventFilter(filter);
}

#pragma once
// The stored objects of the SQLite suite behind the suite interfaces.
// Internal to this folder.
#include <memory>
#include <string>

#include "suite/sqlite/sqlite_db.h"
#include "suite/suite_api.h"

namespace sqlite_suite {

std::shared_ptr<ISuiteDeviceCollection> MakeDeviceCollection(std::shared_ptr<TDb> Db);
std::shared_ptr<ISuiteJournal> MakeJournal(std::shared_ptr<TDb> Db);
std::shared_ptr<ISuiteUser> MakeUser(std::shared_ptr<TDb> Db);
std::shared_ptr<ISuiteFastDeviceList> MakeFastDeviceList(const std::shared_ptr<TDb>& Db);

// The connection and the row of a device of this suite; nullptr for a device
// of another suite.
std::shared_ptr<TDb> LocateDevice(const ISuiteDevice& Device, TSuiteId& Id);

}  // namespace sqlite_suite

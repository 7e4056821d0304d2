/*
 * Runs a caller's body, turns whatever it throws into a message box and a false result, and also
 * writes unforeseen exceptions to the debug log.
 */
#include "suite/ui/suite_guard.h"

#include <new>
#include <string>

#include "common/debug_log.h"
#include "controller/user_interface.h"
#include "suite/suite_api.h"

namespace {

// Called from the handlers of a noexcept function, where an exception leaving the message box
// would end the program.
void Tell(const std::string& Text) noexcept {
  try {
    UserInterface().MessageBox(Text, "Ошибка", mb::Ok | mb::IconError);
  } catch (...) {
    DebugOutput("suite: a failure could not be shown");
  }
}

}  // namespace

bool RunSuiteGuarded(const std::function<void()>& Body, const char* NotDone) noexcept {
  try {
    Body();
    return true;
  } catch (const ESuiteError& e) {
    Tell(std::string(NotDone != nullptr ? NotDone : "Ошибка при обращении к базе \"Эльмариса\".") + "\n" + e.what());
  } catch (const std::bad_alloc&) {
    // Caught ahead of std::exception, its base class, whose handler would otherwise take it.
    Tell("Недостаточно памяти; команда прервана.");
  } catch (const std::exception& e) {
    DebugOutput(std::string("suite command: ") + e.what());
    Tell("Непредвиденная ошибка; команда прервана.");
  } catch (...) {
    DebugOutput("suite command: an exception of unknown kind");
    Tell("Непредвиденная ошибка; команда прервана.");
  }
  return false;
}

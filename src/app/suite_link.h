#pragma once
// What the shell uses of the energy-accounting suite: the session with its
// journal and the rights that decide whether the suite menu is offered. The
// program hands in the suite it has; TNoSuite stands for a machine without one.
#include <string>

class TSuiteLink {
 public:
  virtual ~TSuiteLink() = default;
  // False when no suite is installed: no login is tried and the suite menu stays hidden.
  virtual bool Installed() const = 0;
  // True when a session (and its journal) is held; may change DatabaseName.
  virtual bool OpenSuiteSession(std::string& DatabaseName) = 0;
  // One line in the suite's event journal; nothing without a session.
  virtual void WriteJournal(const std::string& Text) = 0;
  // Releases the journal and logs out.
  virtual void CloseSuiteSession() = 0;
  // The session's rights forbid the suite commands.
  virtual bool MenuDisabled() const = 0;
  // Last step of the process: the suite's device library is let go.
  virtual void Unload() {}
};

class TNoSuite : public TSuiteLink {
 public:
  bool Installed() const override { return false; }
  bool OpenSuiteSession(std::string&) override { return false; }
  void WriteJournal(const std::string&) override {}
  void CloseSuiteSession() override {}
  bool MenuDisabled() const override { return true; }
};

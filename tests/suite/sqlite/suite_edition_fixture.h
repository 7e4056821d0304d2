#pragma once
// A suite device made from a controller's configuration by the suite's own
// configuration-reading action, and the edition state read back from it as
// the edition window reads it: the device, its settings text, the stored
// image and the change list against a current configuration.
#include <sqlite3.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/hex_text.h"
#include "controller/routes.h"
#include "editions/lk_image_generator.h"
#include "editions/lkx_image_generator.h"
#include "editions/okv33042_lkx.h"
#include "editions/okv33042_lkx_eprom.h"
#include "suite/device_settings.h"
#include "suite/mem_ini_file_ex.h"
#include "suite/sqlite/sqlite_suite.h"
#include "suite/suite_devices.h"
#include "suite/suite_edition.h"
#include "suite/suite_edition_apply.h"
#include "suite_fixture.h"

namespace edition_fixture {

// Every adapter of the image in base 0 (periodic).
inline void PutAllInBase0(TOkv33042LKX& C) {
  TOkv33042LKXEprom& e = *C.Eprom();
  e.AdapterCount = static_cast<int>(e.Adapters.size());
  TDatabaseDesc& d = e.Bases[0];
  d.DatabaseType = kBasePeriodic;
  d.AdapterMask.assign(kLKXBaseMaskBytes, 0);
  for (int a = 0; a < e.AdapterCount; ++a) d.AdapterMask[static_cast<size_t>(a / 8)] |= static_cast<uint8_t>(1 << a % 8);
}

// An adapter of type Code at network address Address (its caption ends in
// " №Address"), every parameter selected.
inline std::unique_ptr<TOkv33042SeriesAdapter> MakeAdapter(TOkv33042LKXEprom& E, int Code, int Address,
                                                           unsigned Seed = 3) {
  std::mt19937 rng(Seed);
  TOkv33042LKXEprom scratch;
  lk_images::AddRandomAdapter(scratch, rng, Code, 0);
  std::unique_ptr<TOkv33042SeriesAdapter> a(static_cast<TOkv33042SeriesAdapter*>(scratch.Adapters[0].release()));
  a->Eprom = &E;
  a->Route = -1;
  a->Channel = 0;
  for (int i = 0; i < a->ParamCount; ++i) a->Parameters[static_cast<size_t>(i)].Selected = 1;
  a->SetAddress(static_cast<uint32_t>(Address));
  return a;
}

// A controller whose base 0 holds adapters of these types, at addresses
// 10, 11, ... in order.
inline void MakeController(TOkv33042LKX& C, const std::vector<int>& Codes, unsigned Seed = 7) {
  std::mt19937 rng(Seed);
  lkx_images::TLKXImageShape shape;
  shape.Adapters = 0;
  shape.Routes = 0;
  lkx_images::FillRandomLKX(*C.Eprom(), rng, shape);
  TOkv33042LKXEprom& e = *C.Eprom();
  e.ClearAdapters();
  for (size_t i = 0; i < Codes.size(); ++i) e.Adapters.push_back(MakeAdapter(e, Codes[i], 10 + static_cast<int>(i)));
  PutAllInBase0(C);
  // Through the image and back, as the controller would hold it.
  std::string text;
  C.BuildImage(text);
  C.ParseImage(text, 0);
}

// Adapter Index of the controller dials Number (a route of its own).
inline void GiveDialNumber(TOkv33042LKX& C, int Index, const std::string& Number) {
  TOkv33042LKXEprom& e = *C.Eprom();
  if (!e.Routes) e.Routes = std::make_unique<TOkvRoutes>(kLKXAdapterListAddress, true);
  const int r = e.Routes->AddRoute();
  TOkvRoute& v = e.Routes->Routes[static_cast<size_t>(r)].Variants[0];
  TOkvRouteFrame frame;
  frame.Limiter = 255;
  frame.Timeout = 20;
  frame.Request = hex::FromBytes("ATD" + Number + "\r");
  AddConnectFrame(v, e.Routes->Frames.AddFrame(frame));
  dynamic_cast<TOkv33042SeriesAdapter&>(*e.GetAdapter(Index)).Route = r;
}

// A suite device for base Base of the controller, made by the suite's
// configuration-reading action.
inline std::shared_ptr<ISuiteDevice> CreateDevice(ISuiteSession& Session, TOkv33042LKX& C, const std::string& Name,
                                                  int Base = 0) {
  auto image = SaveImageToTempFile(C);
  if (!image) throw std::runtime_error("image file");
  TOkvDeviceSettings settings;
  auto device = CreateSuiteDeviceRecord(Session, settings, Base, Name);
  if (suite_fixture::RunReadAction(device, image->FileName()) != kSuiteActionDone) throw std::runtime_error("action 2");
  device->Reload();
  return device;
}

// What the edition window holds after Init (its own loading).
inline std::unique_ptr<TEditionState> ReadEdition(ISuiteSession& Session, TSuiteId DeviceId, TOkv33042LKX& Current,
                                                  bool DeletionMode = false) {
  auto s = std::make_unique<TEditionState>();
  std::string error;
  const TEditionLoad r = LoadEditionState(&Session, DeviceId, 0, DeletionMode, Current, *s, error);
  if (r != TEditionLoad::Built) throw std::runtime_error("edition not built: " + EditionLoadMessage(r, error));
  return s;
}

inline TEditionApplyInput InputOf(ISuiteSession& Session, TEditionState& S, TOkv33042LKX& Current) {
  TEditionApplyInput in;
  in.Session = &Session;
  in.Device = S.Device.get();
  in.Settings = &S.Settings;
  in.Current = &Current;
  in.Stored = S.StoredController.get();
  in.BaseIndex = 0;
  in.Changes = &S.Changes;
  in.Snapshot = S.Snapshot;
  return in;
}

// Every row of the tables the apply touches, in a fixed order: equal texts
// mean equal contents.
inline std::string DumpSuite(const std::string& Path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(Path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("open");
  }
  std::string out;
  for (const char* sql : {"SELECT * FROM devices ORDER BY id", "SELECT * FROM parameter_groups ORDER BY id",
                          "SELECT * FROM parameters ORDER BY id", "SELECT * FROM measures ORDER BY id",
                          "SELECT * FROM changes"}) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        const unsigned char* t = sqlite3_column_text(st, c);
        out += t ? reinterpret_cast<const char*>(t) : "NULL";
        out += '|';
      }
      out += '\n';
    }
    sqlite3_finalize(st);
    out += "--\n";
  }
  sqlite3_close(db);
  return out;
}

inline std::string IntegrityCheck(const std::string& Path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(Path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_stmt* st = nullptr;
  std::string out;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) out += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

}  // namespace edition_fixture

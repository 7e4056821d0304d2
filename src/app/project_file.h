#pragma once
// The project file (.mpx): the configuration image together with the
// connection settings used for that controller and the adapters' comments,
// as ini text in Windows-1251.
//
//   [COMMON]            DEV_TYPE=LKX, VERSION (when known), EPROM=<image hex>
//   [Config]            the connection keys of the settings (passwords protected)
//                       and PhoneNumber
//   [ADAPTER_COMMENTS]  COUNT, then 1..COUNT: the comment of adapter 0..COUNT-1
//
// Saving over a file keeps every section and key it does not write.
#include <string>

class TAppContext;

// Writes the current controller's image and the context's settings. False,
// with a message, when the image cannot be built or the file not written
// (the file on disk is then as it was). A text Windows-1251 lacks is named
// first, and the file goes whole in UTF-8 (after the UTF-8 mark) only when
// the user agrees («Нет» the default). An existing file is read as when it is
// opened, so that its other sections keep every character.
bool SaveProject(TAppContext& Context, const std::string& FileName);
// Takes a project over: image into the current controller, version into the
// context, connection keys into AppConfig (not into the settings file). A
// refused project (another device type, an unsupported version, no or a
// broken image, an unreadable file) is reported and changes nothing. A file
// without the UTF-8 mark is read in Windows-1251 or UTF-8 as its bytes prove,
// else as the user answers (Context.Readings); one the user chose not to
// read changes nothing either.
bool LoadProject(TAppContext& Context, const std::string& FileName);

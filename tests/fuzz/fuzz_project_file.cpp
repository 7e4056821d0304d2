// Arbitrary bytes as a project file (.mpx) and as stored frames. A project is
// loaded into a controller that already holds a configuration: it is either
// taken whole or refused with nothing changed, and what was taken builds an
// image again. The same bytes as a frame go through the frame helpers, which
// give either nothing or hex text of a frame of the same kind.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/app_context.h"
#include "app/frame_helpers.h"
#include "app/project_file.h"
#include "common/file_io.h"
#include "common/hex_text.h"
#include "editions/okv33042_lkx.h"

namespace {

const std::string& ProjectPath() {
  static const std::string path = [] {
    char pattern[] = "/tmp/fuzz-mpx-XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    if (dir == nullptr) std::abort();
    return std::string(dir) + "/p.mpx";
  }();
  return path;
}

void CheckFrames(const std::string& data) {
  const std::string frame = hex::FromBytes(data.substr(1));
  const int address = data.size() > 1 ? static_cast<uint8_t>(data[1]) * 7 : 0;
  const std::string result = SetFrameAddress(frame, address, data[0] & 1, (data[0] & 2) != 0);
  if (!result.empty() && (!hex::IsHex(result) || result.size() % 2 != 0)) std::abort();
  if (ClassifyRouteFrame(frame, frame.substr(frame.size() / 2)) > 5) std::abort();
  (void)UnstuffEsc(data);
  if (const std::string ip = ParseIPv4(data); !ip.empty() && ip.size() != 4) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string data(reinterpret_cast<const char*>(bytes), size);
  if (!data.empty()) CheckFrames(data);

  TAppContext context("/nonexistent/fuzz.key");
  TOkv33042LKX device;
  context.SetCurrentDevice(&device);
  device.Eprom()->SetAdapterComment(0, "kept");
  std::string before;
  device.BuildImage(before);
  const TConfig config = context.AppConfig;
  if (!WriteFileAtomic(ProjectPath(), data)) std::abort();
  if (LoadProject(context, ProjectPath())) {
    std::string after;
    device.BuildImage(after);
    if (after.empty()) std::abort();
  } else {
    std::string after;
    device.BuildImage(after);
    if (after != before || !(context.AppConfig == config) || device.Eprom()->GetAdapterComment(0) != "kept")
      std::abort();
  }
  return 0;
}

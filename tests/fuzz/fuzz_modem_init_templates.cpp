// The "Шаблоны" menu with the values the dialogs and the settings file give
// (any settings text): every template either fits the frame records and is
// added whole, with every frame stored as it was built, or is refused and
// adds nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/ini_document.h"
#include "controller/value_codec.h"
#include "scripts/modem_init_edit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IniDocument ini;
  ini.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  const TModemTemplateParams p = ReadModemTemplateParams(ini);
  if (p.Port < 0 || p.Port > 65535 || p.Yq2Port < 0 || p.Yq2Port > 65535 || p.Yq2Subscriber < 0 ||
      p.Yq2Subscriber > 65535 || p.ServerPort < 0 || p.ServerPort > 65535)
    std::abort();
  const size_t items = ModemTemplateItems().size();
  std::string image(2 * 65536, '0');
  for (size_t item = 0; item < items; ++item) {
    const auto lists = ModemTemplateLists(static_cast<int>(item), p);
    TModemInitialization init(0);
    init.Variants.resize(1);
    const bool fits = ModemTemplateFits(lists);
    const int shown = fits ? ApplyModemTemplate(init, 0, lists) : 0;
    if (!fits) continue;
    if (init.Variants.size() != (lists.empty() ? 1 : lists.size()) || shown != static_cast<int>(init.Variants.size()) - 1)
      std::abort();
    size_t k = 0;
    for (size_t l = 0; l < lists.size(); ++l)
      for (size_t f = 0; f < lists[l].size(); ++f, ++k) {
        const TModemInitFrameStore* frame = init.Frames.GetFrame(init.Variants[l].Frames[f]);
        if (!frame || HexToBytes(frame->Request) != lists[l][f].Command || HexToBytes(frame->Answer) != lists[l][f].Answer ||
            frame->Request.size() > 510 || frame->Timeout > 16383 || frame->Pause > 65535 || frame->OffTime > 255)
          std::abort();
      }
    init.ImageOffset = 1536;
    if (init.Frames.GetUsedSize() + init.GetVariantsSize() < 60000 && !init.SaveToImage(image)) std::abort();
  }
  return 0;
}

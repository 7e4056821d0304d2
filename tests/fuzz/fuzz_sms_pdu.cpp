// Any service-centre and receiver numbers through the PDU head: the head is
// hex text of whole octets and the template's length command names a number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/hex_text.h"
#include "scripts/sender_templates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const size_t cut = text.find('\n');
  TSenderTemplateFields f;
  f.ServiceCenter = text.substr(0, cut);
  f.ReceiverNumber = cut == std::string::npos ? std::string() : text.substr(cut + 1);
  f.SmsByteFormat = size % 2;
  const std::string head = BuildPduHeader(f.ServiceCenter, f.ReceiverNumber, f.SmsByteFormat == 1);
  if (head.size() % 2 != 0) std::abort();
  const TSenderTemplate t = BuildPduSmsTemplate(f);
  if (t.Error.empty() && (t.SendFrames.size() != 3 || t.SendFrames[0].Request.rfind("AT+CMGS=", 0) != 0)) std::abort();
  TOkvSender sender;
  if (ApplySenderTemplate(sender, t) && !hex::IsHex(sender.SendFrames[1].Request)) std::abort();
  return 0;
}

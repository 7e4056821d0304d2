// The template fields as a settings file holds them ("SenderCfgForm"),
// through every template: each builds or refuses, and what it builds applies
// as valid hex and lays out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/hex_text.h"
#include "common/ini_document.h"
#include "scripts/sender_rules.h"
#include "scripts/sender_templates.h"

// Takes the whole input as settings text, fills one set of fields from it and gives that same set
// to all five template builders. Each result is then applied to a sender of its own, checked and
// laid out.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IniDocument ini;
  ini.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  const auto s = [&ini](const char* key) { return ini.ReadString("SenderCfgForm", key); };
  TSenderTemplateFields f;
  f.Receiver = s("ReceiverEdit.Text");
  f.SenderAddr = s("SenderAddrEdit.Text");
  f.Server = s("ServerEdit.Text");
  f.Subject = s("SubjectEdit.Text");
  // The mask keeps the port within 0 to 65535: 65536 becomes 0 and -1 becomes 65535. A missing key
  // gives 25.
  f.Port = static_cast<int>(ini.ReadInteger("SenderCfgForm", "PortSpinEdit.Value", 25) & 0xFFFF);
  f.Login = s("LoginEdit.Text");
  f.Password = s("PasswordEdit.Text");
  f.Domain = s("DomainEdit.Text");
  f.Dns1 = s("DNS1Edit.Text");
  f.Dns2 = s("DNS2Edit.Text");
  // Masking first makes a negative number non-negative, then the remainder folds 7 onto 0, so the
  // index stays within 0 to 6: -1 becomes 7, then 0.
  f.Method = static_cast<int>(ini.ReadInteger("SenderCfgForm", "SenderTypeRadioGroup.ItemIndex", 0) & 7) % 7;
  f.ApnChosen = ini.ReadBool("SenderCfgForm", "APN", false);
  f.ApnServer = s("APNServLE.Text");
  f.ServiceCenter = s("ServiceCenterNumberEdit.Text");
  f.ReceiverNumber = s("ReceiverNumberEdit.Text");
  f.Phone = s("PhoneNumEdit.Text");
  const TSenderTemplate built[] = {BuildMailTemplate(f), BuildPduSmsTemplate(f), BuildTextSmsTemplate(f),
                                   BuildModemTemplate(f), BuildGprsTemplate(f)};
  for (const TSenderTemplate& t : built) {
    TOkvSender sender;
    sender.FramesAddress = 0x1000;
    // Both sides are bools: applying must succeed exactly when the refusal text is empty, so a
    // silent failure aborts just as an applied refusal does.
    if (ApplySenderTemplate(sender, t) != SenderTemplateRefusal(t).empty()) std::abort();
    // An applied template never leaves a frame its record would cut.
    if (!SenderFrameLengthRefusals(sender).empty()) std::abort();
    // All four lists are checked, also after a refusal. A request must be whole bytes, while an
    // answer is tested for hex digits only, not for an even length.
    for (const TOkvSenderFrames* list : {&sender.ConnectFrames, &sender.SendFrames, &sender.DisconnectFrames,
                                         &sender.BreakFrames})
      for (const TOkvSenderFrame& fr : *list)
        if (!hex::IsHex(fr.Request) || fr.Request.size() % 2 != 0 || !hex::IsHex(fr.Answer)) std::abort();
    (void)LayOutSender(sender);
  }
  return 0;
}

/*
 * Checks how modem command templates are built from a set of user fields for mail, SMS, modem and
 * GPRS sending, and how a built template is copied into a sender. A builder returns a
 * TSenderTemplate whose requests are still plain text, with Error set when the fields are refused;
 * ApplySenderTemplate then turns the texts into hex and replaces the sender's frames, or returns
 * false and leaves them alone. The first tests pin single encodings, messages and limits. The last
 * one renders whole templates as text through Dump and Visible and compares them with one stored
 * listing, so a changed time-out, answer or frame order shows up there.
 */
#include "scripts/sender_templates.h"

#include <gtest/gtest.h>

#include <string>

#include "common/hex_text.h"

namespace {

// One line per frame: section, time-out and pause (50 ms units), repeats,
// terminator, break, command | answer with control bytes as \xHH.
std::string Visible(const std::string& text) {
  std::string out;
  // Reading as unsigned char keeps bytes from 0x80 up in the range 128..255, so Windows-1251
  // letters are escaped with their real byte value and not as negative numbers.
  for (unsigned char c : text) {
    // A space counts as printable and stays as it is, so an answer such as "220 " ends its line in
    // the listing with a real blank. A backslash is not doubled either.
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += "\\x" + hex::Byte(c);
    }
  }
  return out;
}

std::string Dump(const TSenderTemplate& t) {
  std::string out;
  // A refused template gives its error as the only line. Its frames and cycle are left out, so a
  // template of the golden list that starts to be refused shows the reason in the comparison.
  if (!t.Error.empty()) return "error: " + t.Error + "\n";
  // The order of these pointers must match the letters of "CSDB" used below: C for Connect, S for
  // Send, D for Disconnect and B for Break. Changing one without the other would label frames with
  // the wrong section.
  const TOkvSenderFrames* sections[4] = {&t.ConnectFrames, &t.SendFrames, &t.DisconnectFrames, &t.BreakFrames};
  for (int s = 0; s < 4; ++s)
    for (const TOkvSenderFrame& f : *sections[s])
      out += std::string(1, "CSDB"[s]) + " " + std::to_string(f.Timeout) + " " + std::to_string(f.Pause) + " " +
             std::to_string(f.Repeats) + " " + hex::Byte(static_cast<uint8_t>(f.Limiter)) + " " +
             std::to_string((f.BreakFrame & 0x3F) + 1) + " " + Visible(f.Request) + " | " + Visible(f.Answer) + "\n";
  // Frame references carry the flag 0x40 and count from zero, so the mask and the +1 turn them
  // into the numbers a person reads: 0x40 becomes 1 and 0x41 becomes 2. BreakFrame above is
  // decoded the same way.
  out += "cycle " + std::to_string((t.CircleFirst & 0x3F) + 1) + ".." + std::to_string((t.CircleLast & 0x3F) + 1) +
         " data " + std::to_string((t.DataFrame & 0x3F) + 1) + " block " + std::to_string(t.BlockLength) + " fill " +
         std::to_string(t.FillBlock) + " protocol " + std::to_string(t.Protocol) + "\n";
  // The closing line holds the settings that belong to the template and not to one frame, so a
  // change to the block length or the cycle is caught even when the frames stay the same.
  return out;
}

// Gives a complete set of mail fields that passes the checks of the methods used here, so that a
// test can spoil or clear one field and know what caused the result. Port, Domain, Subject and
// NetNumber are left at their defaults, which the "off" listings below show as 25, example.net,
// OKV3304 and 0.
TSenderTemplateFields Mail(int method) {
  TSenderTemplateFields f;
  f.Method = method;
  f.Server = "smtp.example.org";
  f.Receiver = "data@example.org";
  f.SenderAddr = "okv@example.net";
  f.Login = "user";
  f.Password = "pass";
  f.Dns1 = "10.0.0.53";
  f.Dns2 = "10.0.0.54";
  f.ApnChosen = true;
  // The APN gets a server but no login or password of its own. That is why the listings have
  // commands such as AT#APNUN="" with empty quotes next to a filled mail login.
  f.ApnServer = "internet";
  return f;
}

TEST(SenderTemplates, Base64Rfc4648Vectors) {
  // The inputs grow from 0 to 6 bytes and so pass through each remainder of a division by three,
  // which decides the padding. For "f" (0x66) the bits 011001 and 10 plus four zeros give 25 and
  // 32, that is "Zg", and two "=" fill the group.
  const std::pair<const char*, const char*> cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                                       {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                                                       {"foobar", "Zm9vYmFy"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(Base64Encode(in), out) << in;
  // FF FE splits into the six-bit values 63, 63 and 56, which are "/", "/" and "4". Value 63 is
  // one of the two where the alphabets differ; the URL one would give "_".
  EXPECT_EQ(Base64Encode(std::string("\xFF\xFE", 2)), "//4=");  // the RFC 2045 alphabet, not the URL one
}

TEST(SenderTemplates, PduHeadAndLength) {
  // In order: no service centre (00), the submit type and message reference (0100), 7 digits,
  // international type 91, the number, protocol 00, coding 00 and length A0, that is 160
  // characters. The digits are swapped in pairs and an odd count is filled with F: 71 23 45 6F
  // becomes 17 32 54 F6.
  EXPECT_EQ(BuildPduHeader("", "+7123456", false), "00" "0100" "07" "91" "173254F6" "00" "00" "A0");
  // Without a leading "+" the type octet is 81 in place of 91. The digits are packed the same way
  // in both cases, and the "+" itself is not packed.
  EXPECT_EQ(EncodePduNumber("89161234567"), "81" "9861214365F7");
  EXPECT_EQ(EncodePduNumber("+79161234567"), "91" "9761214365F7");
  // With a centre the head starts with its length in octets, 07: one for the type and six for
  // eleven digits and the filler. The receiver's length 03 counts digits instead. The flag true
  // selects coding 08 and length 8C, 140 octets, and the blanks around the centre number are
  // dropped.
  EXPECT_EQ(BuildPduHeader(" +79160000001 ", "123", true), "07" "91" "9761000000F1" "0100" "03" "91" "21F3" "00" "08" "8C");
  TSenderTemplateFields f;
  f.ReceiverNumber = "+7123456";
  const TSenderTemplate t = BuildPduSmsTemplate(f);
  ASSERT_EQ(t.SendFrames.size(), 3u);
  // AT+CMGS takes the length in octets without the service centre part. The head here has 12
  // octets; less the one centre octet that leaves 11, and 140 octets of user data make 151. 160
  // characters of 7 bits also fill exactly 140 octets.
  EXPECT_EQ(t.SendFrames[0].Request, "AT+CMGS=151\r");
  EXPECT_EQ(t.SendFrames[1].Request, "00010007911732" "54F60000A0");
  f.ServiceCenter = "+79160000001";
  // 7 centre octets more in the head, taken off again: the TPDU length stays.
  EXPECT_EQ(BuildPduSmsTemplate(f).SendFrames[0].Request, "AT+CMGS=151\r");
  // A field of blanks counts as empty, so the message asks for the number to be filled in and does
  // not complain about its characters. The PDU and the text template share this wording.
  f.ReceiverNumber = "  ";
  EXPECT_EQ(BuildPduSmsTemplate(f).Error, "Необходимо заполнить номер получателя");
  EXPECT_EQ(BuildTextSmsTemplate(f).Error, "Необходимо заполнить номер получателя");
}

// Numbers as people write them: blanks and dashes go, the digits and a
// leading "+" stay; any other character refuses (the modem would refuse the
// message without a word, or send it elsewhere).
TEST(SenderTemplates, SmsNumbersInTheirUsualGroupedForm) {
  TSenderTemplateFields f;
  f.ReceiverNumber = "+7 912 345";
  const TSenderTemplate spaced = BuildPduSmsTemplate(f);
  ASSERT_EQ(spaced.Error, "");
  // The expected value is built from the number already stripped, so this checks only that the
  // template strips it first. The bytes of the head are pinned in the test above.
  EXPECT_EQ(spaced.SendFrames[1].Request, BuildPduHeader("", "+7912345", false));
  f.ReceiverNumber = "+7-912-345-67";
  f.ServiceCenter = " +7 916 000-00-01 ";
  EXPECT_EQ(BuildPduSmsTemplate(f).SendFrames[1].Request, BuildPduHeader("+79160000001", "+791234567", false));
  EXPECT_EQ(BuildTextSmsTemplate(f).SendFrames[0].Request, "AT+CMGS=\"+791234567\"\r");
  // The PDU form carries the centre inside its head, while the text form needs a command of its
  // own for it. That command is the second Connect frame, after the one that selects the text
  // mode.
  EXPECT_EQ(BuildTextSmsTemplate(f).ConnectFrames[1].Request, "AT+CSCA=\"+79160000001\"\r");
  // One kind of mistake each: brackets, a letter, a "+" that is not first, a "+" with no digits
  // after it, and a tab, which does not count as a blank that may be dropped.
  for (const char* bad : {"+7 (912) 345", "8912x", "7+912", "+", "+7\t912"}) {
    f.ReceiverNumber = bad;
    EXPECT_EQ(BuildPduSmsTemplate(f).Error,
              "Номер получателя должен состоять из цифр (с «+» в начале; пробелы и дефисы допускаются)")
        << bad;
    EXPECT_FALSE(BuildTextSmsTemplate(f).Error.empty()) << bad;
  }
  // The loop leaves a bad receiver behind. A good one is put back so that the service centre is
  // the only field left to refuse and its own message can be expected.
  f.ReceiverNumber = "+7912345";
  f.ServiceCenter = "+7916/1";
  EXPECT_EQ(BuildPduSmsTemplate(f).Error,
            "Номер сервисного центра должен состоять из цифр (с «+» в начале; пробелы и дефисы допускаются)");
}

// The fields are sent as the device's bytes: a character that has none is refused, never sent as "?".
TEST(SenderTemplates, FieldsWithoutWindows1251BytesAreRefused) {
  TSenderTemplateFields f;
  f.Server = "smtp.example";
  f.SenderAddr = "a@example";
  f.Receiver = "b@example";
  // Cyrillic letters and "№" all have a byte in Windows-1251, so text outside ASCII is not refused
  // as such.
  f.Subject = "Отчёт №1";
  TOkvSender sender;
  // The unspoiled fields must apply first. Otherwise a refusal in the rows below could come from
  // something other than the one field a row changes.
  ASSERT_TRUE(ApplySenderTemplate(sender, BuildMailTemplate(f)));
  // The refusal names the field by its label, its text (a password's
  // never) and the character, as the modem templates' refusal does.
  struct TRow {
    // A pointer to the member lets a row choose which string it spoils, so one loop serves
    // different fields.
    std::string TSenderTemplateFields::*Field;
    const char* Text;
    const char* Said;
  };
  // The message names the first character that has no byte: in the receiver row the Cyrillic part
  // passes and "日" is reported, not the "本" after it. The password row expects no value in quotes,
  // so a secret does not reach the screen. In the last row the tab is quoted as a blank and then
  // named by its code.
  const TRow rows[] = {
      {&TSenderTemplateFields::Subject, "Отчёт м²",
       "Поля шаблона нельзя передать как байты: «тема письма:» «Отчёт м²»: знака «²» нет в кодировке Windows-1251"},
      {&TSenderTemplateFields::Receiver, "b@пример.日本",
       "Поля шаблона нельзя передать как байты: «адрес получателя:» «b@пример.日本»: знака «日» нет в кодировке "
       "Windows-1251"},
      {&TSenderTemplateFields::Password, "пароль²",
       "Поля шаблона нельзя передать как байты: «пароль:»: знака «²» нет в кодировке Windows-1251"},
      {&TSenderTemplateFields::ApnServer, "internet.²",
       "Поля шаблона нельзя передать как байты: «Сервер:» (APN) «internet.²»: знака «²» нет в кодировке Windows-1251"},
      {&TSenderTemplateFields::Subject, "Отчёт\tм",
       "Поля шаблона нельзя передать как байты: «тема письма:» «Отчёт м»: управляющий знак U+0009 (TAB) в значении"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Text);
    // Each row starts from a fresh copy of the good fields, so the bad text of one row is not
    // carried into the next.
    TSenderTemplateFields refused = f;
    refused.*row.Field = row.Text;
    EXPECT_EQ(BuildMailTemplate(refused).Error, row.Said);
  }
  // The phone number is quoted in the message as it was typed, with its dash and blank still in
  // place.
  f.Phone = "8-912 日本";
  EXPECT_EQ(BuildModemTemplate(f).Error,
            "Поля шаблона нельзя передать как байты: «Номер телефона:» «8-912 日本»: знака «日» нет в кодировке "
            "Windows-1251");
}

TEST(SenderTemplates, MailChecksAndPorts) {
  TSenderTemplateFields f = Mail(mmSonyEricssonSmtp);
  // An empty server is refused for both methods, but the wording differs: one asks for an IP
  // address, the other for an address. The two messages must not be merged.
  f.Server.clear();
  EXPECT_EQ(BuildMailTemplate(f).Error, "Необходимо указать IP-адрес почтового сервера");
  f.Method = mmSimcomSmtp;
  EXPECT_EQ(BuildMailTemplate(f).Error, "Необходимо указать адрес почтового сервера");
  f = Mail(mmXPortSmtp);
  // An address that is present but malformed and one that is missing have separate messages, so
  // both are tried on the same field.
  f.SenderAddr = "okv@";
  EXPECT_EQ(BuildMailTemplate(f).Error, "Неверный адрес отправителя");
  f.SenderAddr.clear();
  EXPECT_EQ(BuildMailTemplate(f).Error, "Необходимо указать адрес отправителя");
  f = Mail(mmWavecomAt);
  f.Server.clear();
  f.Receiver.clear();
  EXPECT_EQ(BuildMailTemplate(f).Error, "");  // no pre-check: empty fields drop their frames
  // Port 0 per method.
  struct Case {
    int method;
    const char* wanted;  // a command that must be there ("" none)
    const char* absent;  // a command prefix that must not be there ("" none)
  } cases[] = {
      {mmSonyEricssonSmtp, "AT*E2IPO=1,\"smtp.example.org\",25\r\n", ""},
      {mmXPortSmtp, "ATDsmtp.example.org\r", ""},
      {mmWavecomAt, "", "AT#SMTPPORT"},
      {mmWavecomSmtp, "", "AT#TCPPORT"},
      {mmWavecom4xxSmtp, "AT+WIPCREATE=2,1,\"smtp.example.org\",0\r\n", ""},
      {mmWavecom4xxWipSoft, "AT+WIPCREATE=6,1,\"smtp.example.org\",0,\"user\",\"pass\"\r", ""},
      {mmSimcomSmtp, "AT+CIPSTART=\"TCP\",\"smtp.example.org\",\"0\"\r\n", ""},
  };
  for (const Case& c : cases) {
    f = Mail(c.method);
    // Zero has to be set after Mail, which leaves the port at its default; with that default these
    // commands would carry 25.
    f.Port = 0;
    const TSenderTemplate t = BuildMailTemplate(f);
    bool found = false, bad = false;
    for (const TOkvSenderFrame& fr : t.ConnectFrames) {
      found = found || fr.Request == c.wanted;
      // A match at position 0 means that the command starts with the prefix. An empty prefix would
      // match any command, so the test of *c.absent has to come first.
      bad = bad || (*c.absent && fr.Request.rfind(c.absent, 0) == 0);
    }
    // An empty "wanted" stands for no expectation, so such a row passes here and is judged by the
    // absent prefix alone.
    EXPECT_TRUE(!*c.wanted || found) << c.method;
    EXPECT_FALSE(bad) << c.method;
    // The data frame of a mail template holds just CR LF. Its 2 bytes come off the 243 that an
    // empty data frame leaves for the block, which gives 241 whatever the method or port.
    EXPECT_EQ(t.BlockLength, 241) << c.method;
  }
  f = Mail(mmXPortSmtp);
  f.Server = "10.0.0.1";
  EXPECT_EQ(BuildMailTemplate(f).ConnectFrames[0].Request, "ATD10.0.0.1/25\r");
  f = Mail(mmSimcomSmtp);
  f.Server = "10.0.0.1";
  // The value tells the modem whether the server is a numeric address (0) or a name to be resolved
  // (1). Index 3 holds only because Mail sets an APN and a first DNS server: their two frames come
  // before this one, and without them it would move up to index 1.
  EXPECT_EQ(BuildMailTemplate(f).ConnectFrames[3].Request, "AT+CDNSORIP=0\r\n");
  f.Server = "smtp.example.org";
  EXPECT_EQ(BuildMailTemplate(f).ConnectFrames[3].Request, "AT+CDNSORIP=1\r\n");
}

TEST(SenderTemplates, ApplyTurnsTextsIntoHexAndSetsTheCycle) {
  TOkvSender sender;
  // The sender starts with more frames than the template has. The size of 3 checked below
  // therefore proves that old frames are replaced, with none appended to or left over at the end.
  sender.ConnectFrames.resize(5);
  TSenderTemplateFields f;
  f.Phone = "123";
  ASSERT_TRUE(ApplySenderTemplate(sender, BuildModemTemplate(f)));
  EXPECT_EQ(sender.ConnectFrames.size(), 3u);
  // The hex of "ATD123" with CR LF: 41 54 44, then 31 32 33, then 0D 0A. The literal is split in
  // the middle of a byte, but the two parts join into one string.
  EXPECT_EQ(sender.ConnectFrames[1].Request, "41544431323" "30D0A");
  // The data frame of the modem template adds no bytes of its own, which is why the block may take
  // the full 243 checked below.
  EXPECT_EQ(sender.SendFrames[0].Request, "");
  EXPECT_EQ(sender.CircleLast, 0x41);
  EXPECT_EQ(sender.BlockLength, 243);
  TSenderTemplate refused;
  // Any text in Error makes the template unusable. The frames of the template applied before must
  // then survive, hence the same size of 3 afterwards.
  refused.Error = "x";
  EXPECT_FALSE(ApplySenderTemplate(sender, refused));
  EXPECT_EQ(sender.ConnectFrames.size(), 3u);
  // The source text is UTF-8, two bytes for each Cyrillic letter, but the device gets one
  // Windows-1251 byte for each: CE and EA.
  EXPECT_EQ(TemplateTextToHex("Ок"), "CEEA");
  const auto presets = DefaultApnPresets();
  // The first two presets are checked only for a login equal to its password, and the third for an
  // empty login. Their actual values are not pinned here.
  EXPECT_EQ(presets[0].Login, presets[0].Password);
  EXPECT_EQ(presets[1].Login, presets[1].Password);
  EXPECT_EQ(presets[2].Login, "");
}

// A frame a template would make longer than its record keeps (128 bytes of
// command) is refused with the frame and its length, and the sender keeps its
// frames: the controller would otherwise get the command cut short, without
// its closing quote and CR LF, which the modem cannot run. At the limit the
// template applies whole.
TEST(SenderTemplates, AFrameLongerThanItsRecordRefusesTheTemplate) {
  // The argument is the length of the whole receiver address: 5 characters are the fixed "@x.ru"
  // and the rest is filled with "r". It must be at least 5, since the subtraction is unsigned and
  // would wrap.
  const auto mail = [](int Receiver) {
    TSenderTemplateFields f;
    f.Method = mmWavecomAt;
    f.Receiver = std::string(static_cast<size_t>(Receiver) - 5, 'r') + "@x.ru";
    f.SenderAddr = "a@b.ru";
    f.Server = "smtp.x.ru";
    return BuildMailTemplate(f);
  };
  // The dial command adds 5 bytes to the digits, "ATD" in front and CR LF behind, so 123 digits
  // make exactly 128 bytes and 124 make 129.
  const auto modem = [](int Digits) {
    TSenderTemplateFields f;
    f.Phone = std::string(static_cast<size_t>(Digits), '7');
    return BuildModemTemplate(f);
  };
  // The receiver's command AT#REC1="..." with CR LF adds 12 bytes to the address: 125 gives 137
  // and is refused, 116 gives 128 and just fits. It is Connect 8 because no APN, DNS or login is
  // set, so their frames are left out; setting one of them in the helper would shift the number in
  // the message.
  const struct {
    const char* name;
    TSenderTemplate built;
    const char* refusal;  // nullptr: applied
  } cases[] = {
      {"receiver of 125 characters", mail(125),
       "Фрейм Connect 8: передача 137 байт, допустимо не больше 128. Шаблон не сформирован: сократите поля, из "
       "которых составлен этот фрейм"},
      {"receiver of 116 characters", mail(116), nullptr},
      {"phone of 124 digits", modem(124), "Фрейм Connect 2: передача 129 байт, допустимо не больше 128."},
      {"phone of 123 digits", modem(123), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TOkvSender sender;
    // One frame marks the sender as untouched. The templates built here have more Connect frames
    // than that, so a size of 1 after a refusal shows that nothing was copied.
    sender.ConnectFrames.resize(1);
    const std::string refusal = SenderTemplateRefusal(c.built);
    if (c.refusal == nullptr) {
      EXPECT_EQ(refusal, "");
      ASSERT_TRUE(ApplySenderTemplate(sender, c.built));
      EXPECT_EQ(sender.ConnectFrames.size(), c.built.ConnectFrames.size());
      continue;
    }
    // Only the beginning has to match, so a row may leave out the closing advice, as the phone row
    // does.
    EXPECT_EQ(refusal.rfind(c.refusal, 0), 0u) << refusal;
    EXPECT_FALSE(ApplySenderTemplate(sender, c.built));
    EXPECT_EQ(sender.ConnectFrames.size(), 1u) << "the frames stay";
  }
}

// Every method with its options on and then off, the SMS, modem and GPRS
// templates: a change to any table shows here.
TEST(SenderTemplates, GoldenFrameLists) {
  // The listings are gathered into one string and compared once at the end, so the order of the
  // calls below must follow the order of the stored text.
  std::string all;
  // The bound is a plain number: a further method would go unchecked until it is raised and its
  // two listings are added.
  for (int method = 0; method < 7; ++method) {
    TSenderTemplateFields on = Mail(method);
    // 2525 and 5 differ from the defaults, so the listing shows that they reach the commands. The
    // domain equals the default that the "off" runs show, so it makes no difference between the
    // two.
    on.Port = 2525;
    on.Domain = "example.net";
    on.NetNumber = 5;
    all += "method " + std::to_string(method) + " on\n" + Dump(BuildMailTemplate(on));
    TSenderTemplateFields off = Mail(method);
    // Switching these off removes whole frames, such as AT+WOPEN, AT+CGREG and the APN commands.
    // Where AT+CGATT=1 or its closing AT+CGATT=0 stays in a listing, the method does not tie that
    // frame to the option in the same way.
    off.Creg = off.Att = off.OpenAt = off.ApnChosen = false;
    off.Dns1.clear();
    off.Dns2.clear();
    // Without a login some methods drop the user and password commands, but those that speak SMTP
    // themselves with AUTH LOGIN keep the dialogue and send two empty lines.
    off.Login.clear();
    off.Password.clear();
    all += "method " + std::to_string(method) + " off\n" + Dump(BuildMailTemplate(off));
  }
  TSenderTemplateFields sms;
  // Eleven digits take 6 octets where seven took 4, so the length in AT+CMGS is 153 here against
  // 151 in the test of the head.
  sms.ReceiverNumber = "+79161234567";
  sms.ServiceCenter = "+79168999100";
  all += "pdu\n" + Dump(BuildPduSmsTemplate(sms)) + "text\n" + Dump(BuildTextSmsTemplate(sms));
  TSenderTemplateFields modem;
  modem.Phone = "84951234567";
  // Both templates get the same fields, yet the phone number appears only in the modem listing,
  // since the GPRS one has no dial command.
  all += "modem\n" + Dump(BuildModemTemplate(modem)) + "gprs\n" + Dump(BuildGprsTemplate(modem));
  // In a raw string \x0D is four characters, just as Visible writes it, and not a control byte.
  // The text starts right after the bracket, and lines with an empty answer end in a blank after
  // "|"; an editor that strips trailing blanks would break the comparison. An intended change to a
  // template has to be made here too.
  const char* expected = R"golden(method 0 on
C 40 2 2 FF 3 ATZ\x0D\x0A | OK
C 100 2 1 FF 5 AT+WOPEN=1\x0D | OK
C 20 2 1 FF 3 AT+CGREG=1\x0D\x0A | OK
C 400 2 5 FF 3 AT+CGATT=1\x0D\x0A | OK
C 40 2 3 FF 3 AT#APNSERV="internet"\x0D\x0A | OK
C 40 2 3 FF 3 AT#APNUN=""\x0D\x0A | OK
C 40 2 3 FF 3 AT#APNPW=""\x0D\x0A | OK
C 40 2 3 FF 3 AT#DNSSERV1="10.0.0.53"\x0D\x0A | OK
C 40 2 3 FF 3 AT#DNSSERV2="10.0.0.54"\x0D\x0A | OK
C 40 2 3 FF 3 AT#DOMAIN="example.net"\x0D\x0A | OK
C 40 2 3 FF 3 AT#SMTPSERV="smtp.example.org"\x0D\x0A | OK
C 40 2 3 FF 3 AT#SMTPPORT=2525\x0D\x0A | OK
C 40 2 3 FF 3 AT#SMTPUN="user"\x0D\x0A | OK
C 40 2 3 FF 3 AT#SMTPPW="pass"\x0D\x0A | OK
C 40 2 3 FF 3 AT#REC1="data@example.org"\x0D\x0A | OK
C 40 2 3 FF 3 AT#SENDERADDR="okv@example.net"\x0D\x0A | OK
C 40 2 3 FF 3 AT#SUBJ1="OKV3304"\x0D\x0A | OK
C 1200 2 5 FF 2 AT#CONNECTIONSTART\x0D\x0A | Ok_
C 1200 2 3 FF 1 AT#PUTMAIL\x0D\x0A | Ok_
S 0 0 1 FF 1 \x0D\x0A | 
S 1200 2 1 FF 1 \x0D\x0A\x0D\x0A.\x0D\x0A | OK
D 40 2 1 FF 2 AT#CONNECTIONSTOP\x0D\x0A | OK
D 40 20 1 FF 3 AT+CGATT=0\x0D\x0A | OK
B 40 2 1 FF 2 AT#CONNECTIONSTOP\x0D\x0A | OK
B 40 20 1 FF 3 AT+CGATT=0\x0D\x0A | OK
cycle 1..1 data 1 block 241 fill 0 protocol 0
method 0 off
C 40 2 2 FF 3 ATZ\x0D\x0A | OK
C 400 2 5 FF 3 AT+CGATT=1\x0D\x0A | OK
C 40 2 3 FF 3 AT#DOMAIN="example.net"\x0D\x0A | OK
C 40 2 3 FF 3 AT#SMTPSERV="smtp.example.org"\x0D\x0A | OK
C 40 2 3 FF 3 AT#SMTPPORT=25\x0D\x0A | OK
C 40 2 3 FF 3 AT#REC1="data@example.org"\x0D\x0A | OK
C 40 2 3 FF 3 AT#SENDERADDR="okv@example.net"\x0D\x0A | OK
C 40 2 3 FF 3 AT#SUBJ1="OKV3304"\x0D\x0A | OK
C 1200 2 5 FF 2 AT#CONNECTIONSTART\x0D\x0A | Ok_
C 1200 2 3 FF 1 AT#PUTMAIL\x0D\x0A | Ok_
S 0 0 1 FF 1 \x0D\x0A | 
S 1200 2 1 FF 1 \x0D\x0A\x0D\x0A.\x0D\x0A | OK
D 40 2 1 FF 2 AT#CONNECTIONSTOP\x0D\x0A | OK
B 40 2 1 FF 2 AT#CONNECTIONSTOP\x0D\x0A | OK
cycle 1..1 data 1 block 241 fill 0 protocol 0
method 1 on
C 40 2 2 FF 5 ATZ\x0D\x0A | OK
C 100 2 1 FF 5 AT+WOPEN=1\x0D | OK
C 40 2 3 FF 5 AT#DLEMODE=1,1\x0D\x0A | OK
C 40 2 3 FF 5 AT#TCPSERV=1,"smtp.example.org"\x0D\x0A | OK
C 40 2 3 FF 5 AT#TCPPORT=1,2525\x0D\x0A | OK
C 40 2 3 FF 5 AT#DNSSERV1="10.0.0.53"\x0D\x0A | OK
C 40 2 3 FF 5 AT#DNSSERV2="10.0.0.54"\x0D\x0A | OK
C 40 2 3 FF 5 AT#APNSERV="internet"\x0D\x0A | OK
C 40 2 3 FF 5 AT#APNUN=""\x0D\x0A | OK
C 40 2 3 FF 5 AT#APNPW=""\x0D\x0A | OK
C 20 2 1 FF 5 AT+CGREG=1\x0D\x0A | OK
C 400 2 5 FF 4 AT+CGATT=1\x0D\x0A | OK
C 200 2 3 FF 3 AT#CONNECTIONSTART\x0D\x0A | Ok_
C 1200 2 3 FF 2 AT#OTCP=1\x0D\x0A | 220 
C 100 4 1 0A 1 EHLO example.net\x0D\x0A | 250
C 100 4 1 0A 1 AUTH LOGIN\x0D\x0A | 334
C 100 0 1 0A 1 dXNlcg==\x0D\x0A | 334
C 100 0 1 0A 1 cGFzcw==\x0D\x0A | 235
C 100 0 1 0A 1 MAIL FROM:<okv@example.net>\x0D\x0A | 250
C 100 0 1 0A 1 RCPT TO:<data@example.org>\x0D\x0A | 250
C 100 0 1 0A 1 DATA\x0D\x0A | 354
C 0 0 1 FF 1 To: <data@example.org>\x0D\x0A | 
C 0 0 1 FF 1 Subject: OKV3304\x0D\x0A | 
S 0 0 1 FF 1 \x0D\x0A | 
S 1200 2 1 FF 1 \x0D\x0A\x0D\x0A.\x0D\x0A | 250
D 200 2 1 FF 2 QUIT\x0D\x0A | Ok_
D 40 2 1 FF 4 AT#CONNECTIONSTOP\x0D\x0A | OK
D 400 2 5 FF 5 AT+CGATT=0\x0D\x0A | OK
B 200 2 1 FF 2 QUIT\x0D\x0A | Ok_
B 200 2 1 FF 3 \x03 | OK
B 40 2 1 FF 4 AT#CONNECTIONSTOP\x0D\x0A | OK
B 400 2 5 FF 5 AT+CGATT=0\x0D\x0A | OK
cycle 1..1 data 1 block 241 fill 0 protocol 0
method 1 off
C 40 2 2 FF 5 ATZ\x0D\x0A | OK
C 40 2 3 FF 5 AT#DLEMODE=1,1\x0D\x0A | OK
C 40 2 3 FF 5 AT#TCPSERV=1,"smtp.example.org"\x0D\x0A | OK
C 40 2 3 FF 5 AT#TCPPORT=1,25\x0D\x0A | OK
C 400 2 5 FF 4 AT+CGATT=1\x0D\x0A | OK
C 200 2 3 FF 3 AT#CONNECTIONSTART\x0D\x0A | Ok_
C 1200 2 3 FF 2 AT#OTCP=1\x0D\x0A | 220 
C 100 4 1 0A 1 EHLO example.net\x0D\x0A | 250
C 100 4 1 0A 1 AUTH LOGIN\x0D\x0A | 334
C 100 0 1 0A 1 \x0D\x0A | 334
C 100 0 1 0A 1 \x0D\x0A | 235
C 100 0 1 0A 1 MAIL FROM:<okv@example.net>\x0D\x0A | 250
C 100 0 1 0A 1 RCPT TO:<data@example.org>\x0D\x0A | 250
C 100 0 1 0A 1 DATA\x0D\x0A | 354
C 0 0 1 FF 1 To: <data@example.org>\x0D\x0A | 
C 0 0 1 FF 1 Subject: OKV3304\x0D\x0A | 
S 0 0 1 FF 1 \x0D\x0A | 
S 1200 2 1 FF 1 \x0D\x0A\x0D\x0A.\x0D\x0A | 250
D 200 2 1 FF 2 QUIT\x0D\x0A | Ok_
D 40 2 1 FF 4 AT#CONNECTIONSTOP\x0D\x0A | OK
B 200 2 1 FF 2 QUIT\x0D\x0A | Ok_
B 200 2 1 FF 3 \x03 | OK
B 40 2 1 FF 4 AT#CONNECTIONSTOP\x0D\x0A | OK
cycle 1..1 data 1 block 241 fill 0 protocol 0
method 2 on
C 40 2 1 0A 4 AT+WIPCFG=1\x0D | 
C 40 2 1 0A 4 AT+WIPBR=1,6\x0D | 
C 40 2 1 FF 4 AT+WIPBR=2,6,12,1\x0D | OK
C 40 2 1 FF 4 AT+WIPBR=2,6,11,"internet"\x0D | OK
C 40 2 1 FF 4 AT+WIPBR=2,6,0,""\x0D | OK
C 40 2 1 FF 4 AT+WIPBR=2,6,1,""\x0D | OK
C 200 2 1 0A 4 AT+WIPBR=4,6,0\x0D | 
C 200 2 1 FF 3 AT+WIPCREATE=2,1,"smtp.example.org",2525\x0D\x0A | OK
C 200 2 1 FF 3 AT+WIPDATA=2,1,1\x0D | 220 
C 100 4 1 0A 1 EHLO example.net\x0D\x0A | 250
C 100 4 1 0A 1 AUTH LOGIN\x0D\x0A | 334
C 100 0 1 0A 1 dXNlcg==\x0D\x0A | 334
C 100 0 1 0A 1 cGFzcw==\x0D\x0A | 235
C 100 0 1 0A 1 MAIL FROM:<okv@example.net>\x0D\x0A | 250
C 100 0 1 0A 1 RCPT TO:<data@example.org>\x0D\x0A | 250
C 100 0 1 0A 1 DATA\x0D\x0A | 354
C 0 0 1 FF 1 To: <data@example.org>\x0D\x0A | 
C 0 0 1 FF 1 Subject: OKV3304\x0D\x0A | 
S 0 0 1 FF 1 \x0D\x0A | 
S 1200 2 1 FF 1 \x0D\x0A\x0D\x0A.\x0D\x0A | 250
D 200 20 1 FF 2 QUIT\x0D\x0A | SHUTDOWN
D 20 20 1 FF 3 AT\x0D | 
D 20 20 1 FF 4 AT+WIPCLOSE=2,1\x0D | OK
B 200 20 1 FF 2 QUIT\x0D\x0A | SHUTDOWN
B 20 20 1 FF 3 AT\x0D | 
B 20 20 1 FF 4 AT+WIPCLOSE=2,1\x0D | OK
cycle 1..1 data 1 block 241 fill 0 protocol 0
method 2 off
C 40 2 1 0A 4 AT+WIPCFG=1\x0D | 
C 40 2 1 0A 4 AT+WIPBR=1,6\x0D | 
C 40 2 1 FF 4 AT+WIPBR=2,6,12,1\x0D | OK
C 200 2 1 0A 4 AT+WIPBR=4,6,0\x0D | 
C 200 2 1 FF 3 AT+WIPCREATE=2,1,"smtp.example.org",25\x0D\x0A | OK
C 200 2 1 FF 3 AT+WIPDATA=2,1,1\x0D | 220 
C 100 4 1 0A 1 EHLO example.net\x0D\x0A | 250
C 100 4 1 0A 1 AUTH LOGIN\x0D\x0A | 334
C 100 0 1 0A 1 \x0D\x0A | 334
C 100 0 1 0A 1 \x0D\x0A | 235
C 100 0 1 0A 1 MAIL FROM:<okv@example.net>\x0D\x0A | 250
C 100 0 1 0A 1 RCPT TO:<data@example.org>\x0D\x0A | 250
C 100 0 1 0A 1 DATA\x0D\x0A | 354
C 0 0 1 FF 1 To: <data@example.org>\x0D\x0A | 
C 0 0 1 FF 1 Subject: OKV3304\x0D\x0A | 
S 0 0 1 FF 1 \x0D\x0A | 
S 1200 2 1 FF 1 \x0D\x0A\x0D\x0A.\x0D\x0A | 250
D 200 20 1 FF 2 QUIT\x0D\x0A | SHUTDOWN
D 20 20 1 FF 3 AT\x0D | 
D 20 20 1 FF 4 AT+WIPCLOSE=2,1\x0D | OK
B 200 20 1 FF 2 QUIT\x0D\x0A | SHUTDOWN
B 20 20 1 FF 3 AT\x0D | 
B 20 20 1 FF 4 AT+WIPCLOSE=2,1\x0D | OK
cycle 1..1 data 1 block 241 fill 0 protocol 0
method 3 on
C 100 2 1 FF 5 AT+WOPEN=1\x0D | OK
C 40 2 1 0A 4 AT+WIPCFG=1\x0D | 
C 40 2 1 0A 4 AT+WIPBR=1,6\x0D | 
C 40 2 1 FF 4 AT+WIPBR=2,6,11,"internet"\x0D | OK
C 40 2 1 FF 4 AT+WIPBR=2,6,0,""\x0D | OK
C 40 2 1 FF 4 AT+WIPBR=2,6,1,""\x0D | OK
C 40 2 1 FF 3 AT+WIPBR=2,6,17,"10.0.0.53"\x0D | OK
C 40 2 1 FF 3 AT+WIPBR=2,6,18,"10.0.0.54"\x0D | OK
C 600 2 1 0A 4 AT+WIPBR=4,6,0\x0D | 
C 800 2 1 FF 2 AT+WIPCREATE=6,1,"smtp.example.org",2525,"user","pass"\x0D | +WIPREADY: 6, 1
C 20 2 1 FF 2 AT+WIPOPT=6,1,2,61,"okv@example.net"\x0D | OK
C 20 2 1 FF 2 AT+WIPOPT=6,1,2,62,"OKV #5"\x0D | OK
C 20 2 1 FF 2 AT+WIPOPT=6,1,2,63,"data@example.org"\x0D | OK
C 20 2 1 FF 2 AT+WIPOPT=6,1,2,66,"OKV3304"\x0D | OK
C 400 2 1 FF 2 AT+WIPFILE=6,1,2\x0D | CONNECT
S 0 0 1 FF 1 \x0D\x0A | 
S 200 20 1 FF 3 \x03 | OK
D 200 20 1 FF 4 AT+WIPCLOSE=6,1\x0D | OK
B 200 20 1 FF 3 \x03 | OK
B 200 20 1 FF 4 AT+WIPCLOSE=6,1\x0D | OK
cycle 1..1 data 1 block 241 fill 0 protocol 0
method 3 off
C 40 2 1 0A 4 AT+WIPCFG=1\x0D | 
C 40 2 1 0A 4 AT+WIPBR=1,6\x0D | 
C 600 2 1 0A 4 AT+WIPBR=4,6,0\x0D | 
C 800 2 1 FF 2 AT+WIPCREATE=6,1,"smtp.example.org",25,"",""\x0D | +WIPREADY: 6, 1
C 20 2 1 FF 2 AT+WIPOPT=6,1,2,61,"okv@example.net"\x0D | OK
C 20 2 1 FF 2 AT+WIPOPT=6,1,2,62,"OKV #0"\x0D | OK
C 20 2 1 FF 2 AT+WIPOPT=6,1,2,63,"data@example.org"\x0D | OK
C 20 2 1 FF 2 AT+WIPOPT=6,1,2,66,"OKV3304"\x0D | OK
C 400 2 1 FF 2 AT+WIPFILE=6,1,2\x0D | CONNECT
S 0 0 1 FF 1 \x0D\x0A | 
S 200 20 1 FF 3 \x03 | OK
D 200 20 1 FF 4 AT+WIPCLOSE=6,1\x0D | OK
B 200 20 1 FF 3 \x03 | OK
B 200 20 1 FF 4 AT+WIPCLOSE=6,1\x0D | OK
cycle 1..1 data 1 block 241 fill 0 protocol 0
method 4 on
C 100 2 1 0A 1 ATDsmtp.example.org/2525\x0D | 220
C 40 1 1 0A 1 HELO example.net\x0D\x0A | 250
C 40 2 1 0A 1 MAIL FROM:<okv@example.net>\x0D\x0A | 250
C 40 2 1 0A 1 RCPT TO:<data@example.org>\x0D\x0A | 250
C 40 1 1 0A 1 DATA\x0D\x0A | 354
C 0 0 1 FF 1 To: <data@example.org>\x0D\x0A | 
C 0 0 1 FF 1 Subject: OKV3304\x0D\x0A | 
S 0 0 1 FF 1 \x0D\x0A | 
S 200 2 1 0A 1 \x0D\x0A\x0D\x0A.\x0D\x0A | 250
D 200 20 1 0A 2 QUIT\x0D\x0A | 221
B 200 22 1 FF 2 \x0D\x0AQUIT\x0D\x0A | \x0A
B 0 20 1 FF 3 +++ | 
B 0 10 1 FF 3 ATH\x0D | 
cycle 1..1 data 1 block 241 fill 0 protocol 0
method 4 off
C 100 2 1 0A 1 ATDsmtp.example.org/25\x0D | 220
C 40 1 1 0A 1 HELO example.net\x0D\x0A | 250
C 40 2 1 0A 1 MAIL FROM:<okv@example.net>\x0D\x0A | 250
C 40 2 1 0A 1 RCPT TO:<data@example.org>\x0D\x0A | 250
C 40 1 1 0A 1 DATA\x0D\x0A | 354
C 0 0 1 FF 1 To: <data@example.org>\x0D\x0A | 
C 0 0 1 FF 1 Subject: OKV3304\x0D\x0A | 
S 0 0 1 FF 1 \x0D\x0A | 
S 200 2 1 0A 1 \x0D\x0A\x0D\x0A.\x0D\x0A | 250
D 200 20 1 0A 2 QUIT\x0D\x0A | 221
B 200 22 1 FF 2 \x0D\x0AQUIT\x0D\x0A | \x0A
B 0 20 1 FF 3 +++ | 
B 0 10 1 FF 3 ATH\x0D | 
cycle 1..1 data 1 block 241 fill 0 protocol 0
method 5 on
C 40 2 2 FF 3 ATZ\x0D\x0A | OK
C 40 2 3 FF 3 AT+CGDCONT=1,"IP","internet"\x0D\x0A | OK
C 400 2 5 FF 2 AT*E2IPA=1,1\x0D\x0A | OK
C 1200 2 5 FF 1 AT*E2IPO=1,"smtp.example.org",2525\x0D\x0A | 220 
C 100 4 1 0A 1 EHLO example.net\x0D\x0A | 250
C 100 4 1 0A 1 AUTH LOGIN\x0D\x0A | 334
C 100 0 1 0A 1 dXNlcg==\x0D\x0A | 334
C 100 0 1 0A 1 cGFzcw==\x0D\x0A | 235
C 100 0 1 0A 1 MAIL FROM:<okv@example.net>\x0D\x0A | 250
C 100 0 1 0A 1 RCPT TO:<data@example.org>\x0D\x0A | 250
C 100 0 1 0A 1 DATA\x0D\x0A | 354
C 0 0 1 FF 1 To: <data@example.org>\x0D\x0A | 
C 0 0 1 FF 1 Subject: OKV3304\x0D\x0A | 
S 0 0 1 FF 1 \x0D\x0A | 
S 1200 2 1 FF 1 \x0D\x0A\x0D\x0A.\x0D\x0A | 250
D 200 20 1 FF 2 QUIT\x0D\x0A | NO CARRIER
D 40 20 1 FF 3 AT*E2IPA=0,1\x0D\x0A | OK
B 200 20 1 FF 2 QUIT\x0D\x0A | NO CARRIER
B 40 20 1 FF 3 AT*E2IPA=0,1\x0D\x0A | OK
cycle 1..1 data 1 block 241 fill 0 protocol 0
method 5 off
C 40 2 2 FF 3 ATZ\x0D\x0A | OK
C 400 2 5 FF 2 AT*E2IPA=1,1\x0D\x0A | OK
C 1200 2 5 FF 1 AT*E2IPO=1,"smtp.example.org",25\x0D\x0A | 220 
C 100 4 1 0A 1 EHLO example.net\x0D\x0A | 250
C 100 4 1 0A 1 AUTH LOGIN\x0D\x0A | 334
C 100 0 1 0A 1 \x0D\x0A | 334
C 100 0 1 0A 1 \x0D\x0A | 235
C 100 0 1 0A 1 MAIL FROM:<okv@example.net>\x0D\x0A | 250
C 100 0 1 0A 1 RCPT TO:<data@example.org>\x0D\x0A | 250
C 100 0 1 0A 1 DATA\x0D\x0A | 354
C 0 0 1 FF 1 To: <data@example.org>\x0D\x0A | 
C 0 0 1 FF 1 Subject: OKV3304\x0D\x0A | 
S 0 0 1 FF 1 \x0D\x0A | 
S 1200 2 1 FF 1 \x0D\x0A\x0D\x0A.\x0D\x0A | 250
D 200 20 1 FF 2 QUIT\x0D\x0A | NO CARRIER
D 40 20 1 FF 3 AT*E2IPA=0,1\x0D\x0A | OK
B 200 20 1 FF 2 QUIT\x0D\x0A | NO CARRIER
B 40 20 1 FF 3 AT*E2IPA=0,1\x0D\x0A | OK
cycle 1..1 data 1 block 241 fill 0 protocol 0
method 6 on
C 20 2 2 FF 3 AT+CIPMODE=1\x0D\x0A | OK
C 40 2 2 FF 2 AT+CSTT="internet","",""\x0D\x0A | OK
C 40 2 3 FF 2 AT+CDNSCFG="10.0.0.53"\x0D\x0A | OK
C 40 2 2 FF 2 AT+CDNSORIP=1\x0D\x0A | OK
C 800 2 2 FF 2 AT+CIICR\x0D\x0A | OK
C 200 2 2 FF 2 AT+CIFSR\x0D\x0A | 10.
C 1300 2 2 FF 1 AT+CIPSTART="TCP","smtp.example.org","2525"\x0D\x0A | 220 
C 100 4 1 0A 1 EHLO example.net\x0D\x0A | 250
C 100 4 1 0A 1 AUTH LOGIN\x0D\x0A | 334
C 100 0 1 0A 1 dXNlcg==\x0D\x0A | 334
C 100 0 1 0A 1 cGFzcw==\x0D\x0A | 235
C 100 0 1 0A 1 MAIL FROM:<okv@example.net>\x0D\x0A | 250
C 100 0 1 0A 1 RCPT TO:<data@example.org>\x0D\x0A | 250
C 100 0 1 0A 1 DATA\x0D\x0A | 354
C 0 0 1 FF 1 To: <data@example.org>\x0D\x0A | 
C 0 0 1 FF 1 Subject: OKV3304\x0D\x0A | 
S 0 0 1 FF 1 \x0D\x0A | 
S 1200 2 1 FF 1 \x0D\x0A\x0D\x0A.\x0D\x0A | 250
D 200 20 1 FF 2 QUIT\x0D\x0A | CLOSED
D 400 20 1 FF 3 AT+CIPSHUT\x0D\x0A | OK
B 200 20 1 FF 2 QUIT\x0D\x0A | CLOSED
B 400 20 1 FF 3 AT+CIPSHUT\x0D\x0A | OK
cycle 1..1 data 1 block 241 fill 0 protocol 0
method 6 off
C 20 2 2 FF 3 AT+CIPMODE=1\x0D\x0A | OK
C 40 2 2 FF 2 AT+CDNSORIP=1\x0D\x0A | OK
C 800 2 2 FF 2 AT+CIICR\x0D\x0A | OK
C 200 2 2 FF 2 AT+CIFSR\x0D\x0A | 10.
C 1300 2 2 FF 1 AT+CIPSTART="TCP","smtp.example.org","25"\x0D\x0A | 220 
C 100 4 1 0A 1 EHLO example.net\x0D\x0A | 250
C 100 4 1 0A 1 AUTH LOGIN\x0D\x0A | 334
C 100 0 1 0A 1 \x0D\x0A | 334
C 100 0 1 0A 1 \x0D\x0A | 235
C 100 0 1 0A 1 MAIL FROM:<okv@example.net>\x0D\x0A | 250
C 100 0 1 0A 1 RCPT TO:<data@example.org>\x0D\x0A | 250
C 100 0 1 0A 1 DATA\x0D\x0A | 354
C 0 0 1 FF 1 To: <data@example.org>\x0D\x0A | 
C 0 0 1 FF 1 Subject: OKV3304\x0D\x0A | 
S 0 0 1 FF 1 \x0D\x0A | 
S 1200 2 1 FF 1 \x0D\x0A\x0D\x0A.\x0D\x0A | 250
D 200 20 1 FF 2 QUIT\x0D\x0A | CLOSED
D 400 20 1 FF 3 AT+CIPSHUT\x0D\x0A | OK
B 200 20 1 FF 2 QUIT\x0D\x0A | CLOSED
B 400 20 1 FF 3 AT+CIPSHUT\x0D\x0A | OK
cycle 1..1 data 1 block 241 fill 0 protocol 0
pdu
C 20 1 1 FF 2 AT+CMGF=0\x0D | OK
S 60 2 1 FF 2 AT+CMGS=153\x0D | > 
S 0 0 1 FF 1 07919761989901F001000B919761214365F70000A0 | 
S 400 10 1 FF 1 \x1A | OK
B 0 0 1 FF 2 \x1B | 
B 0 40 1 FF 2  | 
cycle 1..3 data 2 block 128 fill 1 protocol 0
text
C 20 1 1 FF 2 AT+CMGF=1\x0D | OK
C 20 1 1 FF 2 AT+CSCA="+79168999100"\x0D | OK
S 60 2 1 FF 1 AT+CMGS="+79161234567"\x0D | > 
S 0 0 1 FF 1  | 
S 600 100 1 FF 1 \x1A | OK
B 0 0 1 FF 2 \x1B | 
B 0 40 1 FF 2  | 
cycle 1..3 data 2 block 128 fill 1 protocol 0
modem
C 2 1 1 FF 2 AT\x0D\x0A | OK
C 1300 2 1 FF 2 ATD84951234567\x0D\x0A | CONNECT
C 60 1 1 FF 1 OKV3304\x0D\x0A | OK
S 0 0 1 FF 1  | 
S 200 0 1 0A 1 \x0D\x0A | OK
D 20 30 1 FF 1 .\x0D\x0A | OK
D 40 1 1 FF 1 +++ | OK
D 20 1 1 FF 1 ATH0\x0D\x0A | OK
B 40 1 1 FF 1 +++ | OK
B 20 1 1 FF 1 ATH0\x0D\x0A | OK
cycle 1..2 data 1 block 243 fill 0 protocol 0
gprs
C 200 0 1 FF 1 OKV3304\x0D\x0A | OK\x0D\x0A
S 0 0 1 FF 1  | 
S 200 0 1 FF 1 \x0D\x0A | OK\x0D\x0A
D 60 0 1 FF 1 .\x0D\x0A | OK\x0D\x0A
cycle 1..2 data 1 block 243 fill 0 protocol 0
)golden";
  EXPECT_EQ(all, expected);
}

}  // namespace

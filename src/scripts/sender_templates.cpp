/*
 * Builds ready frame sets that let a sender deliver its data by mail, SMS, a dialled modem or
 * GPRS. The template builders fill the sections through Add, still as plain text, and set the data
 * frame, cycle and block length, or put a refusal in Error. ApplySenderTemplate turns the texts
 * into hex, the form a sender stores, once SenderTemplateRefusal finds nothing wrong. Break
 * numbers in the rows count frames of the Break section, so a change to that section means
 * checking the numbers in the other sections too.
 */
#include "scripts/sender_templates.h"

#include <sodium.h>

#include <cctype>
#include <initializer_list>
#include <vector>

#include "common/hex_text.h"
#include "scripts/typed_bytes.h"

namespace {

constexpr int kNone = 0xFF;

// One frame row: command and answer as text, times in ms, Break a Break-section number.
struct TRow {
  // A row with On false is left out by Add, which lets one list hold steps that depend on a field.
  // Its texts are still built, since the list is evaluated first.
  bool On = true;
  std::string Command;
  std::string Answer;
  int TimeoutMs = 0;
  int PauseMs = 0;
  int Retries = 1;
  int Terminator = kNone;
  // 1-based: Add turns 1 into reference 0xC0 and 3 into 0xC2. Steps with nothing left to undo use
  // a number past the last Break row.
  int Break = 1;
};

void Add(TOkvSenderFrames& list, std::initializer_list<TRow> rows) {
  for (const TRow& r : rows) {
    if (!r.On) continue;
    TOkvSenderFrame f;
    f.Request = r.Command;
    f.Answer = r.Answer;
    // Times are stored in steps of 50 ms and the division drops the rest: 5000 becomes 100, and a
    // value below 50 would become 0.
    f.Timeout = r.TimeoutMs / 50;
    f.Pause = r.PauseMs / 50;
    f.Repeats = r.Retries;
    f.Limiter = r.Terminator;
    f.BreakFrame = 0xC0 + r.Break - 1;
    f.IntervalCode = 0;
    list.push_back(std::move(f));
  }
}

// Fills "%s" and "%d" in order.
std::string Fill(std::string_view format, std::initializer_list<std::string> args) {
  std::string out;
  auto it = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    // Either mark takes the next argument as text, so numbers come in already converted. Inserted
    // text is not scanned again, so a "%s" typed in a field stays as typed; marks beyond the last
    // argument are copied unchanged.
    if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 's' || format[i + 1] == 'd') &&
        it != args.end()) {
      out += *it++;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

std::string MailDomainOf(std::string_view address) {
  // Text without "@" and text ending in it both give an empty domain, which CheckMailFields
  // refuses.
  const size_t at = address.find('@');
  return at == std::string_view::npos ? std::string() : std::string(address.substr(at + 1));
}

std::string Domain(const TSenderTemplateFields& F) { return F.Domain.empty() ? MailDomainOf(F.SenderAddr) : F.Domain; }

// The fields reach the frames as the device's bytes, one a character; a
// field that is no line of Windows-1251 bytes refuses the template, named by
// its label (FieldsBytesRefusal).
std::string FieldBytes(std::string_view text) { return TypedBytes(text, TTypedForm::Text).value_or(""); }

constexpr std::string_view kTemplateFields = "Поля шаблона";

// Encodes the device's bytes, not the typed text: "user" becomes "dXNlcg==".
std::string B64Text(const std::string& text) { return Base64Encode(FieldBytes(text)); }

// Expects the server's 220 greeting to have been taken by the caller's last Connect row. The order
// and reply codes are those of SMTP: 334 asks for login and password, 235 accepts them, 354 opens
// the mail text. To and Subject wait for no answer, as the server replies next after the whole
// mail. The rows break to frame 1, so callers must put QUIT there.
void SmtpDialogue(TOkvSenderFrames& c, const TSenderTemplateFields& F) {
  Add(c, {
             {true, Fill("EHLO %s\r\n", {Domain(F)}), "250", 5000, 200, 1, 0x0A, 1},
             {true, "AUTH LOGIN\r\n", "334", 5000, 200, 1, 0x0A, 1},
             {true, B64Text(F.Login) + "\r\n", "334", 5000, 0, 1, 0x0A, 1},
             {true, B64Text(F.Password) + "\r\n", "235", 5000, 0, 1, 0x0A, 1},
             {true, Fill("MAIL FROM:<%s>\r\n", {F.SenderAddr}), "250", 5000, 0, 1, 0x0A, 1},
             {true, Fill("RCPT TO:<%s>\r\n", {F.Receiver}), "250", 5000, 0, 1, 0x0A, 1},
             {true, "DATA\r\n", "354", 5000, 0, 1, 0x0A, 1},
             {true, Fill("To: <%s>\r\n", {F.Receiver}), "", 0, 0, 1, kNone, 1},
             {true, Fill("Subject: %s\r\n", {F.Subject}), "", 0, 0, 1, kNone, 1},
         });
}

// Send section of the SMTP methods: the data frame and the end of the mail.
void SmtpSend(TOkvSenderFrames& s, const char* answer, int timeoutMs) {
  // After the Subject line the first "\r\n" makes the empty line that ends the mail's headers. The
  // dot alone on a line ends the mail, so the answer to the whole mail is awaited there.
  Add(s, {{true, "\r\n", "", 0, 0, 1, kNone, 1}, {true, "\r\n\r\n.\r\n", answer, timeoutMs, 100, 1, kNone, 1}});
}

std::string Q(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

std::string Base64Encode(std::string_view Bytes) {
  // The sodium length counts the closing zero byte: 3 input bytes give 5 for a text of 4. Base64
  // text holds no zero byte, so cutting at the first one removes just the terminator; empty input
  // gives an empty string.
  std::string out(sodium_base64_ENCODED_LEN(Bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(Bytes.data()), Bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.find('\0'));
  return out;
}

std::string TemplateTextToHex(std::string_view Text) { return hex::FromBytes(FieldBytes(Text)); }

// Names one missing field at a time: server, receiver, sender. The sender's address must carry a
// domain even when the domain field is filled.
std::string CheckMailFields(const TSenderTemplateFields& F) {
  if (F.Server.empty())
    return std::string("Необходимо указать ") + (F.Method == mmSonyEricssonSmtp ? "IP-" : "") + "адрес почтового сервера";
  if (F.Receiver.empty()) return "Необходимо указать адрес получателя";
  if (F.SenderAddr.empty()) return "Необходимо указать адрес отправителя";
  if (MailDomainOf(F.SenderAddr).empty()) return "Неверный адрес отправителя";
  return {};
}

TSenderTemplate BuildMailTemplate(const TSenderTemplateFields& F) {
  TSenderTemplate t;
  t.Error = FieldsBytesRefusal(kTemplateFields, {{&F.Receiver, "«адрес получателя:»"},
                                                 {&F.SenderAddr, "«адрес отправителя:»"},
                                                 {&F.Server, "«сервер отправки:»"},
                                                 {&F.Subject, "«тема письма:»"},
                                                 {&F.Login, "«логин:»"},
                                                 {&F.Password, "«пароль:»", true},
                                                 {&F.Domain, "«домен:»"},
                                                 {&F.Dns1, "«DNS 1:»"},
                                                 {&F.Dns2, "«DNS 2:»"},
                                                 {&F.ApnServer, "«Сервер:» (APN)"},
                                                 {&F.ApnLogin, "«Логин:» (APN)"},
                                                 {&F.ApnPassword, "«Пароль:» (APN)", true}});
  if (!t.Error.empty()) return t;
  // This method's rows for the mail fields are conditional, so a blank field drops its command
  // instead of refusing the template. The other methods build commands from these fields that are
  // sent regardless.
  if (F.Method != mmWavecomAt) {
    t.Error = CheckMailFields(F);
    if (!t.Error.empty()) return t;
  }
  const std::string port = std::to_string(F.Port);
  const bool apn = F.ApnChosen;
  auto& c = t.ConnectFrames;
  auto& s = t.SendFrames;
  auto& d = t.DisconnectFrames;
  auto& b = t.BreakFrames;
  switch (F.Method) {
    case mmWavecomAt: {
      // The modem composes the mail itself, so the mail fields become its parameters and no SMTP
      // dialogue follows. Break numbers follow the progress: a failed AT#PUTMAIL goes to frame 1,
      // which stops the connection, a failed AT#CONNECTIONSTART to frame 2, and the rows before
      // them go past both.
      Add(c, {
                 {true, "ATZ\r\n", "OK", 2000, 100, 2, kNone, 3},
                 {F.OpenAt, "AT+WOPEN=1\r", "OK", 5000, 100, 1, kNone, 5},
                 {F.Creg, "AT+CGREG=1\r\n", "OK", 1000, 100, 1, kNone, 3},
                 {true, "AT+CGATT=1\r\n", "OK", 20000, 100, 5, kNone, 3},
                 {apn, Fill("AT#APNSERV=%s\r\n", {Q(F.ApnServer)}), "OK", 2000, 100, 3, kNone, 3},
                 {apn, Fill("AT#APNUN=%s\r\n", {Q(F.ApnLogin)}), "OK", 2000, 100, 3, kNone, 3},
                 {apn, Fill("AT#APNPW=%s\r\n", {Q(F.ApnPassword)}), "OK", 2000, 100, 3, kNone, 3},
                 {!F.Dns1.empty(), Fill("AT#DNSSERV1=%s\r\n", {Q(F.Dns1)}), "OK", 2000, 100, 3, kNone, 3},
                 {!F.Dns2.empty(), Fill("AT#DNSSERV2=%s\r\n", {Q(F.Dns2)}), "OK", 2000, 100, 3, kNone, 3},
                 {!Domain(F).empty(), Fill("AT#DOMAIN=%s\r\n", {Q(Domain(F))}), "OK", 2000, 100, 3, kNone, 3},
                 {!F.Server.empty(), Fill("AT#SMTPSERV=%s\r\n", {Q(F.Server)}), "OK", 2000, 100, 3, kNone, 3},
                 {F.Port > 0, Fill("AT#SMTPPORT=%d\r\n", {port}), "OK", 2000, 100, 3, kNone, 3},
                 {!F.Login.empty(), Fill("AT#SMTPUN=%s\r\n", {Q(F.Login)}), "OK", 2000, 100, 3, kNone, 3},
                 {!F.Password.empty(), Fill("AT#SMTPPW=%s\r\n", {Q(F.Password)}), "OK", 2000, 100, 3, kNone, 3},
                 {!F.Receiver.empty(), Fill("AT#REC1=%s\r\n", {Q(F.Receiver)}), "OK", 2000, 100, 3, kNone, 3},
                 {!F.SenderAddr.empty(), Fill("AT#SENDERADDR=%s\r\n", {Q(F.SenderAddr)}), "OK", 2000, 100, 3, kNone, 3},
                 {!F.Subject.empty(), Fill("AT#SUBJ1=%s\r\n", {Q(F.Subject)}), "OK", 2000, 100, 3, kNone, 3},
                 {true, "AT#CONNECTIONSTART\r\n", "Ok_", 60000, 100, 5, kNone, 2},
                 {true, "AT#PUTMAIL\r\n", "Ok_", 60000, 100, 3, kNone, 1},
             });
      SmtpSend(s, "OK", 60000);
      for (TOkvSenderFrames* list : {&d, &b})
        Add(*list, {{true, "AT#CONNECTIONSTOP\r\n", "OK", 2000, 100, 1, kNone, 2},
                    {F.Att, "AT+CGATT=0\r\n", "OK", 2000, 1000, 1, kNone, 3}});
      break;
    }
    case mmWavecomSmtp:
      // Here the modem gives a plain TCP connection and the dialogue is sent through it. The Break
      // frames undo the setup backwards: a failed AT#OTCP enters at 2, AT#CONNECTIONSTART at 3,
      // AT+CGATT=1 at 4, and the settings go to 5, past the section.
      Add(c, {
                 {true, "ATZ\r\n", "OK", 2000, 100, 2, kNone, 5},
                 {F.OpenAt, "AT+WOPEN=1\r", "OK", 5000, 100, 1, kNone, 5},
                 {true, "AT#DLEMODE=1,1\r\n", "OK", 2000, 100, 3, kNone, 5},
                 {!F.Server.empty(), Fill("AT#TCPSERV=1,%s\r\n", {Q(F.Server)}), "OK", 2000, 100, 3, kNone, 5},
                 {F.Port > 0, Fill("AT#TCPPORT=1,%d\r\n", {port}), "OK", 2000, 100, 3, kNone, 5},
                 {!F.Dns1.empty(), Fill("AT#DNSSERV1=%s\r\n", {Q(F.Dns1)}), "OK", 2000, 100, 3, kNone, 5},
                 {!F.Dns2.empty(), Fill("AT#DNSSERV2=%s\r\n", {Q(F.Dns2)}), "OK", 2000, 100, 3, kNone, 5},
                 {apn, Fill("AT#APNSERV=%s\r\n", {Q(F.ApnServer)}), "OK", 2000, 100, 3, kNone, 5},
                 {apn, Fill("AT#APNUN=%s\r\n", {Q(F.ApnLogin)}), "OK", 2000, 100, 3, kNone, 5},
                 {apn, Fill("AT#APNPW=%s\r\n", {Q(F.ApnPassword)}), "OK", 2000, 100, 3, kNone, 5},
                 {F.Creg, "AT+CGREG=1\r\n", "OK", 1000, 100, 1, kNone, 5},
                 {true, "AT+CGATT=1\r\n", "OK", 20000, 100, 5, kNone, 4},
                 {true, "AT#CONNECTIONSTART\r\n", "Ok_", 10000, 100, 3, kNone, 3},
                 {true, "AT#OTCP=1\r\n", "220 ", 60000, 100, 3, kNone, 2},
             });
      SmtpDialogue(c, F);
      SmtpSend(s, "250", 60000);
      // Numbers in Disconnect rows name Break frames as well: an unanswered QUIT goes to Break
      // frame 2, the "\x03" byte that Disconnect itself does not send.
      Add(d, {{true, "QUIT\r\n", "Ok_", 10000, 100, 1, kNone, 2},
              {true, "AT#CONNECTIONSTOP\r\n", "OK", 2000, 100, 1, kNone, 4},
              {F.Att, "AT+CGATT=0\r\n", "OK", 20000, 100, 5, kNone, 5}});
      Add(b, {{true, "QUIT\r\n", "Ok_", 10000, 100, 1, kNone, 2},
              {true, "\x03", "OK", 10000, 100, 1, kNone, 3},
              {true, "AT#CONNECTIONSTOP\r\n", "OK", 2000, 100, 1, kNone, 4},
              {F.Att, "AT+CGATT=0\r\n", "OK", 20000, 100, 5, kNone, 5}});
      break;
    case mmWavecom4xxSmtp:
      // The bearer rows break to 4, past the three Break frames, because no socket exists yet;
      // from AT+WIPCREATE on, frame 3 closes it. AT+WIPDATA waits for "220 ", the greeting
      // SmtpDialogue counts on.
      Add(c, {
                 {true, "AT+WIPCFG=1\r", "", 2000, 100, 1, 0x0A, 4},
                 {true, "AT+WIPBR=1,6\r", "", 2000, 100, 1, 0x0A, 4},
                 {true, "AT+WIPBR=2,6,12,1\r", "OK", 2000, 100, 1, kNone, 4},
                 {apn, Fill("AT+WIPBR=2,6,11,%s\r", {Q(F.ApnServer)}), "OK", 2000, 100, 1, kNone, 4},
                 {apn, Fill("AT+WIPBR=2,6,0,%s\r", {Q(F.ApnLogin)}), "OK", 2000, 100, 1, kNone, 4},
                 {apn, Fill("AT+WIPBR=2,6,1,%s\r", {Q(F.ApnPassword)}), "OK", 2000, 100, 1, kNone, 4},
                 {true, "AT+WIPBR=4,6,0\r", "", 10000, 100, 1, 0x0A, 4},
                 {true, Fill("AT+WIPCREATE=2,1,%s,%d\r\n", {Q(F.Server), port}), "OK", 10000, 100, 1, kNone, 3},
                 {true, "AT+WIPDATA=2,1,1\r", "220 ", 10000, 100, 1, kNone, 3},
             });
      SmtpDialogue(c, F);
      SmtpSend(s, "250", 60000);
      for (TOkvSenderFrames* list : {&d, &b})
        Add(*list, {{true, "QUIT\r\n", "SHUTDOWN", 10000, 1000, 1, kNone, 2},
                    {true, "AT\r", "", 1000, 1000, 1, kNone, 3},
                    {true, "AT+WIPCLOSE=2,1\r", "OK", 1000, 1000, 1, kNone, 4}});
      break;
    case mmWavecom4xxWipSoft:
      // The modem's own mail client is used: option 61 takes the sender, 63 the receiver, 66 the
      // subject, and 62 a name with the network number, "OKV #12" for 12. No SMTP commands are
      // sent. From AT+WIPCREATE on, a failure goes to Break frame 2, which closes the session.
      Add(c, {
                 {F.OpenAt, "AT+WOPEN=1\r", "OK", 5000, 100, 1, kNone, 5},
                 {true, "AT+WIPCFG=1\r", "", 2000, 100, 1, 0x0A, 4},
                 {true, "AT+WIPBR=1,6\r", "", 2000, 100, 1, 0x0A, 4},
                 {apn, Fill("AT+WIPBR=2,6,11,%s\r", {Q(F.ApnServer)}), "OK", 2000, 100, 1, kNone, 4},
                 {apn, Fill("AT+WIPBR=2,6,0,%s\r", {Q(F.ApnLogin)}), "OK", 2000, 100, 1, kNone, 4},
                 {apn, Fill("AT+WIPBR=2,6,1,%s\r", {Q(F.ApnPassword)}), "OK", 2000, 100, 1, kNone, 4},
                 {!F.Dns1.empty(), Fill("AT+WIPBR=2,6,17,%s\r", {Q(F.Dns1)}), "OK", 2000, 100, 1, kNone, 3},
                 {!F.Dns2.empty(), Fill("AT+WIPBR=2,6,18,%s\r", {Q(F.Dns2)}), "OK", 2000, 100, 1, kNone, 3},
                 {true, "AT+WIPBR=4,6,0\r", "", 30000, 100, 1, 0x0A, 4},
                 {true, Fill("AT+WIPCREATE=6,1,%s,%d,%s,%s\r", {Q(F.Server), port, Q(F.Login), Q(F.Password)}),
                  "+WIPREADY: 6, 1", 40000, 100, 1, kNone, 2},
                 {true, Fill("AT+WIPOPT=6,1,2,61,%s\r", {Q(F.SenderAddr)}), "OK", 1000, 100, 1, kNone, 2},
                 {true, Fill("AT+WIPOPT=6,1,2,62,\"OKV #%d\"\r", {std::to_string(F.NetNumber)}), "OK", 1000, 100, 1,
                  kNone, 2},
                 {true, Fill("AT+WIPOPT=6,1,2,63,%s\r", {Q(F.Receiver)}), "OK", 1000, 100, 1, kNone, 2},
                 {true, Fill("AT+WIPOPT=6,1,2,66,%s\r", {Q(F.Subject)}), "OK", 1000, 100, 1, kNone, 2},
                 {true, "AT+WIPFILE=6,1,2\r", "CONNECT", 20000, 100, 1, kNone, 2},
             });
      // The "\x03" that ends the data is the second Send frame here, so Disconnect is left with
      // the close alone; Break sends both, because a failure can come before that frame.
      Add(s, {{true, "\r\n", "", 0, 0, 1, kNone, 1}, {true, "\x03", "OK", 10000, 1000, 1, kNone, 3}});
      Add(d, {{true, "AT+WIPCLOSE=6,1\r", "OK", 10000, 1000, 1, kNone, 4}});
      Add(b, {{true, "\x03", "OK", 10000, 1000, 1, kNone, 3}, {true, "AT+WIPCLOSE=6,1\r", "OK", 10000, 1000, 1, kNone, 4}});
      break;
    case mmXPortSmtp:
      // Port 25 adds "/25" to the dialled server, and port 0 dials the server alone. The rows
      // stand in for SmtpDialogue with HELO and without AUTH LOGIN, so Login and Password are not
      // sent.
      Add(c, {
                 {true, Fill("ATD%s\r", {F.Port != 0 ? F.Server + "/" + port : F.Server}), "220", 5000, 100, 1, 0x0A, 1},
                 {true, Fill("HELO %s\r\n", {Domain(F)}), "250", 2000, 50, 1, 0x0A, 1},
                 {true, Fill("MAIL FROM:<%s>\r\n", {F.SenderAddr}), "250", 2000, 100, 1, 0x0A, 1},
                 {true, Fill("RCPT TO:<%s>\r\n", {F.Receiver}), "250", 2000, 100, 1, 0x0A, 1},
                 {true, "DATA\r\n", "354", 2000, 50, 1, 0x0A, 1},
                 {true, Fill("To: <%s>\r\n", {F.Receiver}), "", 0, 0, 1, kNone, 1},
                 {true, Fill("Subject: %s\r\n", {F.Subject}), "", 0, 0, 1, kNone, 1},
             });
      Add(s, {{true, "\r\n", "", 0, 0, 1, kNone, 1}, {true, "\r\n\r\n.\r\n", "250", 10000, 100, 1, 0x0A, 1}});
      Add(d, {{true, "QUIT\r\n", "221", 10000, 1000, 1, 0x0A, 2}});
      // The leading CR LF ends a line that a failure may have left half sent, so QUIT starts its
      // own. Modems take "+++" as the escape only with silence around it, so the long pauses here
      // must stay; ATH then hangs up.
      Add(b, {{true, "\r\nQUIT\r\n", "\n", 10000, 1100, 1, kNone, 2},
              {true, "+++", "", 0, 1000, 1, kNone, 3},
              {true, "ATH\r", "", 0, 500, 1, kNone, 3}});
      break;
    case mmSonyEricssonSmtp:
      // AT*E2IPO carries the port inside the command, so port 0 is replaced by 25, the SMTP port,
      // rather than left out. A failed AT*E2IPA goes to Break frame 2, since there is no
      // connection to send QUIT through.
      Add(c, {
                 {true, "ATZ\r\n", "OK", 2000, 100, 2, kNone, 3},
                 {apn, Fill("AT+CGDCONT=1,\"IP\",%s\r\n", {Q(F.ApnServer)}), "OK", 2000, 100, 3, kNone, 3},
                 {true, "AT*E2IPA=1,1\r\n", "OK", 20000, 100, 5, kNone, 2},
                 {true, Fill("AT*E2IPO=1,%s,%d\r\n", {Q(F.Server), F.Port == 0 ? "25" : port}), "220 ", 60000, 100, 5,
                  kNone, 1},
             });
      SmtpDialogue(c, F);
      SmtpSend(s, "250", 60000);
      for (TOkvSenderFrames* list : {&d, &b})
        Add(*list, {{true, "QUIT\r\n", "NO CARRIER", 10000, 1000, 1, kNone, 2},
                    {true, "AT*E2IPA=0,1\r\n", "OK", 2000, 1000, 1, kNone, 3}});
      break;
    default: {  // Simcom (SMTP)
      // The first character alone decides: a digit means an IP address and gives AT+CDNSORIP=0,
      // anything else gives 1. The cast keeps isdigit defined for bytes above 127.
      const bool numeric = !F.Server.empty() && std::isdigit(static_cast<unsigned char>(F.Server[0]));
      // AT+CIFSR answers with the local address and no OK, so its row waits for "10.", the start
      // of an address.
      Add(c, {
                 {true, "AT+CIPMODE=1\r\n", "OK", 1000, 100, 2, kNone, 3},
                 {apn, Fill("AT+CSTT=%s,%s,%s\r\n", {Q(F.ApnServer), Q(F.ApnLogin), Q(F.ApnPassword)}), "OK", 2000, 100,
                  2, kNone, 2},
                 {!F.Dns1.empty(), Fill("AT+CDNSCFG=%s\r\n", {Q(F.Dns1)}), "OK", 2000, 100, 3, kNone, 2},
                 {true, Fill("AT+CDNSORIP=%d\r\n", {numeric ? "0" : "1"}), "OK", 2000, 100, 2, kNone, 2},
                 {true, "AT+CIICR\r\n", "OK", 40000, 100, 2, kNone, 2},
                 {true, "AT+CIFSR\r\n", "10.", 10000, 100, 2, kNone, 2},
                 {true, Fill("AT+CIPSTART=\"TCP\",%s,\"%d\"\r\n", {Q(F.Server), port}), "220 ", 65000, 100, 2, kNone, 1},
             });
      SmtpDialogue(c, F);
      SmtpSend(s, "250", 60000);
      for (TOkvSenderFrames* list : {&d, &b})
        Add(*list, {{true, "QUIT\r\n", "CLOSED", 10000, 1000, 1, kNone, 2},
                    {true, "AT+CIPSHUT\r\n", "OK", 20000, 1000, 1, kNone, 3}});
      break;
    }
  }
  // Send frame 1 is the data frame and the whole cycle; it sends "\r\n".
  t.DataFrame = t.CircleFirst = t.CircleLast = 0x40;
  // The data frame's own "\r\n" takes 2 of the 243 bytes, the same 241 that GetMaxBlockLength
  // gives. A longer command in Send frame 1 needs a smaller block here.
  t.BlockLength = 243 - 2;
  t.FillBlock = false;
  t.Protocol = 0;
  return t;
}

std::string EncodePduNumber(std::string_view Number) {
  std::string digits(Number);
  if (!digits.empty() && digits[0] == '+') digits.erase(0, 1);
  const std::string type = !digits.empty() && digits[0] == '8' ? "81" : "91";
  // The filler goes in before the swap so that it lands ahead of the last digit: "+12345" becomes
  // "12345F", then "2143F5", and the result is "912143F5".
  if (digits.size() % 2 != 0) digits += 'F';
  for (size_t i = 0; i + 1 < digits.size(); i += 2) std::swap(digits[i], digits[i + 1]);
  return type + digits;
}

namespace {

std::string Trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return std::string(s);
}

// The PDU gives the receiver's length in digits, without the "+" and the filler: 5 for "+12345".
size_t DigitCount(std::string_view number) {
  return number.size() - (!number.empty() && number[0] == '+' ? 1 : 0);
}

std::string Octet(size_t n) { return hex::Byte(static_cast<uint8_t>(n & 0xFF)); }

// Both SMS forms end alike: escape leaves the message prompt, and the data go
// out as one filled 128-byte block in the frame between the send frames.
void FinishSmsTemplate(TSenderTemplate& t) {
  Add(t.BreakFrames, {{true, "\x1B", "", 0, 0, 1, kNone, 2}, {true, "", "", 0, 2000, 1, kNone, 2}});
  // The cycle covers the three Send frames, so each block becomes a message of its own: AT+CMGS,
  // the frame with the data, then the closing "\x1A".
  t.DataFrame = 0x41;
  t.CircleFirst = 0x40;
  t.CircleLast = 0x42;
  t.BlockLength = 128;
  t.FillBlock = true;
  t.Protocol = 0;
}

// A phone number as people write it, grouped by blanks or dashes
// ("+7 912 345-67-89"): its digits, with the leading "+"; nullopt for any
// other character, which the modem would refuse or count as a digit.
std::optional<std::string> PhoneDigits(std::string_view typed) {
  // Trimming first lets "+" count as leading even after blanks: " +12 3-45" gives "+12345".
  const std::string number = Trimmed(typed);
  std::string digits;
  for (size_t i = 0; i < number.size(); ++i) {
    const char c = number[i];
    if (c >= '0' && c <= '9')
      digits.push_back(c);
    else if (c == '+' && i == 0)
      digits.push_back(c);
    else if (c != ' ' && c != '-')
      return std::nullopt;
  }
  // A "+" or dashes without a digit are refused, but empty text passes as an empty result, because
  // the service centre may be left blank.
  if (!number.empty() && DigitCount(digits) == 0) return std::nullopt;
  return digits;
}

// The service centre's and the receiver's numbers of both SMS forms; false with the refusal's message.
bool SmsNumbers(const TSenderTemplateFields& F, std::string& Centre, std::string& Receiver, std::string& Error) {
  if (Trimmed(F.ReceiverNumber).empty()) {
    Error = "Необходимо заполнить номер получателя";
    return false;
  }
  const std::optional<std::string> centre = PhoneDigits(F.ServiceCenter);
  const std::optional<std::string> receiver = PhoneDigits(F.ReceiverNumber);
  if (!receiver || !centre) {
    Error = std::string(receiver ? "Номер сервисного центра" : "Номер получателя") +
            " должен состоять из цифр (с «+» в начале; пробелы и дефисы допускаются)";
    return false;
  }
  Centre = *centre;
  Receiver = *receiver;
  return true;
}

}  // namespace

// Builds the start of an SMS-SUBMIT PDU as hex, up to the length of the text. Without a centre,
// "+12345" gives "00", "0100", "05", "912143F5", "00", "00", "A0", 11 octets in all. The leading
// "00" leaves the modem to use its stored centre.
std::string BuildPduHeader(std::string_view ServiceCenter, std::string_view Receiver, bool EightBit) {
  const std::string centre = Trimmed(ServiceCenter);
  const std::string receiver = Trimmed(Receiver);
  std::string head;
  if (centre.empty()) {
    head = "00";
  } else {
    const std::string address = EncodePduNumber(centre);
    head = Octet(address.size() / 2) + address;
  }
  head += "0100";
  head += Octet(DigitCount(receiver)) + EncodePduNumber(receiver);
  head += "00";
  head += EightBit ? "08" : "00";
  // Both lengths fill the same 140 octets: 8C is 140 octets, A0 is 160 characters of 7 bits, and
  // 160 * 7 / 8 = 140.
  head += EightBit ? "8C" : "A0";
  return head;
}

TSenderTemplate BuildPduSmsTemplate(const TSenderTemplateFields& F) {
  TSenderTemplate t;
  std::string centre, receiver;
  if (!SmsNumbers(F, centre, receiver, t.Error)) return t;
  const std::string head = BuildPduHeader(centre, receiver, F.SmsByteFormat == 1);
  const size_t centreOctets = centre.empty() ? 0 : EncodePduNumber(centre).size() / 2;
  // AT+CMGS counts the PDU without the centre's length octet and address, so 139 is the 140 octets
  // of text less that one octet. With receiver "+12345" and no centre this is 11 - 0 + 139 = 150;
  // a 4-octet centre address gives 15 - 4 + 139, again 150.
  const size_t length = head.size() / 2 - centreOctets + 139;
  Add(t.ConnectFrames, {{true, "AT+CMGF=0\r", "OK", 1000, 50, 1, kNone, 2}});
  // The modem prompts with "> " and takes the PDU until "\x1A" (Ctrl-Z), which sends it. The
  // middle row gets the head below, so its index 1 must match DataFrame 0x41.
  Add(t.SendFrames, {{true, Fill("AT+CMGS=%d\r", {std::to_string(length)}), "> ", 3000, 100, 1, kNone, 2},
                     {true, "", "", 0, 0, 1, kNone, 1},
                     {true, "\x1A", "OK", 20000, 500, 1, kNone, 1}});
  // The head is hex text already: it is sent as its characters.
  t.SendFrames[1].Request = head;
  FinishSmsTemplate(t);
  return t;
}

TSenderTemplate BuildTextSmsTemplate(const TSenderTemplateFields& F) {
  TSenderTemplate t;
  std::string centre, receiver;
  if (!SmsNumbers(F, centre, receiver, t.Error)) return t;
  // AT+CMGF=1 selects text mode, so no head is built, and the centre goes by AT+CSCA when one was
  // typed.
  Add(t.ConnectFrames, {{true, "AT+CMGF=1\r", "OK", 1000, 50, 1, kNone, 2},
                        {!centre.empty(), Fill("AT+CSCA=%s\r", {Q(centre)}), "OK", 1000, 50, 1, kNone, 2}});
  Add(t.SendFrames, {{true, Fill("AT+CMGS=%s\r", {Q(receiver)}), "> ", 3000, 100, 1, kNone, 1},
                     {true, "", "", 0, 0, 1, kNone, 1},
                     {true, "\x1A", "OK", 30000, 5000, 1, kNone, 1}});
  FinishSmsTemplate(t);
  return t;
}

TSenderTemplate BuildModemTemplate(const TSenderTemplateFields& F) {
  TSenderTemplate t;
  t.Error = FieldsBytesRefusal(kTemplateFields, {{&F.Phone, "«Номер телефона:»"}});
  if (!t.Error.empty()) return t;
  Add(t.ConnectFrames, {{true, "AT\r\n", "OK", 100, 50, 1, kNone, 2},
                        {true, "ATD" + F.Phone + "\r\n", "CONNECT", 65000, 100, 1, kNone, 2},
                        {true, "OKV3304\r\n", "OK", 3000, 50, 1, kNone, 1}});
  // The first row sends no command, so a block can take the full 243 bytes. The second lies inside
  // the cycle 0x40..0x41, so each block is followed by CR LF and an awaited OK.
  Add(t.SendFrames, {{true, "", "", 0, 0, 1, kNone, 1}, {true, "\r\n", "OK", 10000, 0, 1, 0x0A, 1}});
  Add(t.DisconnectFrames, {{true, ".\r\n", "OK", 1000, 1500, 1, kNone, 1},
                           {true, "+++", "OK", 2000, 50, 1, kNone, 1},
                           {true, "ATH0\r\n", "OK", 1000, 50, 1, kNone, 1}});
  Add(t.BreakFrames, {{true, "+++", "OK", 2000, 50, 1, kNone, 1}, {true, "ATH0\r\n", "OK", 1000, 50, 1, kNone, 1}});
  t.DataFrame = t.CircleFirst = 0x40;
  t.CircleLast = 0x41;
  t.BlockLength = 243;
  return t;
}

// No field is used and nothing is dialled. The Break section stays empty, so applying this
// template clears the sender's own Break frames.
TSenderTemplate BuildGprsTemplate(const TSenderTemplateFields&) {
  TSenderTemplate t;
  Add(t.ConnectFrames, {{true, "OKV3304\r\n", "OK\r\n", 10000, 0, 1, kNone, 1}});
  Add(t.SendFrames, {{true, "", "", 0, 0, 1, kNone, 1}, {true, "\r\n", "OK\r\n", 10000, 0, 1, kNone, 1}});
  Add(t.DisconnectFrames, {{true, ".\r\n", "OK\r\n", 3000, 0, 1, kNone, 1}});
  t.DataFrame = t.CircleFirst = 0x40;
  t.CircleLast = 0x41;
  t.BlockLength = 243;
  return t;
}

namespace {

// Every text is sent as its characters (the PDU head too: the modem takes it as hex digits).
TOkvSenderFrames FramesAsHex(TOkvSenderFrames Frames) {
  // Frames is a copy, so the template keeps its plain texts; converting them in place twice would
  // encode the hex again.
  for (TOkvSenderFrame& f : Frames) {
    f.Request = TemplateTextToHex(f.Request);
    f.Answer = TemplateTextToHex(f.Answer);
  }
  return Frames;
}

}  // namespace

std::string SenderTemplateRefusal(const TSenderTemplate& Template) {
  if (!Template.Error.empty()) return Template.Error;
  // Frame lengths are checked on the hex form a sender stores, so the texts go into a scratch
  // sender first. Only the first frame that is too long is named.
  TOkvSender built;
  built.ConnectFrames = FramesAsHex(Template.ConnectFrames);
  built.SendFrames = FramesAsHex(Template.SendFrames);
  built.DisconnectFrames = FramesAsHex(Template.DisconnectFrames);
  built.BreakFrames = FramesAsHex(Template.BreakFrames);
  // A frame longer than its record would reach the modem cut short.
  if (const std::vector<std::string> tooLong = SenderFrameLengthRefusals(built); !tooLong.empty())
    return tooLong.front() + ". Шаблон не сформирован: сократите поля, из которых составлен этот фрейм";
  return {};
}

bool ApplySenderTemplate(TOkvSender& Sender, const TSenderTemplate& Template) {
  // The refusal is tested before the first assignment, so Sender is unchanged on false. On true
  // the four sections are replaced whole, while fields not assigned below, such as the schedules,
  // stay.
  if (!SenderTemplateRefusal(Template).empty()) return false;
  Sender.ConnectFrames = FramesAsHex(Template.ConnectFrames);
  Sender.SendFrames = FramesAsHex(Template.SendFrames);
  Sender.DisconnectFrames = FramesAsHex(Template.DisconnectFrames);
  Sender.BreakFrames = FramesAsHex(Template.BreakFrames);
  Sender.DataFrame = Template.DataFrame;
  Sender.CircleFirst = Template.CircleFirst;
  Sender.CircleLast = Template.CircleLast;
  Sender.BlockLength = Template.BlockLength;
  Sender.FillBlock = Template.FillBlock;
  Sender.Protocol = Template.Protocol;
  return true;
}

std::array<TApnPreset, 3> DefaultApnPresets() {
  return {TApnPreset{"internet.mts.ru", "mts", "mts"}, TApnPreset{"internet.beeline.ru", "beeline", "beeline"},
          TApnPreset{"internet", "", ""}};
}

#pragma once
// Sender templates: ready-made sender scripts for an e-mail through one of
// seven GSM/GPRS modules or an Ethernet adapter, an SMS (PDU, or text mode
// for decoded alarm messages), a dial-up modem call and a GPRS link. A
// template gives the four frame lists as text, the sending cycle, the data
// frame, the block length, the fill flag and the protocol; applying it turns
// the texts into hex (Windows-1251 bytes).
#include <array>
#include <string>
#include <string_view>

#include "controller/sender.h"

// The fields of the template pages (texts UTF-8).
struct TSenderTemplateFields {
  // E-mail page.
  std::string Receiver;
  std::string SenderAddr;
  std::string Server;
  std::string Subject = "OKV3304";
  int Port = 25;
  std::string Login;
  std::string Password;
  std::string Domain;
  std::string Dns1;
  std::string Dns2;
  bool Creg = true;    // "подлючение к сети"
  bool Att = true;     // "активация GPRS"
  bool OpenAt = true;  // "Включить OpenAT(Wavecom)"
  int Method = 0;      // 0..6 in the order of the "Метод отправки" items
  bool ApnChosen = false;  // any APN choice but "нет"
  std::string ApnServer;
  std::string ApnLogin;
  std::string ApnPassword;
  // SMS page.
  std::string ServiceCenter;
  std::string ReceiverNumber;
  int SmsByteFormat = 0;  // 0 "7-бит", 1 "8-бит"
  // Modem page.
  std::string Phone;
  // The controller's network number (WIPSoft subject).
  int NetNumber = 0;
};

enum TMailMethod : int {
  mmWavecomAt = 0,
  mmWavecomSmtp,
  mmWavecom4xxSmtp,
  mmWavecom4xxWipSoft,
  mmXPortSmtp,
  mmSonyEricssonSmtp,
  mmSimcomSmtp,
};

// The frame lists (text) and cycle settings a template gives, or its refusal.
struct TSenderTemplate {
  TOkvSenderFrames ConnectFrames, SendFrames, DisconnectFrames, BreakFrames;
  int DataFrame = 0x40;  // references, 40h + (n - 1)
  int CircleFirst = 0x40;
  int CircleLast = 0x40;
  int BlockLength = 0;
  bool FillBlock = false;
  int Protocol = 0;
  std::string Error;
};

// The first failing e-mail field rule's message, or "".
std::string CheckMailFields(const TSenderTemplateFields& F);
TSenderTemplate BuildMailTemplate(const TSenderTemplateFields& F);
TSenderTemplate BuildPduSmsTemplate(const TSenderTemplateFields& F);
TSenderTemplate BuildTextSmsTemplate(const TSenderTemplateFields& F);
TSenderTemplate BuildModemTemplate(const TSenderTemplateFields& F);
TSenderTemplate BuildGprsTemplate(const TSenderTemplateFields& F);

// Why a template is not applied: its own refusal, or a frame longer than its
// record keeps, named with its length (the modem would get it cut short);
// "" when it can be.
std::string SenderTemplateRefusal(const TSenderTemplate& Template);
// Replaces the sender's frame lists and cycle settings with the template's,
// every command and answer turned into hex. Nothing when SenderTemplateRefusal
// refuses it.
bool ApplySenderTemplate(TOkvSender& Sender, const TSenderTemplate& Template);
// The hex text of a text's Windows-1251 bytes ("" stays "").
std::string TemplateTextToHex(std::string_view Text);

// A PDU address: "+" dropped, an "F" added to an odd digit count, digit pairs
// swapped, type "81" for a number beginning with 8, else "91".
std::string EncodePduNumber(std::string_view Number);
// The PDU head up to the user data length, as hex text.
std::string BuildPduHeader(std::string_view ServiceCenter, std::string_view Receiver, bool EightBit);

// Base64 (RFC 2045 alphabet, "=" padding) of bytes.
std::string Base64Encode(std::string_view Bytes);

// APN presets: server, login and password of the "МТС", "Билайн" and
// "Мегафон" choices (indexes 1..3 of the five choices).
struct TApnPreset {
  std::string Server, Login, Password;
};
std::array<TApnPreset, 3> DefaultApnPresets();

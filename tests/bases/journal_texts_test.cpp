// Journal event texts and the status byte of periodic records: every event
// code with its parameter cases, the parameter date, the fired-frames mask
// with and without a modem initialisation, and the header flags.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bases/journal_texts.h"
#include "controller/date_time.h"
#include "controller/modem_init.h"
#include "controller/value_codec.h"

namespace {

// A recognisable formatter: the date parts in a fixed order.
std::string TestDate(TDateTime t) {
  // The decoded parts are printed year first inside angle brackets, so an expected text shows
  // whether a date went through the context's formatter. The impossible date of event 135 stands
  // in its text without brackets, because it is listed as plain numbers.
  const TDateParts d = DecodeDateTime(t);
  char b[64];
  std::snprintf(b, sizeof b, "<%04d-%02d-%02d %02d:%02d:%02d>", d.Year, d.Month, d.Day, d.Hour, d.Minute, d.Second);
  return b;
}

// Builds a record with one block of nine values, the event code in value 0 and the parameters in
// values 1 to 8. A case may give fewer than eight parameters; the written time matters only to
// events that show the record's own date.
std::unique_ptr<TOkvRecord> JournalRecord(int code, std::vector<int> params, TDateTime written = 0) {
  auto r = std::make_unique<TOkvRecord>();
  r->SetCount(1);
  auto block = std::make_unique<TOkvDataBlock>();
  block->SetCount(9);
  block->Values[0].Value = int32_t{code};
  // Stopping at eight keeps the index i + 1 within the nine values; further parameters would be
  // dropped.
  for (size_t i = 0; i < params.size() && i < 8; ++i) block->Values[i + 1].Value = int32_t{params[i]};
  // The rest is set to zero, so {130, {1}} becomes 130, 1 and seven zeros. The texts for unknown
  // codes rely on this, since they print eight parameters even when the case names none.
  for (size_t i = params.size(); i < 8; ++i) block->Values[i + 1].Value = int32_t{0};
  block->DateTime = written;
  // The record takes ownership and the local pointer is null afterwards, so the values and the
  // time have to be set before this step.
  r->SetBlock(0, std::move(block));
  return r;
}

// Raw text of a journal record: 6 date bytes, the code, 8 parameter bytes, one closing byte.
std::string RawText(int code, const std::string& paramHex) {
  // Two hex digits and the closing zero, enough for codes up to 0xFF.
  char c[3];
  std::snprintf(c, sizeof c, "%.2X", code);
  // With 16 digits of parameters the text comes to 12 + 2 + 16 + 2 = 32 characters, the shortest
  // length from which the fired frames are read.
  return std::string("180C0E0A1E00") + c + paramHex + "00";
}

// One event with its parameters and its whole expected text, line breaks and tabs included.
// Trailing parameters left out count as zero.
struct TEventCase {
  int Code;
  std::vector<int> Params;
  const char* Text;
};

// Compares whole texts, so a changed space, tab or line ending fails too. Codes 147 and 148 have
// tests of their own, as they are read from the raw text.
TEST(JournalTexts, EventTextsByCodeAndParameters) {
  // The record's own time serves as the second date of some events: it is the switch-on time of
  // event 129 and the old time of event 133, while the parameters give the other one.
  const TDateTime written = *TryEncodeDate(2024, 3, 1) + *TryEncodeTime(8, 0, 0, 0);
  // Two-byte numbers come low byte first: 0x34, 0x12 reads 1234H. Frame, base and device numbers
  // count from zero, so 2 shows as 3. Masks list bits: 0x05 in event 150 has bits 0 and 2 and
  // gives [1,3]. In event 134 the first byte holds failures and the second the tests done: 02 and
  // 03 mean test 0 passed, test 1 failed and the others were not run.
  const TEventCase cases[] = {
      {128, {24, 12, 14, 10, 30, 5, 0}, "Рестарт <2024-12-14 10:30:05>"},
      {128, {24, 12, 14, 10, 30, 5, 1}, "Рестарт <2024-12-14 10:30:05>: превышено максимальное время выполнения процедур"},
      {128, {24, 12, 14, 10, 30, 5, 3}, "Рестарт <2024-12-14 10:30:05>: автоматический выход из технологического режима"},
      {128, {24, 12, 14, 10, 30, 5, 4}, "Рестарт <2024-12-14 10:30:05>"},
      {129, {24, 2, 29, 23, 0, 0}, "Отключение питания\r\nВремя отключения <2024-02-29 23:00:00>\r\nВремя включения <2024-03-01 08:00:00>"},
      // An impossible parameter date is shown as its six numbers.
      {135, {23, 2, 30, 25, 0, 0}, "Сбой часов\r\nПредыдущее значение даты/времени 23 2 30 25 0 0"},
      {130, {1}, "Переход в технологический режим с помощью  перемычки Tec-GND"},
      {130, {2}, "Переход в технологический режим по интерфейсной команде"},
      {130, {4}, "Переход в технологический режим из-за некорректных данных в EEPROM"},
      {130, {3}, "Переход в технологический режим"},
      {131, {}, "Переход в рабочий режим"},
      {132, {0x34, 0x12, 0x0A, 0x00}, "Запись в EPROM\r\nАдрес 1234H\r\nДлина 000AH"},
      {133, {24, 3, 1, 8, 0, 30, 1}, "Коррекция времени\r\nСтарое время <2024-03-01 08:00:00>\r\nНовое время <2024-03-01 08:00:30>\r\nИсточник: GPS-модуль"},
      {133, {24, 3, 1, 8, 0, 30, 3}, "Коррекция времени\r\nСтарое время <2024-03-01 08:00:00>\r\nНовое время <2024-03-01 08:00:30>"},
      {134, {0x02, 0x03},
       "Запись результатов тестирования\r\nТест RAM \t\t\t\t\tОК\r\nТест таймера \t\t\t\t\tОшибка"
       "\r\nТeст системной области EPROM \t\tНе выполнялся\r\nТест батаpеи \t\t\t\t\tНе выполнялся"
       "\r\nТест Flash-памяти \t\t\t\tНе выполнялся\r\nТест процессора ввода/вывода \t\tНе выполнялся"
       "\r\nТест описания внешних устройств в EPROM \tНе выполнялся\r\nТест описания баз в EPROM \t\t\tНе выполнялся"},
      {136, {0x09}, "Ошибка по линии I2C\r\nОшибка записи EPROM\r\nОшибка чтения часов\r\n"},
      {136, {0}, "Ошибка по линии I2C\r\n"},
      {137, {}, "Ошибка связи с процессором ввода/вывода"},
      {138, {}, "Ошибка связи с сопроцессором"},
      {139, {0xCD, 0xAB}, "Запуск процедуры\r\nАдрес ABCDH"},
      {140, {0x06}, "Инициализация образа EPROM в ОЗУ\r\nПерезагрузка описателей баз\r\nПоиск текущих указателей\r\n"},
      {141, {0x87}, "Фатальная ошибка ПАС Деление на ноль"},
      {141, {0x08}, "Фатальная ошибка ПАС Некорректное значение счетчика инструкций"},
      {141, {0x09}, "Фатальная ошибка ПАС"},
      {142, {}, "Перепрограммирование центрального контроллера"},
      {143, {}, "Перепрограммирование контроллера ввода/вывода"},
      {144, {2, 1}, "Ошибка инициализации модема: фрейм 3"},
      {144, {2, 0}, "Инициализация модема выполнена, фрейм №3"},
      {145, {255}, "Рассылка выполнена"},
      {145, {0x41}, "Ошибка рассылки: фрейм 2 секции Send"},
      {145, {0xC0}, "Ошибка рассылки: фрейм 1 секции Break"},
      {146, {2}, "Обнуление базы №3"},
      {149, {0, 7}, "Обнуление архивной базы №1 для устройства №8"},
      {150, {0, 0x05}, "Запуск процесса интерфейсной командой: формирование записей БД [1,3]"},
      {150, {0, 0}, "Запуск процесса интерфейсной командой: формирование записей БД []"},
      {150, {1}, "Запуск процесса интерфейсной командой: рассылка записей"},
      {150, {2}, "Запуск процесса интерфейсной командой: инициализация модема"},
      {150, {7}, "Запуск процесса интерфейсной командой: с кодом 7"},
      {151, {4}, "Инициализация выборочного сбора данных интерфейсной командой по архивной базе 5"},
      {152, {1, 0xAB, 0, 0, 0, 0, 0, 0xFF}, "Код события 98, параметры: 01 ab 00 00 00 00 00 ff "},
      {127, {}, "Код события 7f, параметры: 00 00 00 00 00 00 00 00 "},
  };
  for (const TEventCase& c : cases) {
    const auto record = JournalRecord(c.Code, c.Params, written);
    // A new context for each row, with only the date formatter set, so no raw text or modem
    // initialisation carries over from another case.
    TJournalContext context;
    context.FormatDate = TestDate;
    EXPECT_EQ(DecodeJournalEvent(*record, context), c.Text) << "code " << c.Code;
  }
}

// The events name a base by the controller's slot: base N is slot N - 1,
// the number the configuration gives it too.
TEST(JournalTexts, BasesAreNamedByTheControllersSlot) {
  // The parameters are slots counted from zero, so {1, 3} of event 149 names base 2 and device 4,
  // and slot 9 gives the two-digit number 10. Event 150 has a mask instead, where bit 2 stands for
  // base 3.
  const TEventCase cases[] = {
      {146, {0}, "Обнуление базы №1"},
      {149, {1, 3}, "Обнуление архивной базы №2 для устройства №4"},
      {150, {0, 0x05}, "Запуск процесса интерфейсной командой: формирование записей БД [1,3]"},
      {151, {2}, "Инициализация выборочного сбора данных интерфейсной командой по архивной базе 3"},
      {146, {9}, "Обнуление базы №10"},
  };
  // None of these texts holds a date, so the context needs no formatter.
  const TJournalContext context;
  for (const TEventCase& c : cases)
    EXPECT_EQ(DecodeJournalEvent(*JournalRecord(c.Code, c.Params), context), c.Text) << "code " << c.Code;
}

// A record whose count was not set has no block to read the code from; the answer is an empty text
// and not a failure.
TEST(JournalTexts, RecordWithoutBlockHasNoText) {
  TOkvRecord empty;
  EXPECT_EQ(DecodeJournalEvent(empty, TJournalContext{}), "");
}

// The arguments are the failure byte, the done byte and the bit number; bit 3 is 0x08. A failure
// bit without its done bit still reads as not run, so the done byte has to be looked at first.
TEST(JournalTexts, SelfTestResultNeedsTheDoneBit) {
  EXPECT_EQ(SelfTestResultText(0x00, 0x00, 3), "Не выполнялся");
  EXPECT_EQ(SelfTestResultText(0x08, 0x00, 3), "Не выполнялся");
  EXPECT_EQ(SelfTestResultText(0x08, 0x08, 3), "Ошибка");
  EXPECT_EQ(SelfTestResultText(0x00, 0x08, 3), "ОК");
}

TEST(JournalTexts, RtcAutoCorrectionReadsTheBcdFloatOfTheRawText) {
  const std::string param = FormatImageValue(2, 8, 1.5L);
  // Sixteen hex digits are the eight parameter bytes. Any other length would shift the closing
  // byte in the raw text, so the test stops here.
  ASSERT_EQ(param.size(), 16u);
  TJournalContext context;
  const std::string raw = RawText(147, param);
  context.RawText = raw;
  // The record's own parameters are zeros, so the 1.50 can only come from the raw text.
  EXPECT_EQ(DecodeJournalEvent(*JournalRecord(147, {}), context), "Автокоррекция RTC после включения питания на 1.50 сек.");
}

// Without variants to name, a fired frame is shown by its bit number plus one, counted from the
// low bit of the first byte: 05 gives frames 1 and 3, and the top bit of the eighth byte gives
// frame 64.
TEST(JournalTexts, FiredFramesWithoutModemInitialisation) {
  // Bytes 05 00 .. 00 80: bits 0, 2 and 63.
  const std::string raw = RawText(148, "0500000000000080");
  EXPECT_EQ(DescribeFiredFrames(raw, 6, nullptr), "Сработали фреймы:\r\nфрейм №1\r\nфрейм №3\r\nфрейм №64\r\n");
  TModemInitialization noVariants;
  // An initialisation without variants must give the same text as none at all.
  EXPECT_EQ(DescribeFiredFrames(raw, 6, &noVariants), "Сработали фреймы:\r\nфрейм №1\r\nфрейм №3\r\nфрейм №64\r\n");
  // 6 date fields need at least 32 characters.
  EXPECT_EQ(DescribeFiredFrames(raw.substr(0, 31), 6, nullptr), "");
  // The raw text is exactly 32 characters long, so this is the whole of it and the first length
  // that is accepted.
  EXPECT_EQ(DescribeFiredFrames(raw.substr(0, 32), 6, nullptr), "Сработали фреймы:\r\nфрейм №1\r\nфрейм №3\r\nфрейм №64\r\n");
}

// The bits run on through the variants in their order: variant 1 has two frames and takes bits 0
// and 1, variant 2 takes bits 2 and 3. 0E sets bits 1 to 3, so the first frame of variant 1 is
// left out.
TEST(JournalTexts, FiredFramesNameTheVariantAndTheFrameCommand) {
  TModemInitialization init;
  TModemInitFrameStore at;
  // Requests are kept as hex. The leading space and the closing carriage return are there to show
  // that the text gives the command trimmed, as AT+CREG?.
  at.Request = StringToHex(" AT+CREG?\r");
  TModemInitFrameStore dial;
  dial.Request = StringToHex("ATD123");
  // The variants refer to frames by the numbers returned here, so the frames must be added first.
  // Both variants may share one frame, as they do with the second.
  const int a = init.Frames.AddFrame(at);
  const int d = init.Frames.AddFrame(dial);
  init.Variants.push_back({0, 0, {a, d}});
  // The reference to no frame still takes its bit and gets its line, with an empty command.
  // Leaving it out would shift the bits of variants after it.
  init.Variants.push_back({1, 0, {d, 99}});  // 99: a reference to no frame
  // Bits 1 (variant 1 frame 2), 2 (variant 2 frame 1), 3 (variant 2 frame 2, missing).
  const std::string raw = RawText(148, "0E00000000000000");
  TJournalContext context;
  context.RawText = raw;
  context.ModemInit = &init;
  EXPECT_EQ(DecodeJournalEvent(*JournalRecord(148, {}), context),
            "Сработали фреймы:\r\nвариант №1 фрейм №2 :ATD123\r\nвариант №2 фрейм №1 :ATD123\r\n"
            "вариант №2 фрейм №2 :\r\n");
  const std::string first = RawText(148, "0100000000000000");
  EXPECT_EQ(DescribeFiredFrames(first, 6, &init), "Сработали фреймы:\r\nвариант №1 фрейм №1 :AT+CREG?\r\n");
}

// The header's status byte and the whole text expected for it.
struct THeaderCase {
  uint8_t Flags;
  const char* Text;
};

// The low three bits give the time correction: 3 is the hour, 0 is none, and 7 has no name and is
// shown as a number. 0x20 reports the battery and 0x10 the timer. 0x88 sets two further flags and
// leaves the correction at none, so bit 3 is not part of it. Record index 4 is shown as number 5.
TEST(JournalTexts, RecordHeaderFlags) {
  const TDateTime t = *TryEncodeDate(2024, 12, 14) + *TryEncodeTime(9, 5, 7, 0);
  const THeaderCase cases[] = {
      {0x23, "Запись № 5 за 09:05:07 14.12.2024, батарея: неисправна !,\r\nтаймер: в норме, коррекция времени: час"},
      {0x88, "Запись № 5 за 09:05:07 14.12.2024, батарея: в норме,\r\nтаймер: в норме, коррекция времени: отсутствует"
             ", переход сезонного времени, рестарт"},
      {0x10, "Запись № 5 за 09:05:07 14.12.2024, батарея: в норме,\r\nтаймер: cбой !, коррекция времени: отсутствует"},
      {0x07, "Запись № 5 за 09:05:07 14.12.2024, батарея: в норме,\r\nтаймер: в норме, коррекция времени: 7"},
  };
  // The cast prints the flags as a number; a uint8_t would go to the stream as a character.
  for (const THeaderCase& c : cases) EXPECT_EQ(RecordHeaderText(4, t, c.Flags), c.Text) << int(c.Flags);
}

}  // namespace

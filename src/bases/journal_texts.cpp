#include "bases/journal_texts.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "bases/text_format.h"
#include "controller/date_time.h"
#include "controller/modem_init.h"
#include "controller/value_codec.h"

namespace {

int ValueAt(const TDataValues& values, int index) {
  if (index < 0 || index >= static_cast<int>(values.size())) return 0;
  return static_cast<int>(values[static_cast<size_t>(index)].Value.AsNumber());
}

// The 8 parameter bytes of the raw record text, from 0-based character 2 * DateFieldCount + 2.
bool ParameterHex(std::string_view raw, int dateFieldCount, std::string_view& hex) {
  const size_t start = static_cast<size_t>(2 * dateFieldCount + 2);
  if (raw.size() < static_cast<size_t>(2 * dateFieldCount + 20)) return false;
  hex = raw.substr(start, 16);
  return true;
}

std::string Trim(std::string s) {
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

}  // namespace

std::string SelfTestResultText(int errorBits, int doneBits, int test) {
  if (test < 0 || test > 31 || ((doneBits >> test) & 1) == 0) return "Не выполнялся";
  return ((errorBits >> test) & 1) != 0 ? "Ошибка" : "ОК";
}

std::string DecodeJournalDate(const TDataValues& values, int first, const TJournalDateFormatter& format) {
  std::array<int, 6> p{};
  for (int i = 0; i < 6; ++i) p[static_cast<size_t>(i)] = ValueAt(values, first + i);
  const auto date = TryEncodeDate(2000 + p[0], p[1], p[2]);
  const auto time = TryEncodeTime(p[3], p[4], p[5], 0);
  if (date && time && format) return format(*date + *time);
  return Printf("%d %d %d %d %d %d", p[0], p[1], p[2], p[3], p[4], p[5]);
}

std::string DescribeFiredFrames(std::string_view rawText, int dateFieldCount,
                                const TModemInitialization* modemInit) {
  std::string_view hex;
  if (!ParameterHex(rawText, dateFieldCount, hex)) return {};
  const std::string bytes = HexToBytes(hex);
  uint64_t mask = 0;
  for (size_t i = 0; i < bytes.size() && i < 8; ++i)
    mask |= static_cast<uint64_t>(static_cast<uint8_t>(bytes[i])) << (8 * i);
  std::string out = "Сработали фреймы:\r\n";
  const bool withVariants = modemInit != nullptr && !modemInit->Variants.empty();
  for (int j = 0; j < 64; ++j) {
    if (((mask >> j) & 1) == 0) continue;
    if (!withVariants) {
      out += "фрейм №" + std::to_string(j + 1) + "\r\n";
      continue;
    }
    // Bit j counts the frames of the variants one after another.
    int rest = j, v = 0;
    while (v < static_cast<int>(modemInit->Variants.size()) &&
           rest >= static_cast<int>(modemInit->Variants[static_cast<size_t>(v)].Frames.size())) {
      rest -= static_cast<int>(modemInit->Variants[static_cast<size_t>(v)].Frames.size());
      ++v;
    }
    std::string command;
    int variantNumber = v + 1, frameNumber = rest + 1;
    if (v < static_cast<int>(modemInit->Variants.size())) {
      const int reference = modemInit->Variants[static_cast<size_t>(v)].Frames[static_cast<size_t>(rest)];
      if (const TModemInitFrameStore* frame = modemInit->Frames.GetFrame(reference))
        command = Trim(HexToBytes(frame->Request));
    } else {
      // A bit past every variant's frames: numbered on from the last variant.
      variantNumber = static_cast<int>(modemInit->Variants.size());
      frameNumber = static_cast<int>(modemInit->Variants.back().Frames.size()) + rest + 1;
    }
    out += Printf("вариант №%d фрейм №%d :", variantNumber, frameNumber) + command + "\r\n";
  }
  return out;
}

std::string DecodeJournalEvent(const TOkvRecord& record, const TJournalContext& context) {
  const TOkvDataBlock* block = record.GetBlock(0);
  if (block == nullptr) return {};
  const TDataValues& values = block->Values;
  const int code = ValueAt(values, 0);
  std::array<int, 9> p{};
  for (int i = 1; i <= 8; ++i) p[static_cast<size_t>(i)] = ValueAt(values, i);
  const auto date = [&] { return DecodeJournalDate(values, 1, context.FormatDate); };
  // The events name a base by the controller's slot, which is the base's number less one.
  const auto baseNumber = [](int S) { return S + 1; };
  const auto recordDate = [&] { return context.FormatDate ? context.FormatDate(block->DateTime) : std::string(); };
  const auto pick = [](int index, std::initializer_list<const char*> texts) -> std::string {
    if (index < 0 || index >= static_cast<int>(texts.size())) return {};
    return *(texts.begin() + index);
  };
  const auto bits = [&](int value, std::initializer_list<const char*> texts) {
    std::string s;
    int bit = 0;
    for (const char* t : texts) {
      if ((value >> bit) & 1) s += t;
      ++bit;
    }
    return s;
  };

  switch (code) {
    case 128:
      return "Рестарт " + date() +
             pick(p[7] - 1, {": превышено максимальное время выполнения процедур", ": по интерфейсной команде",
                             ": автоматический выход из технологического режима"});
    case 129:
      return "Отключение питания\r\nВремя отключения " + date() + "\r\nВремя включения " + recordDate();
    case 130: {
      std::string s = "Переход в технологический режим";
      if (p[1] == 1) s += " с помощью  перемычки Tec-GND";
      else if (p[1] == 2) s += " по интерфейсной команде";
      else if (p[1] == 4) s += " из-за некорректных данных в EEPROM";
      return s;
    }
    case 131: return "Переход в рабочий режим";
    case 132:
      return "Запись в EPROM\r\n" + Printf("Адрес %.4XH\r\nДлина %.4XH", p[1] + 256 * p[2], p[3] + 256 * p[4]);
    case 133: {
      std::string s = "Коррекция времени\r\nСтарое время " + recordDate() + "\r\nНовое время " + date();
      if (p[7] >= 0 && p[7] < 3)
        s += "\r\nИсточник: " + pick(p[7], {"интерфейсная команда", "GPS-модуль", "GSM-модем"});
      return s;
    }
    case 134: {
      static const char* const kLabels[] = {
          "Тест таймера \t\t\t\t\t", "Тeст системной области EPROM \t\t", "Тест батаpеи \t\t\t\t\t",
          "Тест Flash-памяти \t\t\t\t", "Тест процессора ввода/вывода \t\t",
          "Тест описания внешних устройств в EPROM \t", "Тест описания баз в EPROM \t\t\t"};
      std::string s = "Запись результатов тестирования\r\nТест RAM \t\t\t\t\t" + SelfTestResultText(p[1], p[2], 0);
      for (int i = 1; i <= 7; ++i) s += std::string("\r\n") + kLabels[i - 1] + SelfTestResultText(p[1], p[2], i);
      return s;
    }
    case 135: return "Сбой часов\r\nПредыдущее значение даты/времени " + date();
    case 136:
      return "Ошибка по линии I2C\r\n" + bits(p[1], {"Ошибка записи EPROM\r\n", "Ошибка чтения EPROM\r\n",
                                                    "Ошибка записи часов\r\n", "Ошибка чтения часов\r\n"});
    case 137: return "Ошибка связи с процессором ввода/вывода";
    case 138: return "Ошибка связи с сопроцессором";
    case 139: return "Запуск процедуры\r\n" + Printf("Адрес %4.4XH", p[1] + 256 * p[2]);
    case 140:
      return "Инициализация образа EPROM в ОЗУ\r\n" +
             bits(p[1], {"Перезагрузка первого блока\r\n", "Перезагрузка описателей баз\r\n",
                         "Поиск текущих указателей\r\n"});
    case 141:
      return "Фатальная ошибка ПАС" +
             pick((p[1] & 0x7F) - 1, {" Неизвестная инструкция", " Недопустимый операнд",
                                      " Переполнение битового стека", " Антипереполнение битового стека",
                                      " Переполнение стека инструкций", " Антипереполнение стека инструкций",
                                      " Деление на ноль", " Некорректное значение счетчика инструкций"});
    case 142: return "Перепрограммирование центрального контроллера";
    case 143: return "Перепрограммирование контроллера ввода/вывода";
    case 144:
      return p[2] != 0 ? Printf("Ошибка инициализации модема: фрейм %d", p[1] + 1)
                       : Printf("Инициализация модема выполнена, фрейм №%d", p[1] + 1);
    case 145:
      if (p[1] == 255) return "Рассылка выполнена";
      return Printf("Ошибка рассылки: фрейм %d секции ", (p[1] & 0x3F) + 1) +
             pick((p[1] >> 6) & 3, {"Connect", "Send", "Disconnect", "Break"});
    case 146: return Printf("Обнуление базы №%d", baseNumber(p[1]));
    case 147: {
      std::string_view hex;
      const long double seconds =
          ParameterHex(context.RawText, context.DateFieldCount, hex) ? DecodeBcdFloat(hex, 8) : 0.0L;
      return Printf("Автокоррекция RTC после включения питания на %.2f сек.", static_cast<double>(seconds));
    }
    case 148: return DescribeFiredFrames(context.RawText, context.DateFieldCount, context.ModemInit);
    case 149: return Printf("Обнуление архивной базы №%d для устройства №%d", baseNumber(p[1]), p[2] + 1);
    case 150: {
      std::string s = "Запуск процесса интерфейсной командой";
      if (p[1] == 0) {
        std::vector<int> bases;
        for (int b = 0; b < 8; ++b)
          if ((p[2] >> b) & 1) bases.push_back(baseNumber(b));
        std::sort(bases.begin(), bases.end());
        std::string list;
        for (int b : bases) list += (list.empty() ? "" : ",") + std::to_string(b);
        s += ": формирование записей БД [" + list + "]";
      } else if (p[1] == 1) {
        s += ": рассылка записей";
      } else if (p[1] == 2) {
        s += ": инициализация модема";
      } else {
        s += ": с кодом " + std::to_string(p[1]);
      }
      return s;
    }
    case 151:
      return "Инициализация выборочного сбора данных интерфейсной командой по архивной базе " +
             std::to_string(baseNumber(p[1]));
    default: {
      std::string s = Printf("Код события %.2x, параметры: ", code & 0xFF);
      for (int i = 1; i <= 8; ++i) s += Printf("%.2x ", p[static_cast<size_t>(i)] & 0xFF);
      return s;
    }
  }
}

std::string RecordHeaderText(int recordNumber, TDateTime date, uint8_t flags) {
  static const char* const kCorrections[] = {"отсутствует", "секунды", "минуты", "час", "день", "месяц", "год"};
  const TDateParts d = DecodeDateTime(date);
  const int correction = flags & 7;
  const std::string correctionText = correction < 7 ? kCorrections[correction] : std::to_string(correction);
  std::string s = Printf("Запись № %d за %02d:%02d:%02d %02d.%02d.%04d, батарея: ", recordNumber + 1, d.Hour,
                         d.Minute, d.Second, d.Day, d.Month, d.Year) +
                  ((flags & 0x20) ? "неисправна !" : "в норме") +
                  ",\r\nтаймер: " + ((flags & 0x10) ? "cбой !" : "в норме") +
                  ", коррекция времени: " + correctionText;
  if (flags & 0x08) s += ", переход сезонного времени";
  if (flags & 0x80) s += ", рестарт";
  return s;
}

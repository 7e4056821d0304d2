/*
 * Turns an errno value into a Russian phrase through one switch and keeps no state. The number
 * arrives as an argument and the global errno is not read here, so a caller has to take its copy
 * before another library call overwrites it.
 */
#include "common/system_error_text.h"

#include <cerrno>

std::string SystemErrorText(int Errno) {
  switch (Errno) {
    case EPERM: return "операция не разрешена";
    case ENOENT: return "нет такого файла или каталога";
    case EIO: return "ошибка ввода-вывода";
    case ENXIO: return "нет такого устройства или адреса";
    case EBADF: return "неверный дескриптор файла";
    // On Linux EWOULDBLOCK has the same value as EAGAIN, so it lands here too; adding it as a
    // separate case would be a duplicate label and fail to compile.
    case EAGAIN: return "ресурс временно недоступен";
    case ENOMEM: return "недостаточно памяти";
    case EACCES: return "доступ запрещён";
    case EBUSY: return "устройство или ресурс занято";
    case EEXIST: return "файл уже существует";
    case EXDEV: return "файл нельзя перенести на другое устройство";
    case ENODEV: return "нет такого устройства";
    case ENOTDIR: return "это не каталог";
    case EISDIR: return "это каталог";
    case EINVAL: return "недопустимый аргумент";
    // The system-wide and the per-process limit on open files share one text.
    case ENFILE:
    case EMFILE: return "открыто слишком много файлов";
    case ENOTTY: return "устройство не поддерживает эту операцию";
    case ETXTBSY: return "файл программы занят: он открыт для записи";
    case EFBIG: return "файл слишком велик";
    case ENOSPC: return "на устройстве не осталось места";
    case EROFS: return "файловая система доступна только для чтения";
    case EPIPE: return "канал закрыт другой стороной";
    case ENAMETOOLONG: return "слишком длинное имя файла";
    case ENOTEMPTY: return "каталог не пуст";
    case ELOOP: return "слишком много символических ссылок";
    case EADDRINUSE: return "адрес уже используется";
    case EADDRNOTAVAIL: return "адрес недоступен";
    case ENETDOWN: return "сеть не работает";
    case ENETUNREACH: return "сеть недоступна";
    case ECONNABORTED: return "соединение прервано";
    case ECONNRESET: return "соединение сброшено другой стороной";
    case ETIMEDOUT: return "время ожидания соединения истекло";
    case ECONNREFUSED: return "в соединении отказано";
    case EHOSTUNREACH: return "узел недоступен";
    case EDQUOT: return "превышена дисковая квота";
    // A code without a phrase keeps its number, so 0 gives "системная ошибка 0" and the result is
    // never empty.
    default: return "системная ошибка " + std::to_string(Errno);
  }
}

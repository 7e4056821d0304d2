#pragma once
// The database description file (.bas): one line per field of the records of
// the controller's archive bases, where it lies and how it is encoded, for
// the analysis-program tools. Text in OEM 866, lines ended by CR LF:
//
//   <type letter><base>/<field name, blanks as "_">   padded/cut to 61 columns
//   then "%d %4X %2X": base, offset in the record, size + 64 * (encoding & 3)
//
// Also the one-line description of a base used in menus and dialogs.
#include <string>
#include <vector>

#include "common/file_io.h"

class TOkv33042LKEprom;
struct TDatabaseDesc;

inline constexpr int kDescriptionNameColumns = 61;

// The lines of every base of the image, in OEM 866, without line ends.
std::vector<std::string> BuildDatabaseDescription(const TOkv33042LKEprom& Eprom);
// The whole file's bytes. A character OEM 866 lacks stands as "?": the
// format's columns are counted in OEM bytes.
std::string DatabaseDescriptionText(const TOkv33042LKEprom& Eprom);
// The question before such a file is written: which field names hold a
// character OEM 866 lacks, and which character; "" when every name fits.
std::string DatabaseDescriptionQuestion(const TOkv33042LKEprom& Eprom);
// "" when the description can be made; else why not: with an unused base
// between bases in use the file would name them by numbers the controller
// does not keep them under (BasesGapMessage).
std::string DatabaseDescriptionRefusal(const TOkv33042LKEprom& Eprom);
// Refused, with nothing written, as DatabaseDescriptionRefusal says.
FileResult SaveDatabaseDescription(const TOkv33042LKEprom& Eprom, const std::string& FileName);

// Flag bits of DescribeDatabase.
inline constexpr int kDescribeAdapterCount = 1;
inline constexpr int kDescribeRecordCount = 2;
std::string DescribeDatabase(const TDatabaseDesc& Desc, int Flags);
// "год", "месяц", "сутки", "час", "минута" by period unit ("" beyond 4).
std::string PeriodName(int Unit);

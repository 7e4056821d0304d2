/*
 * Pins two fixed tables of result codes, the filter that decides which results yield a text to
 * show, and a replaceable message-box interface. The table tests walk rows by index against a
 * written-out code list, so row order counts as much as content, while the lookup tests go by
 * code. The sink for log lines and the active user interface outlive a single call, so a test that
 * installs its own puts the default back before its locals end.
 */
#include "controller/result_code.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/debug_log.h"
#include "controller/user_interface.h"

namespace {

// A row number is not a code: code 6 sits in row 5, and code 1 appears twice, in rows 1 and 24.
TEST(ResultCodes, StandardTableRowsInOrder) {
  const std::vector<int> codes = {0,  1,  2,  3,  4,  6,  7,  8,  9,  10, 11, 12,   13, 14, 15, 16, 17,
                                  18, 19, 20, 21, 22, 25, 26, 1,  1001, 23, 24, 27, 28, 29, 30, 31};
  // Fatal on purpose, because the loop below indexes codes by every row up to this constant.
  ASSERT_EQ(codes.size(), static_cast<size_t>(kStandardResultCount));
  for (int row = 0; row < kStandardResultCount; ++row) EXPECT_EQ(StandardResult(row).Code, codes[row]) << row;
  EXPECT_EQ(StandardResult(0).Text, "OK");
  EXPECT_EQ(StandardResult(3).Text, "");
  EXPECT_EQ(StandardResult(5).Text, "прерывание выполнения команды");
  EXPECT_EQ(StandardResult(24).Text, "недопустимый тип счетчика");
  EXPECT_EQ(StandardResult(26).Text, "P OK");
  EXPECT_EQ(StandardResult(32).Text, "в ответет присутствуют последние данные");
  // Every row but code 3 has a text.
  for (int row = 0; row < kStandardResultCount; ++row) {
    if (row == 3) continue;
    EXPECT_FALSE(StandardResult(row).Text.empty()) << row;
  }
  // A row outside the table is the generic error, never memory past it.
  EXPECT_EQ(StandardResult(33), StandardResult(1));
  EXPECT_EQ(StandardResult(-1), StandardResult(1));
}

TEST(ResultCodes, LookupByCode) {
  ASSERT_NE(FindStandardResult(1), nullptr);
  // Of the two rows with code 1 the lookup gives row 1, not the counter-type text of row 24.
  EXPECT_EQ(FindStandardResult(1)->Text, "ошибка");
  EXPECT_EQ(FindStandardResult(2)->Text, "нет ответа от устройства");
  EXPECT_EQ(FindStandardResult(3)->Text, "");
  EXPECT_EQ(FindStandardResult(1001)->Text, "тарифное расписание не совпадает");
  // 5 is a gap between 4 and 6, and 101 belongs to the controller status table.
  EXPECT_EQ(FindStandardResult(5), nullptr);
  EXPECT_EQ(FindStandardResult(101), nullptr);
}

TEST(ResultCodes, ControllerStatusTable) {
  const std::vector<int> codes = {101, 102, 103, 104, 105, 15, 16, 203, 202, 201};
  ASSERT_EQ(codes.size(), static_cast<size_t>(kControllerStatusCount));
  for (int row = 0; row < kControllerStatusCount; ++row)
    EXPECT_EQ(ControllerStatusResult(row).Code, codes[row]) << row;
  EXPECT_EQ(FindControllerStatus(101)->Text, "неизвестная команда или неверный формат команды");
  EXPECT_EQ(FindControllerStatus(105)->Text, "нет ответа от адаптера");
  EXPECT_EQ(FindControllerStatus(201)->Text, "некорректная КС записи");
  // Codes 15 and 16 stand in both tables, and for 15 the texts must agree.
  EXPECT_EQ(FindControllerStatus(15)->Text, FindStandardResult(15)->Text);
  EXPECT_EQ(FindControllerStatus(2), nullptr);
}

TEST(ResultCodes, ResultKeepsTheRowCopied) {
  TResultCode result;
  // A fresh result carries code 3, the row with no text, so it shows nothing until it is filled.
  EXPECT_EQ(result.Code, 3);
  // Row 24 shares its code with row 1, so its text survives only when taken from the row itself.
  MakeResultCode(StandardResult(24).Code, StandardResult(24).Text, result);
  EXPECT_EQ(result.Code, 1);
  EXPECT_EQ(result.Text, "недопустимый тип счетчика");
  MakeResultCode(1, "disk full", result);
  EXPECT_EQ(result, (TResultCode{1, "disk full"}));
}

TEST(ResultCodes, ErrorTextToShow) {
  struct Case {
    TResultCode result;
    std::string extra;
    std::optional<std::string> shown;
  };
  // The shown form is text, carriage return, extra; the return stays even when extra is empty.
  const std::vector<Case> cases = {
      {StandardResult(0), "", std::nullopt},                                     // success
      {StandardResult(5), "", std::nullopt},                                     // aborted, text not empty
      {StandardResult(3), "", std::nullopt},                                     // pending has no text
      {{9, ""}, "", std::nullopt},                                               // empty text
      {StandardResult(2), "", std::string("нет ответа от устройства\r")},
      {StandardResult(12), "адрес 5", std::string("ошибка контрольной суммы\rадрес 5")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ErrorTextToShow(c.result, c.extra, {0, 6}), c.shown) << c.result.Code;
  // Only the codes passed count as not being errors.
  EXPECT_EQ(ErrorTextToShow(StandardResult(5), "", {}), std::string("прерывание выполнения команды\r"));
  EXPECT_EQ(ErrorTextToShow(StandardResult(2), "", {2}), std::nullopt);
}

class ScriptedUserInterface : public TUserInterface {
 public:
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override {
    // Flags are written in decimal, hence the 4 for mb::YesNo in the expected "c|t|4".
    seen.push_back(caption + "|" + text + "|" + std::to_string(flags));
    return mb::IdYes;
  }
  std::vector<std::string> seen;
};

TEST(UserInterface, DefaultRefusesAndLogs) {
  std::vector<std::string> lines;
  SetDebugSink([&](std::string_view line) { lines.emplace_back(line); });
  // Unattended, the answer is the refusing button: No for Yes/No, Cancel where there is one, and
  // Ok when it is the sole choice.
  EXPECT_EQ(UserInterface().MessageBox("Записать?", "Запись", mb::YesNo | mb::IconQuestion), mb::IdNo);
  EXPECT_EQ(UserInterface().MessageBox("Продолжить?", "", mb::YesNoCancel), mb::IdCancel);
  EXPECT_EQ(UserInterface().MessageBox("Повторить?", "", mb::RetryCancel), mb::IdCancel);
  EXPECT_EQ(UserInterface().MessageBox("Готово", "", mb::OkCancel), mb::IdCancel);
  EXPECT_EQ(UserInterface().MessageBox("Ошибка связи", "Ошибка", mb::Ok | mb::IconError), mb::IdOk);
  // The sink holds a reference to the local lines, so it has to go before the test returns.
  SetDebugSink({});
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_NE(lines[0].find("Записать?"), std::string::npos);
  EXPECT_NE(lines[4].find("Ошибка связи"), std::string::npos);
}

TEST(UserInterface, SetAndRestore) {
  ScriptedUserInterface scripted;
  SetUserInterface(&scripted);
  EXPECT_EQ(UserInterface().MessageBox("t", "c", mb::YesNo), mb::IdYes);
  EXPECT_EQ(scripted.seen, std::vector<std::string>{"c|t|4"});
  // Null brings the refusing default back and drops the pointer to the local object.
  SetUserInterface(nullptr);
  EXPECT_EQ(UserInterface().MessageBox("t", "c", mb::YesNo), mb::IdNo);
  EXPECT_EQ(scripted.seen.size(), 1u);
}

}  // namespace

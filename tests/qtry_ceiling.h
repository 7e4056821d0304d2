#pragma once
// The toolkit's QTRY_ checks give up after 5 s. That is a wait for a busy
// machine to get round to a timer, a socket or a thread, and on a loaded
// machine it runs out while the program is still on its way, so a check
// that passes would fail. Every window test is compiled with this header
// first: a QTRY_ check without a time of its own waits up to the ceiling the
// desktop tests use for a window. The ceiling is for a hung test only; a
// check that holds still ends as soon as it holds.
#include <QtTest/qtestcase.h>

#define TD_QTRY_CEILING_MS 30000

#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#undef QTRY_COMPARE_EQ
#undef QTRY_COMPARE_NE
#undef QTRY_COMPARE_LT
#undef QTRY_COMPARE_LE
#undef QTRY_COMPARE_GT
#undef QTRY_COMPARE_GE
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, TD_QTRY_CEILING_MS)
#define QTRY_VERIFY2(expr, message) QTRY_VERIFY2_WITH_TIMEOUT(expr, message, TD_QTRY_CEILING_MS)
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, TD_QTRY_CEILING_MS)
#define QTRY_COMPARE_EQ(left, right) QTRY_COMPARE_EQ_WITH_TIMEOUT(left, right, TD_QTRY_CEILING_MS)
#define QTRY_COMPARE_NE(left, right) QTRY_COMPARE_NE_WITH_TIMEOUT(left, right, TD_QTRY_CEILING_MS)
#define QTRY_COMPARE_LT(left, right) QTRY_COMPARE_LT_WITH_TIMEOUT(left, right, TD_QTRY_CEILING_MS)
#define QTRY_COMPARE_LE(left, right) QTRY_COMPARE_LE_WITH_TIMEOUT(left, right, TD_QTRY_CEILING_MS)
#define QTRY_COMPARE_GT(left, right) QTRY_COMPARE_GT_WITH_TIMEOUT(left, right, TD_QTRY_CEILING_MS)
#define QTRY_COMPARE_GE(left, right) QTRY_COMPARE_GE_WITH_TIMEOUT(left, right, TD_QTRY_CEILING_MS)

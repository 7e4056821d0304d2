#!/usr/bin/env bash
# The ODR check of the test programs, on small objects made here: it must name
# a helper two files define differently (an inline member, and a struct whose
# only members the compiler makes), and pass what is shared or file-local.
# Usage: check_odr_test.sh COMPILER CHECK_ODR
set -euo pipefail
cxx=$1; check=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

cat >shared.h <<'SRC'
#include <string>
inline int Shared(int x) { return x * 3; }
template <class T> struct Box { T Value; T Get() const { return Value; } };
SRC
cat >a.cpp <<'SRC'
#include "shared.h"
struct Helper { int Value() { return 1; } };
struct Row { std::string Name; };
namespace { struct Local { int Value() { return 5; } }; }
int A() { Row r; Box<int> b{2}; return Helper().Value() + Shared(1) + b.Get() + Local().Value() + int(r.Name.size()); }
SRC
cat >b.cpp <<'SRC'
#include "shared.h"

struct Helper {
  int Value() { return 2; }
};
struct Row { std::string Name; std::string Extra; };
namespace { struct Local { int Value() { return 6; } }; }
int B() { Row r; Box<int> b{3}; return Helper().Value() + Shared(2) + b.Get() + Local().Value() + int(r.Extra.size()); }
SRC
# The same helpers as a.cpp's, from a file of another name and other lines.
cat >c.cpp <<'SRC'
#include "shared.h"
namespace { struct Local { int Value() { return 7; } }; }

int C() { Box<int> b{4}; return Shared(3) + b.Get() + Local().Value(); }
SRC
for f in a b c; do "$cxx" -std=c++20 -O0 -g -c $f.cpp -o $f.o; done

fail=0
expect_pass() {
  if ! "$check" "$@" 2>out.txt; then echo "FAIL: check-odr refused $*:"; cat out.txt; fail=1; fi
}
expect_clash() {  # objects, then each name the report must hold
  local objects=("$1" "$2"); shift 2
  if "$check" "${objects[@]}" 2>out.txt; then echo "FAIL: check-odr passed ${objects[*]}"; fail=1; return; fi
  for name in "$@"; do
    grep -qF "check-odr: $name is defined differently in" out.txt || { echo "FAIL: no report of $name:"; cat out.txt; fail=1; }
  done
}

expect_pass a.o c.o
expect_pass a.o
expect_clash a.o b.o "Helper::Value()" "Row::~Row()" "Row::Row()"
if grep -q "Local\|Shared\|Box" out.txt; then echo "FAIL: shared or file-local code reported:"; cat out.txt; fail=1; fi
# Without debug information nothing can be placed, so nothing is found.
for f in a b; do "$cxx" -std=c++20 -O0 -c $f.cpp -o $f-nodebug.o; done
expect_pass a-nodebug.o b-nodebug.o
exit $fail

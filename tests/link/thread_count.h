#pragma once
// The threads of the test process, as /proc lists them: a port that leaves a
// reader or writer thread behind shows here.

#include <dirent.h>

inline int ThreadCount() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

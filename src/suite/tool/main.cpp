/*
 * Runs the suite tool on the arguments after the program name.
 */
#include <iostream>
#include <string>
#include <vector>

#include "suite/tool/suite_tool.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return RunSuiteTool(args, 0, std::cout, std::cerr);
}

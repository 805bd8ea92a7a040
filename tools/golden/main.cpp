// zephyra-golden-compare: compares two PNG pictures within a tolerance (see --help).
#include "tools/golden/GoldenCompare.h"

#include <iostream>

int main(int argc, char** argv) { return zp::golden::RunCompareCommand(argc, argv, std::cout, std::cerr); }

// tarvel-records: see RecordsTool.h.
#include <iostream>
#include <string>
#include <vector>

#include "tools/records/RecordsTool.h"

// Drops the program name, passes on the standard streams and returns the tool's result as exit
// code.
int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return Tarvel::Tools::RunRecordsTool(args, std::cin, std::cout, std::cerr);
}

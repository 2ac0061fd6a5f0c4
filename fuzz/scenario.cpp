// Play scenarios as tarvel-play reads them: the input is written to a file
// and loaded with the driver's own loader, and each step's name is made into
// its screenshot's file name, which must stay a plain name in the output folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "tools/play/Scenario.h"

namespace {

std::filesystem::path file;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    file = std::filesystem::temp_directory_path() /
           ("tarvel-fuzz-scenario-" + std::to_string(::getpid()) + ".json");
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove(file, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    try {
        const tarvel_play::Scenario scenario = tarvel_play::LoadScenario(file);
        for (const auto& step : scenario.steps) {
            const std::string name = tarvel_play::ShotFileName(step);
            if (name.empty() || name.find('/') != std::string::npos || name.starts_with("."))
                std::abort();
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
    }
    return 0;
}

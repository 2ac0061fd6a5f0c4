// tarvel-bundle: writes a bundle file from files on disk.
//
//   tarvel-bundle OUT.bundle TYPE:NAME=FILE ... [scene:PATH=FILE ...]
//
// TYPE is an entry type (template, texture, atlas, audio, bytes); "scene" adds
// a scene entry and lists its path. NAME may end in "{json}" metadata:
//   audio:se_tap{"length":0.25}=clips/se_tap.wav
#include <cstdio>
#include <exception>
#include <string>

#include "platform/engine/Bundle.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT.bundle TYPE:NAME[{meta}]=FILE ...\n", argv[0]);
        return 2;
    }
    try {
        platform::engine::BundleWriter writer;
        for (int i = 2; i < argc; ++i) {
            const std::string arg = argv[i];
            const auto colon = arg.find(':');
            const auto eq = arg.find('=', colon == std::string::npos ? 0 : colon);
            if (colon == std::string::npos || eq == std::string::npos)
                throw std::invalid_argument("expected TYPE:NAME=FILE, got '" + arg + "'");
            const std::string type = arg.substr(0, colon);
            std::string name = arg.substr(colon + 1, eq - colon - 1);
            const std::string file = arg.substr(eq + 1);
            std::string meta;
            if (const auto brace = name.find('{'); brace != std::string::npos) {
                meta = name.substr(brace);
                name.resize(brace);
            }
            if (type == "scene") {
                writer.AddSceneFile(name, file);
            } else {
                writer.AddFile(type, name, file, meta);
            }
        }
        writer.Write(argv[1]);
        std::printf("%s: %zu entries\n", argv[1], writer.EntryCount());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarvel-bundle: %s\n", e.what());
        return 1;
    }
    return 0;
}

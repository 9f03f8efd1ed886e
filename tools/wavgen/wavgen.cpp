// Writes the program's two sounds: wavgen <folder> makes <folder>/click.wav and <folder>/Dead.wav.
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/cue_sounds.h"

namespace {

bool Write(const std::string& path, const sonavel::TPcmSound& sound) {
    const std::vector<uint8_t> bytes = sonavel::EncodeWav(sound);
    std::ofstream out(path, std::ios::binary);
    // The folder is not created here. If it is absent the open fails, this write does nothing, and
    // the test below reports the path.
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) std::fprintf(stderr, "wavgen: cannot write %s\n", path.c_str());
    return bool(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wavgen <folder>\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    // A failure on the first file stops the run before the second. The exit code is then 1; 2 is
    // kept for a wrong argument count.
    const bool ok = Write(folder + "click.wav", sonavel::ClickSound()) &&
                    Write(folder + "Dead.wav", sonavel::ClosingChime());
    return ok ? 0 : 1;
}

// Writes the scripts' API reference into a folder, or with --check tells whether the folder
// already holds exactly what would be written (for CI: a reference that lags the registrations
// is a failure, with the command that brings it up to date).
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "src/script/surface/reference/reference.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps line endings as stored, so the comparison is byte for byte; a file that cannot
// be opened reads as empty.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// Exits with 0 on success, 1 when the folder is stale or a file cannot be written, and 2 on wrong
// usage.
int main(int argc, char** argv) {
    bool check = argc == 3 && std::string(argv[1]) == "--check";
    if (!(argc == 2 || check)) {
        std::cerr << "usage: " << argv[0] << " [--check] FOLDER\n";
        return 2;
    }
    fs::path dir = argv[argc - 1];
    std::map<std::string, std::string> files;
    {
        // The state is needed only while the pages are built: it goes at the end of this block,
        // and the strings in files outlive it.
        auto state = Ambrel::scriptHostState();
        files = Ambrel::scriptReference(state->L());
    }
    std::set<std::string> existing;
    // Subfolders are left out, so they are neither reported nor removed. A missing folder gives an
    // empty set, and --check then reports each generated file as out of date.
    if (fs::is_directory(dir))
        for (const auto& e : fs::directory_iterator(dir))
            if (e.is_regular_file()) existing.insert(e.path().filename().string());

    if (check) {
        int stale = 0;
        for (const auto& [name, content] : files)
            if (!existing.count(name) || readFile(dir / name) != content) {
                std::cerr << "out of date: " << (dir / name).string() << "\n";
                ++stale;
            }
        for (const auto& name : existing)
            if (!files.count(name)) {
                std::cerr << "not generated any more: " << (dir / name).string() << "\n";
                ++stale;
            }
        if (stale) {
            std::cerr << "the script API reference does not match the binding table; regenerate "
                         "it with: "
                      << Ambrel::kReferenceCommand << "\n";
            return 1;
        }
        return 0;
    }
    fs::create_directories(dir);
    // Other regular files directly in the folder are deleted: with README.md and global.md
    // generated, a stray notes.txt goes. The folder must be kept for the reference alone.
    for (const auto& name : existing)
        if (!files.count(name)) fs::remove(dir / name);
    for (const auto& [name, content] : files) {
        std::ofstream out(dir / name, std::ios::binary);
        out << content;
        if (!out) {
            std::cerr << "cannot write " << (dir / name).string() << "\n";
            return 1;
        }
    }
    std::cout << "wrote " << files.size() << " files into " << dir.string() << "\n";
    return 0;
}

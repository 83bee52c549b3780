#include <ft2build.h>
#include <windows.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cwctype>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <tuple>
#include <vector>

#include "engine/text/font_lookup.h"

// Windows keeps no font index a program can ask by family and language: the faces of its Fonts
// folders are read once with FreeType and chosen from here, with the generic families mapped to
// the faces Windows ships for them.
namespace engine::text::detail {
namespace {

namespace fs = std::filesystem;

struct Installed {
    FontFile file;
    std::string family;
    bool bold = false, italic = false, fixed = false, chinese = false;
};

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::towlower(static_cast<unsigned char>(x)) ==
                      std::towlower(static_cast<unsigned char>(y));
           });
}

std::vector<fs::path> fontFolders() {
    std::vector<fs::path> out;
    wchar_t dir[MAX_PATH];
    UINT n = GetWindowsDirectoryW(dir, MAX_PATH);
    if (n > 0 && n < MAX_PATH) out.push_back(fs::path(dir) / L"Fonts");
    // Fonts installed for one user only (Windows 10 and later).
    DWORD m = GetEnvironmentVariableW(L"LOCALAPPDATA", dir, MAX_PATH);
    if (m > 0 && m < MAX_PATH) out.push_back(fs::path(dir) / L"Microsoft" / L"Windows" / L"Fonts");
    return out;
}

std::vector<Installed> readFolders() {
    std::vector<Installed> out;
    FT_Library ft = nullptr;
    if (FT_Init_FreeType(&ft) != 0) return out;
    for (const auto& folder : fontFolders()) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            auto ext = entry.path().extension().wstring();
            for (auto& c : ext) c = wchar_t(std::towlower(c));
            if (ext != L".ttf" && ext != L".ttc" && ext != L".otf" && ext != L".otc") continue;
            std::string path;
            try {
                path = entry.path().string();  // FreeType opens files by their ANSI name
            } catch (const std::exception&) {
                continue;
            }
            FT_Long faces = 1;
            for (FT_Long i = 0; i < faces; ++i) {
                FT_Face face = nullptr;
                if (FT_New_Face(ft, path.c_str(), i, &face) != 0) break;
                faces = face->num_faces;
                if (FT_IS_SCALABLE(face) && face->family_name &&
                    FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {
                    Installed f;
                    f.file = {path, int(i)};
                    f.family = face->family_name;
                    f.bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
                    f.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
                    f.fixed = FT_IS_FIXED_WIDTH(face);
                    f.chinese = FT_Get_Char_Index(face, U'中') && FT_Get_Char_Index(face, U'文');
                    out.push_back(std::move(f));
                }
                FT_Done_Face(face);
            }
        }
    }
    FT_Done_FreeType(ft);
    // A stable order, whatever order the folder lists its files in.
    std::sort(out.begin(), out.end(), [](const Installed& a, const Installed& b) {
        return std::tie(a.family, a.file.path, a.file.faceIndex) <
               std::tie(b.family, b.file.path, b.file.faceIndex);
    });
    return out;
}

const std::vector<Installed>& installed() {
    static const std::vector<Installed> fonts = readFolders();
    return fonts;
}

// The faces Windows ships for each generic family, the usual first.
constexpr std::array<std::string_view, 6> kChineseSans = {
    "Microsoft YaHei", "Microsoft YaHei UI", "DengXian", "SimHei", "SimSun", "NSimSun"};
constexpr std::array<std::string_view, 5> kSans = {"Segoe UI", "Arial", "Tahoma",
                                                   "Microsoft Sans Serif", "Verdana"};
constexpr std::array<std::string_view, 4> kSerif = {"Times New Roman", "Georgia", "Cambria",
                                                    "SimSun"};
constexpr std::array<std::string_view, 3> kMono = {"Consolas", "Courier New", "Lucida Console"};

template <std::size_t N>
const Installed* firstOf(const std::array<std::string_view, N>& families, bool chinese) {
    for (auto name : families)
        for (const auto& f : installed())
            if (sameName(f.family, name) && (!chinese || f.chinese)) return &f;
    return nullptr;
}

// The family a request stands for: a face of it, or nothing when no face fits at all.
const Installed* familyFor(const std::string& family, bool chinese, bool& named) {
    named = false;
    for (const auto& f : installed())
        if (sameName(f.family, family)) return named = true, &f;
    const bool serif = sameName(family, "serif");
    const bool mono = sameName(family, "monospace");
    const Installed* pick = nullptr;
    if (chinese) pick = firstOf(kChineseSans, true);
    if (!pick && serif) pick = firstOf(kSerif, chinese);
    if (!pick && mono) pick = firstOf(kMono, chinese);
    if (!pick) pick = firstOf(kSans, chinese);
    // Otherwise any face that fits: fixed-width ones for monospace, regular before styled.
    for (int pass = 0; !pick && pass < 2; ++pass)
        for (const auto& f : installed())
            if ((!chinese || f.chinese) && (pass == 1 || f.fixed == mono) && !f.bold && !f.italic) {
                pick = &f;
                break;
            }
    if (!pick && chinese) return familyFor(family, false, named);
    return pick;
}

}  // namespace

std::optional<FontMatch> matchFont(const std::string& family, FontStyle style, bool chinese) {
    const bool bold = style == FontStyle::Bold || style == FontStyle::BoldItalic;
    const bool italic = style == FontStyle::Italic || style == FontStyle::BoldItalic;
    bool named = false;
    const Installed* base = familyFor(family, chinese, named);
    if (!base) return std::nullopt;
    // The face of that family nearest the style: weight counts more than slant.
    const Installed* best = nullptr;
    int bestScore = 0;
    for (const auto& f : installed()) {
        if (f.family != base->family) continue;
        int score = (f.bold != bold) * 2 + (f.italic != italic);
        if (!best || score < bestScore) best = &f, bestScore = score;
    }
    FontMatch m;
    m.file = best->file;
    m.family = best->family;
    m.familyMatches = named;
    m.bold = best->bold;
    m.italic = best->italic;
    return m;
}

}  // namespace engine::text::detail

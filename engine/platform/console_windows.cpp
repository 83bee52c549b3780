/*
 * Drives a Windows console through its own input and output handles, apart from the process's
 * standard streams. Opening it records the colours, output code page and title, and closing it
 * puts them back. Text passes from UTF-8 through caret form and UTF-16 to code page 936 before it
 * is written as bytes. The cursor column and width are asked of the console each time, not tracked
 * here. Keys are taken from the input record queue without waiting, and reading one also echoes
 * it.
 */
#include "engine/platform/console_windows.h"

#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "engine/platform/console_text.h"

namespace engine {
namespace {

constexpr UINT kGb2312 = 936;

std::wstring widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    // The first call only measures, the second fills. The explicit length means no terminating
    // null is counted. Empty text returned earlier because the API treats a length of zero as an
    // error.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring w(std::size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), w.data(), n);
    return w;
}

std::string narrow(std::wstring_view w, UINT codePage) {
    if (w.empty()) return {};
    int n = WideCharToMultiByte(codePage, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(std::size_t(n), '\0');
    WideCharToMultiByte(codePage, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

// Line breaks and tabs work; every other control is shown in caret form, so that text from
// outside cannot steer a console that understands escape sequences.
std::string shownText(std::string_view text) {
    return consoleText::caretForm(text, consoleText::CarriageReturns::Keep);
}

class WindowsConsole final : public ConsoleBackend {
  public:
    explicit WindowsConsole(bool attachedHere) : attachedHere_(attachedHere) {
        // CONOUT$ and CONIN$ name the attached console itself, so they reach it even when the
        // standard streams are redirected.
        out_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        in_ = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (GetConsoleScreenBufferInfo(out_, &info)) attributes_ = info.wAttributes;
        codePage_ = GetConsoleOutputCP();
        SetConsoleOutputCP(kGb2312);
        title_.resize(1024);
        // Cut to the length the call returns, so the restored title carries no trailing nulls.
        title_.resize(GetConsoleTitleW(title_.data(), DWORD(title_.size())));
    }

    // Settings go back while the handles are still open, and the console is let go last, only if
    // this process attached or allocated it.
    ~WindowsConsole() override {
        restoreOutput();
        SetConsoleTextAttribute(out_, attributes_);
        SetConsoleOutputCP(codePage_);
        SetConsoleTitleW(title_.c_str());
        CloseHandle(in_);
        CloseHandle(out_);
        if (attachedHere_) FreeConsole();
    }

    void redirectOutput() override {
        HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
        if (h == nullptr || h == INVALID_HANDLE_VALUE)
            throw std::runtime_error("no standard output handle");
        int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
        if (fd < 0) throw std::runtime_error("the standard output handle cannot be opened");
        std::fflush(stdout);
        FILE* ignored = nullptr;
        // Without a descriptor behind stdout, _dup2 would have no target, so NUL supplies one
        // first.
        if (_fileno(stdout) < 0) freopen_s(&ignored, "NUL", "w", stdout);  // a GUI program
        saved_ = _dup(_fileno(stdout));
        if (_dup2(fd, _fileno(stdout)) != 0) {
            _close(fd);
            throw std::runtime_error("standard output cannot be replaced");
        }
        wrapper_ = fd;  // owns the handle from now on
        // Unbuffered, so printed text goes out at once instead of waiting in the C library.
        std::setvbuf(stdout, nullptr, _IONBF, 0);
    }

    void restoreOutput() override {
        // A wrapper_ of -1 means nothing is redirected, so the destructor may call this after an
        // explicit restore.
        if (wrapper_ < 0) return;
        // Flushed before the descriptor changes, or buffered text would go to the old output.
        std::fflush(stdout);
        if (saved_ >= 0) {
            _dup2(saved_, _fileno(stdout));
            _close(saved_);
        }
        _close(wrapper_);
        saved_ = wrapper_ = -1;
    }

    bool showsStandardError() const override { return false; }

    void setTitle(std::string_view title) override {
        SetConsoleTitleW(widen(shownText(title)).c_str());
    }

    void write(std::string_view text) override { emit(narrow(widen(shownText(text)), kGb2312)); }

    int cursorLeft() const override { return info().dwCursorPosition.X; }

    void setCursorLeft(int column) override {
        COORD at = info().dwCursorPosition;
        at.X = SHORT(column);
        SetConsoleCursorPosition(out_, at);
    }

    void cursorUp() override {
        COORD at = info().dwCursorPosition;
        if (at.Y > 0) --at.Y;
        SetConsoleCursorPosition(out_, at);
    }

    int bufferWidth() const override { return info().dwSize.X; }

    void setForeground(int colour) override {
        // The low four bits are the foreground; the rest, background included, stay. Attributes
        // 0x17 with colour 12 become 0x1C.
        WORD keep = info().wAttributes & ~WORD(0x0F);
        SetConsoleTextAttribute(out_, WORD(keep | (colour & 0x0F)));
    }

    void clear() override {
        CONSOLE_SCREEN_BUFFER_INFO i = info();
        // A fill runs on from row to row, so one call covers the whole buffer: 80 by 300 is 24000
        // cells.
        DWORD cells = DWORD(i.dwSize.X) * DWORD(i.dwSize.Y), done = 0;
        FillConsoleOutputCharacterW(out_, L' ', cells, {0, 0}, &done);
        FillConsoleOutputAttribute(out_, i.wAttributes, cells, {0, 0}, &done);
        SetConsoleCursorPosition(out_, {0, 0});
    }

    bool keyAvailable() override {
        // Mouse, focus and key-up records are no keys: take them out of the way.
        for (;;) {
            INPUT_RECORD r{};
            DWORD n = 0;
            if (!PeekConsoleInputW(in_, &r, 1, &n) || n == 0) return false;
            // The key press is only peeked at and stays queued for readKey.
            if (r.EventType == KEY_EVENT && r.Event.KeyEvent.bKeyDown) return true;
            ReadConsoleInputW(in_, &r, 1, &n);
        }
    }

    ConsoleKey readKey() override {
        INPUT_RECORD r{};
        DWORD n = 0;
        // keyAvailable has cleared everything ahead of the first key press, so the record read
        // here is a key event and the read does not block.
        if (!keyAvailable() || !ReadConsoleInputW(in_, &r, 1, &n) || n == 0) return {};
        const KEY_EVENT_RECORD& k = r.Event.KeyEvent;
        ConsoleKey key;
        switch (k.wVirtualKeyCode) {
            case VK_RETURN:
                key.kind = ConsoleKey::Kind::Enter;
                // Returns to column 0 without moving down a row.
                emit("\r");
                break;
            case VK_BACK:
                key.kind = ConsoleKey::Kind::Backspace;
                if (cursorLeft() > 0) emit("\b \b");  // erasing, as a terminal does
                break;
            case VK_ESCAPE:
                key.kind = ConsoleKey::Kind::Escape;
                break;
            default:
                // Keys such as arrows and Shift carry no character: they come back with empty text
                // and no echo.
                if (k.uChar.UnicodeChar != 0) {
                    key.text = narrow(std::wstring_view(&k.uChar.UnicodeChar, 1), CP_UTF8);
                    write(key.text);
                }
                break;
        }
        return key;
    }

  private:
    void emit(std::string_view bytes) {
        DWORD done = 0;
        WriteFile(out_, bytes.data(), DWORD(bytes.size()), &done, nullptr);
    }

    CONSOLE_SCREEN_BUFFER_INFO info() const {
        // Zeroed first, so a failed query reads as column 0 and width 0.
        CONSOLE_SCREEN_BUFFER_INFO i{};
        GetConsoleScreenBufferInfo(out_, &i);
        return i;
    }

    bool attachedHere_;
    HANDLE out_ = INVALID_HANDLE_VALUE;
    HANDLE in_ = INVALID_HANDLE_VALUE;
    WORD attributes_ = 0x07;
    UINT codePage_ = 0;
    std::wstring title_;
    int saved_ = -1;
    int wrapper_ = -1;
};

}  // namespace

std::unique_ptr<ConsoleBackend> attachWindowsConsole() {
    // A console program already has its console; it is used, and left to it on close.
    if (GetConsoleWindow() != nullptr) return std::make_unique<WindowsConsole>(false);
    // The parent's console is tried first, and a new one is allocated only when that fails.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && !AllocConsole()) return nullptr;
    return std::make_unique<WindowsConsole>(true);
}

}  // namespace engine

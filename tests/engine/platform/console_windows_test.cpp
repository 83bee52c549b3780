/*
 * Checks the Windows console backend against a real console. The fixture attaches a backend, then
 * opens a probe with its own handles to the same console; tests act through the backend and read
 * title, colours and text through the probe, or queue input records through the probe and read
 * keys through the backend. Several tests destroy the backend to see what it puts back, so the
 * order of attaching, changing and resetting matters.
 */
#include "engine/platform/console_windows.h"

#define WIN32_LEAN_AND_MEAN
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

using engine::ConsoleKey;

// The console as kernel32 reports it, read beside the backend through handles of our own.
struct ConsoleProbe {
    // CONOUT$ and CONIN$ name the console itself, so these handles work even when the standard
    // streams are redirected, as under a test runner.
    HANDLE out =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ~ConsoleProbe() {
        CloseHandle(out);
        CloseHandle(in);
    }
    std::wstring title() const {
        std::wstring t(1024, L'\0');
        t.resize(GetConsoleTitleW(t.data(), DWORD(t.size())));
        return t;
    }
    CONSOLE_SCREEN_BUFFER_INFO info() const {
        CONSOLE_SCREEN_BUFFER_INFO i{};
        GetConsoleScreenBufferInfo(out, &i);
        return i;
    }
    // The characters of the cursor's row from column 0 up to the cursor.
    std::wstring rowBeforeCursor() const {
        COORD at = info().dwCursorPosition;
        // Sized in cells, then cut to the characters read: a wide character can fill two cells, so
        // n may be smaller than the column.
        std::wstring row(std::size_t(at.X), L'\0');
        DWORD n = 0;
        ReadConsoleOutputCharacterW(out, row.data(), DWORD(row.size()), {0, at.Y}, &n);
        row.resize(n);
        return row;
    }
    void typeKey(WORD vk, wchar_t ch, bool down = true) const {
        INPUT_RECORD r{};
        r.EventType = KEY_EVENT;
        r.Event.KeyEvent.bKeyDown = down;
        r.Event.KeyEvent.wRepeatCount = 1;
        r.Event.KeyEvent.wVirtualKeyCode = vk;
        r.Event.KeyEvent.uChar.UnicodeChar = ch;
        DWORD n = 0;
        WriteConsoleInputW(in, &r, 1, &n);
    }
    void moveMouse() const {
        INPUT_RECORD r{};
        r.EventType = MOUSE_EVENT;
        r.Event.MouseEvent.dwEventFlags = MOUSE_MOVED;
        DWORD n = 0;
        WriteConsoleInputW(in, &r, 1, &n);
    }
};

class WindowsConsoleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        console = engine::attachWindowsConsole();
        ASSERT_NE(console, nullptr) << "no console could be attached or allocated";
        // Made after the attach, because CONOUT$ can be opened only once the process has a
        // console.
        probe = std::make_unique<ConsoleProbe>();
        ASSERT_NE(probe->out, INVALID_HANDLE_VALUE);
        // Drops input left over from before, which would make keyAvailable true too early.
        FlushConsoleInputBuffer(probe->in);
    }
    std::unique_ptr<engine::ConsoleBackend> console;
    std::unique_ptr<ConsoleProbe> probe;
};

TEST_F(WindowsConsoleTest, TitleShowsControlsInCaretFormAndIsPutBackOnClose) {
    std::wstring before = probe->title();
    console->setTitle("调试控制台\x01\x1b[2J");
    EXPECT_EQ(probe->title(), L"调试控制台^A^[[2J");
    console.reset();
    EXPECT_EQ(probe->title(), before);
}

TEST_F(WindowsConsoleTest, ForegroundKeepsTheBackgroundAndColoursArePutBackOnClose) {
    // The backend from SetUp must go first. If it were only assigned over, it would be destroyed
    // after the new one had attached and would put its colours back on top.
    console.reset();
    WORD before = probe->info().wAttributes;
    SetConsoleTextAttribute(probe->out, WORD(BACKGROUND_BLUE | 0x07));
    console = engine::attachWindowsConsole();  // remembers the blue background as the original
    console->setForeground(0x0C);
    EXPECT_EQ(probe->info().wAttributes & 0xFF, BACKGROUND_BLUE | 0x0C);
    // 0x1A has the background bit 0x10 set; masked to four bits it is 0x0A, and the blue stays.
    console->setForeground(0x1A);  // only the four foreground bits count
    EXPECT_EQ(probe->info().wAttributes & 0xFF, BACKGROUND_BLUE | 0x0A);
    console.reset();
    EXPECT_EQ(probe->info().wAttributes & 0xFF, BACKGROUND_BLUE | 0x07);
    // The backend put back the blue it found, so the test undoes its own change here.
    SetConsoleTextAttribute(probe->out, before);
}

TEST_F(WindowsConsoleTest, TextGoesOutInCodePage936AndTheCodePageIsPutBackOnClose) {
    UINT before = GetConsoleOutputCP();
    console.reset();
    // A code page other than 936, so both the switch and the return to it can be seen.
    SetConsoleOutputCP(437);
    console = engine::attachWindowsConsole();
    EXPECT_EQ(GetConsoleOutputCP(), 936u);
    // Moves to column 0, so the row up to the cursor holds only what is written next.
    console->write("\n");
    console->write("日志 ok\x07");
    EXPECT_EQ(probe->rowBeforeCursor(), L"日志 ok^G");
    EXPECT_EQ(console->cursorLeft(), int(probe->info().dwCursorPosition.X));
    console.reset();
    EXPECT_EQ(GetConsoleOutputCP(), 437u);
    SetConsoleOutputCP(before);
}

TEST_F(WindowsConsoleTest, KeysComeFromKeyDownRecordsOnlyAndAreEchoed) {
    EXPECT_FALSE(console->keyAvailable());  // never waits
    console->write("\n");
    // This record and the key-up lie ahead of the first real key, so the backend has to pass over
    // both to reach it.
    probe->moveMouse();
    probe->typeKey('A', L'a', false);  // a key-up is no key
    probe->typeKey('A', L'a');
    probe->typeKey(0, L'中');
    probe->typeKey(VK_LEFT, 0);
    probe->typeKey(VK_BACK, L'\b');
    probe->typeKey(VK_ESCAPE, 0x1b);
    probe->typeKey(VK_RETURN, L'\r');

    struct Want {
        ConsoleKey::Kind kind;
        std::string text;
    };
    const std::vector<Want> want = {
        {ConsoleKey::Kind::Other, "a"}, {ConsoleKey::Kind::Other, "中"},
        {ConsoleKey::Kind::Other, ""},  {ConsoleKey::Kind::Backspace, ""},
        {ConsoleKey::Kind::Escape, ""}, {ConsoleKey::Kind::Enter, ""},
    };
    std::wstring echoedBeforeBackspace;
    for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_TRUE(console->keyAvailable()) << "key " << i;
        // Taken before readKey, because reading the key is what erases the character from the row.
        if (want[i].kind == ConsoleKey::Kind::Backspace)
            echoedBeforeBackspace = probe->rowBeforeCursor();
        ConsoleKey k = console->readKey();
        EXPECT_EQ(k.kind, want[i].kind) << "key " << i;
        EXPECT_EQ(k.text, want[i].text) << "key " << i;
        if (want[i].kind == ConsoleKey::Kind::Backspace) {
            // The last character is erased from the console, as a terminal's line editing does.
            EXPECT_EQ(probe->rowBeforeCursor(),
                      echoedBeforeBackspace.substr(0, echoedBeforeBackspace.size() - 1));
        }
    }
    // The left arrow was read before the backspace and left nothing on the row.
    EXPECT_EQ(echoedBeforeBackspace, L"a中");
    EXPECT_FALSE(console->keyAvailable());
}

}  // namespace

# The two commands that matter: `make demo` and `make test`.
BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_TSAN ?= build-tsan
BUILD_FUZZ ?= build-fuzz
FUZZ_SECONDS ?= 30
JOBS       ?= $(shell nproc)
CMAKE_GEN   = -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: deps configure build test demo soak bench asan tsan fuzz clean format script-api release \
        arm64-deps arm64 arm64-test windows-deps windows-configure windows windows-test \
        windows-release

deps:
	@tools/deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN)

configure: $(BUILD)/build.ninja

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The script API reference in docs/script-api, written from the binding table (a test fails when
# the committed one is out of date).
script-api: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target script-api

# The player as it ships, in $(BUILD)/release/bin: stripped, its debug information beside it in
# ambrel.debug, which the stripped file names in a GNU debug link (cmake/Release.cmake).
release: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target ambrel
	cmake --install $(BUILD) --prefix $(BUILD)/release --component player

demo: build
	tools/demo.sh $(BUILD)

# The sample game for SOAK_MINUTES minutes (default 5) against its server, failing when memory,
# descriptors or threads grow; not part of CI. See tools/soak.sh for the rules.
soak: build
	tools/soak.sh $(BUILD)

bench: deps
	cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DAMBREL_BENCH=ON -DAMBREL_TESTS=OFF
	cmake --build $(BUILD)-bench -j $(JOBS)
	tools/bench.sh $(BUILD)-bench

# The leak checker reads every thread's dynamic TLS at a program's exit; with the dynamic TLS
# of the GL driver's libraries its tracer crashed there after the test had passed ("Tracer
# caught signal 11" on a bogus DTLS range, under parallel load): the sanitizer does not track
# __tls_get_addr (intercept_tls_get_addr=0), and a failed test runs once more, so a real
# failure, which comes again, still fails the step.
asan: deps
	cmake -S . -B $(BUILD_ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DAMBREL_SANITIZE=address
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(BUILD_ASAN) --output-on-failure -j $(JOBS) --repeat until-pass:2

# The tests whose threads share state under ThreadSanitizer: the sockets (one shared lock), the
# log writer's group commit, the message log's listeners, the unpacker and the file sink's writer
# thread; only what they need is built.
TSAN_TESTS = net_socket_test net_stress_test diag_test engine_core_test provision_test engine_io_test
TSAN_CASES = SocketTest|ReceiveTest|NetStress|LogWriteThreads|GameLogTest|MessageLog|UnpackTest|FileSinkTest
tsan: deps
	cmake -S . -B $(BUILD_TSAN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAMBREL_SANITIZE=thread
	cmake --build $(BUILD_TSAN) -j $(JOBS) --target $(TSAN_TESTS)
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  ctest --test-dir $(BUILD_TSAN) --output-on-failure -j $(JOBS) -R '^($(TSAN_CASES))\.'

# The script runtime and everything scripts reach, built against PUC Lua 5.1 instead of LuaJIT:
# the slow road of every bound call (no FFI) runs only here.
BUILD_PUC ?= build-puc
PUC_TESTS = engine_lua_test script_host_test net_lua_test
PUC_CASES = BatchLuaTest|BindingTest|BoxSetTest|ByteArrayRoads|CallsTest|CodecLuaTest|EncryptLuaTest|HostTest|LuaTest|NativeModules|Nesting|RuntimeTest|SocketLuaTest|StateTest
puc: deps
	cmake -S . -B $(BUILD_PUC) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAMBREL_LUA_PUC=ON
	cmake --build $(BUILD_PUC) -j $(JOBS) --target $(PUC_TESTS)
	ctest --test-dir $(BUILD_PUC) --output-on-failure -j $(JOBS) -R '^($(PUC_CASES))\.'

# libFuzzer targets (clang-14), a small project of their own; each runs FUZZ_SECONDS.
fuzz: deps
	cmake -S fuzz -B $(BUILD_FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14
	cmake --build $(BUILD_FUZZ) -j $(JOBS)
	fuzz/run.sh $(BUILD_FUZZ) $(FUZZ_SECONDS)

# 64-bit ARM: Debian's cross compiler and arm64 libraries, the tests under qemu-user.
BUILD_ARM64 ?= build-arm64
arm64-deps:
	@tools/cross-deps.sh arm64

arm64: deps arm64-deps
	cmake -S . -B $(BUILD_ARM64) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  --toolchain cmake/toolchains/aarch64-linux-gnu.cmake
	cmake --build $(BUILD_ARM64) -j $(JOBS)

# The demo's scripted session runs the player three times for 50 s of game time each, rendering
# 640x360 frames on the software rasteriser: under emulation one run takes longer than the
# session's four minutes, and what it checks (the hot update, the screens) has no
# processor-dependent part that the player's own cases under the emulator do not cover.
ARM64_EXCLUDE ?= ^Demo\.
arm64-test: arm64
	ctest --test-dir $(BUILD_ARM64) --output-on-failure -j $(JOBS) -E '$(ARM64_EXCLUDE)'

# 64-bit Windows: mingw-w64, the libraries built from Debian's sources (tools/windows-libs.sh,
# cached in $(BUILD_WINDOWS)/deps), the tests under Wine. Between them the two lists hold every
# test program declared for Windows (not the terminal console's, whose backend Windows does not
# use, nor the JVM bridge's: there is no JVM for Windows here, nor the debug adapter's, whose
# port is POSIX only so far). WINDOWS_GRAPHICS_TESTS are the
# window, GPU, text, canvas, widget, effect and player ones, which draw through Wine's WGL on the
# X server of xvfb-run.
BUILD_WINDOWS ?= build-windows
WINDOWS_TESTS ?= engine_core_test engine_console_windows_test engine_jni_test engine_lua_test \
                 lua_test_native_module player_options_test diag_test provision_names_test \
                 net_codec_test net_socket_test net_stress_test net_flood_test net_lua_test \
                 engine_io_test boot_test downloads_test loader_targets_test boot_chain_test \
                 script_host_test script_surface_test bridge_test reliability_test provision_test \
                 update_test update_script_test
WINDOWS_GRAPHICS_TESTS ?= engine_text_test engine_window_test engine_gfx_test engine_canvas_test \
                          ui_test fx_test devtools_test dev_options_test \
                          reliability_gfx_test
windows-deps: deps
	@tools/cross-deps.sh windows
	JOBS=$(JOBS) tools/windows-libs.sh $(BUILD_WINDOWS)/deps

windows-configure: windows-deps
	cmake -S . -B $(BUILD_WINDOWS) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAMBREL_GRAPHICS=ON \
	  --toolchain cmake/toolchains/x86_64-w64-mingw32.cmake

windows: windows-configure
	cmake --build $(BUILD_WINDOWS) -j $(JOBS) --target $(WINDOWS_TESTS) $(WINDOWS_GRAPHICS_TESTS) \
	  ambrel ambrel_sample_package

# The programs not built above stand in ctest as NAME_NOT_BUILT and are left out of the run. The
# player's own cases run (the sample headless, on the null device, its screenshots offscreen and
# in a window, the script programmers' tools, the sample game's own tests, the demo's session).
WINDOWS_EXCLUDE ?= _NOT_BUILT$$
windows-test: windows
	BUILD_WINDOWS=$(BUILD_WINDOWS) xvfb-run -a -s "-screen 0 640x480x24" tools/wine-session.sh \
	  ctest --test-dir $(BUILD_WINDOWS) --output-on-failure -j $(JOBS) -E '$(WINDOWS_EXCLUDE)'

# ambrel.exe as it ships, in $(BUILD_WINDOWS)/release/bin, with ambrel.debug beside it.
windows-release: windows-configure
	cmake --build $(BUILD_WINDOWS) -j $(JOBS) --target ambrel
	cmake --install $(BUILD_WINDOWS) --prefix $(BUILD_WINDOWS)/release --component player

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_TSAN) $(BUILD_PUC) $(BUILD_FUZZ) $(BUILD)-bench \
	  $(BUILD_ARM64) $(BUILD_WINDOWS)

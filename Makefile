# The two commands that matter: `make demo` and `make test`.
BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_TSAN ?= build-tsan
BUILD_FUZZ ?= build-fuzz
FUZZ_SECONDS ?= 30
JOBS       ?= $(shell nproc)
CMAKE_GEN   = -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: deps configure build test demo soak bench asan tsan fuzz clean format script-api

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

asan: deps
	cmake -S . -B $(BUILD_ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DAMBREL_SANITIZE=address
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(BUILD_ASAN) --output-on-failure -j $(JOBS)

# The tests whose threads share state under ThreadSanitizer: the sockets (one shared lock), the
# log writer's group commit, the message log's listeners and the unpacker; only what they need is
# built.
TSAN_TESTS = net_socket_test net_stress_test diag_test engine_core_test provision_test
TSAN_CASES = SocketTest|ReceiveTest|NetStress|LogWriteThreads|GameLogTest|MessageLog|UnpackTest
tsan: deps
	cmake -S . -B $(BUILD_TSAN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAMBREL_SANITIZE=thread
	cmake --build $(BUILD_TSAN) -j $(JOBS) --target $(TSAN_TESTS)
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  ctest --test-dir $(BUILD_TSAN) --output-on-failure -j $(JOBS) -R '^($(TSAN_CASES))\.'

# The script runtime and everything scripts reach, built against PUC Lua 5.1 instead of LuaJIT:
# the slow road of every bound call (no FFI) runs only here.
BUILD_PUC ?= build-puc
PUC_TESTS = engine_lua_test script_host_test net_lua_test
PUC_CASES = BindingTest|BoxSetTest|CodecLuaTest|EncryptLuaTest|HostTest|LuaTest|NativeModules|Nesting|RuntimeTest|SocketLuaTest|StateTest
puc: deps
	cmake -S . -B $(BUILD_PUC) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAMBREL_LUA_PUC=ON
	cmake --build $(BUILD_PUC) -j $(JOBS) --target $(PUC_TESTS)
	ctest --test-dir $(BUILD_PUC) --output-on-failure -j $(JOBS) -R '^($(PUC_CASES))\.'

# libFuzzer targets (clang-14), a small project of their own; each runs FUZZ_SECONDS.
fuzz: deps
	cmake -S fuzz -B $(BUILD_FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14
	cmake --build $(BUILD_FUZZ) -j $(JOBS)
	fuzz/run.sh $(BUILD_FUZZ) $(FUZZ_SECONDS)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_TSAN) $(BUILD_PUC) $(BUILD_FUZZ) $(BUILD)-bench

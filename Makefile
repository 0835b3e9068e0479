# Set-up and entry points. `make test` and `make run` work on a fresh Debian 12 machine (as root).
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
# Rounds of `make bench`: every benchmark file in a process of its own, in a new order each round.
BENCH_ROUNDS ?= 2

.PHONY: deps configure build test run bench fuzz tsan sanitize clean

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) -LE slow

# The game: the start scene opens level 0. With a display it plays in a window until the window is
# closed; without one the bundled demonstration replays headless (the title, level 0 finished, the
# menu with its stars) and ends (exit 0). FRAMES=N: N frames, then a clean shutdown. It builds only the
# game (CMakeLists.txt's TavixGame: the player, the content and level tools, the data folder), no test suite.
GAME_TARGET = TavixGame
run: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target $(GAME_TARGET)
	$(BUILD_DIR)/tavix-player --data $(BUILD_DIR)/Data $(if $(FRAMES),--frames $(FRAMES),--demo)

bench: deps
	cmake -S . -B $(BUILD_DIR)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVIX_BUILD_BENCH=ON -DTAVIX_BUILD_TESTS=OFF
	cmake --build $(BUILD_DIR)-bench -j $(JOBS)
	bash scripts/run-bench.sh --build-dir $(BUILD_DIR)-bench --rounds $(BENCH_ROUNDS)

# The slow checks, out of CI's default run: `make tsan`, the tests under ASan + UBSan, the fuzz
# targets over their seeds (scripts/sanitize.sh).
sanitize: deps
	JOBS=$(JOBS) bash scripts/sanitize.sh

fuzz: deps
	BUILD_DIR=$(BUILD_DIR)-fuzz bash scripts/run-fuzzers.sh

# ThreadSanitizer: the thread, job-system, memory, object-model, physics, file-system, script-runtime,
# serialization (file block cache, loading thread), audio (the kit's mixer thread), renderer-scene
# (cull and node jobs), texture (streamed uploads: reader thread, conversion jobs) and game-service
# (deliveries from the service's worker thread) suites, built in
# their own folder and run a few at a time (scripts/run-tsan.sh); every suite runs, and any report fails the run.
TSAN_TESTS = Runtime_Foundation_Threads_Tests Runtime_Foundation_Jobs_Tests Runtime_Foundation_Memory_Tests \
	Runtime_Objects_Tests Runtime_FileSystem_Tests Runtime_FileSystem_Archive_Tests \
	Runtime_FileSystem_Compression_Tests Runtime_FileSystem_MemoryFiles_Tests Platform_ScriptRuntime_Tests \
	Runtime_Serialization_Tests Runtime_Serialization_Persistence_Tests Platform_Audio_Tests Runtime_Audio_Tests \
	Runtime_Audio_WithScripts_Tests \
	Runtime_GI_Tests Runtime_Cameras_Tests Runtime_Textures_Tests \
	Runtime_Platform_iOS_GameCenter_Tests
# The director's phases: graph preparation batches on the job workers.
TSAN_TESTS += Runtime_Animation_Director_Tests
# The renderer scene's dirty-bounds and node jobs over mesh renderers; the console, printed to from any thread.
TSAN_TESTS += Runtime_Meshes_Tests Runtime_Foundation_Logging_Tests
TSAN_TESTS += Runtime_GfxDevice_Threaded_Tests Runtime_GfxDevice_Threaded_Client_Tests
# The video player's loader and reader threads.
TSAN_TESTS += Classes_Video_Tests
# The cloud service: its worker thread, the main-thread call queue, the loopback server.
TSAN_TESTS += Runtime_Services_CloudWebService_Tests
# The multiplayer services: the ping thread, our endpoints' serving threads, the kit's peer threads.
TSAN_TESTS += Runtime_Networking_Services_Tests
# The Metal layer's completion thread and the device's frames-in-flight permits it returns.
TSAN_TESTS += Platform_Metal_Tests Runtime_GfxDevice_metal_Tests
# The GI kit's update thread and command buffer; the engine's worker thread group.
TSAN_TESTS += Platform_GIKit_Tests Runtime_GI_Realtime_Tests
# The procedural kit's computing threads.
TSAN_TESTS += Platform_ProceduralKit_Tests
# The procedural system's worker thread and its inbox.
TSAN_TESTS += Runtime_Textures_Procedural_Tests
# The physics kit's tasks, handed between the thread waiting for a step and the job workers.
TSAN_TESTS += Runtime_Physics_Tests
# The advertising identifier holder, asked from several threads.
TSAN_TESTS += Runtime_Services_Tests
# The connect client: events sent from two threads while it starts, its scheduler worker, the loopback server.
TSAN_TESTS += Runtime_Services_Connect_Tests
# Tests the tool itself cannot run, skipped in this run only:
# - joining a thread from itself: the sanitizer's join bookkeeping breaks on the refused self-join.
TSAN_SKIP_Runtime_Foundation_Threads_Tests = Thread.JoiningItselfLogsBothErrorsInsteadOfDeadlocking
# - the debug allocator places its mappings at fixed addresses below the system's, where the
#   sanitizer keeps its shadow memory; every placement is refused.
TSAN_SKIP_Runtime_Foundation_Memory_Tests = DebugAllocator.BlocksEndRightBeforeTheirGuardPage:DebugAllocator.NeverPlacesABlockWhereAnEarlierOneWas:DebugAllocator.ReallocateMovesToAFreshMappingAndKeepsTheOldOnFailure:DebugAllocatorDeathTest.*:MemoryManagerDebugAllocator.*
# - the collector stops attached threads with signals, which the sanitizer holds back while a thread
#   waits outside its interceptors: collections with a second attached thread abort.
TSAN_SKIP_Platform_ScriptRuntime_Tests = Collector.AttachedThreadsAreScannedAndKeepTheirThreadObject:Collector.ThreadEndingWhileAttachedLeavesTheCollectorWorking
# - a death test forks a process that traps on purpose.
TSAN_SKIP_Runtime_Audio_Tests = AudioMainThreadCheckDeathTest.*

tsan: deps
	cmake -S . -B $(BUILD_DIR)-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVIX_TSAN=ON
	cmake --build $(BUILD_DIR)-tsan -j $(JOBS) --target $(TSAN_TESTS)
	$(foreach t,$(TSAN_TESTS),TSAN_SKIP_$(t)='$(TSAN_SKIP_$(t))') BUILD_DIR=$(BUILD_DIR)-tsan \
	  bash scripts/run-tsan.sh $(TSAN_TESTS)

clean:
	rm -rf $(BUILD_DIR) $(BUILD_DIR)-bench $(BUILD_DIR)-asan $(BUILD_DIR)-san $(BUILD_DIR)-fuzz $(BUILD_DIR)-tsan

# The two commands: `make run` and `make test`. Both set the machine up first.
# Every target is safe under -j: the host packs the UI build, so it waits for it.
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: all setup build configure ui host run test test-host test-ui test-e2e-browser \
        test-e2e-desktop lint lint-cpp lint-layers lint-ui format bench clean

all: build

setup:
	@scripts/setup

build: host

ui: setup
	@cd ui && npm run --silent build

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

# The host compiles the UI build into its executable.
host: configure ui
	@ninja -C $(BUILD)

run: build
	@scripts/run

test: build
	@scripts/test-all

test-host: host
	@cd $(BUILD) && ctest --output-on-failure --timeout 300 -j2

# The UI checks the host commands it calls against the list the host build writes.
test-ui: configure
	@ninja -C $(BUILD) command_names_list >/dev/null
	@cd ui && npm test --silent

test-e2e-browser: build
	@cd e2e && npm run --silent test:browser

test-e2e-desktop: build
	@cd e2e && npm run --silent test:desktop

lint: lint-cpp lint-layers lint-ui

# Backend includes go one way only: each layer uses those below it.
lint-layers:
	@scripts/check-layers

CPP_SOURCES = git ls-files -- '*.cpp' '*.h'

lint-cpp: setup
	@$(CPP_SOURCES) | xargs clang-format --dry-run -Werror

lint-ui: setup
	@cd ui && npm run --silent lint

format:
	@$(CPP_SOURCES) | xargs clang-format -i

bench: build
	@scripts/bench

clean:
	rm -rf $(BUILD) ui/dist

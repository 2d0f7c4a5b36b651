# The two commands: `make run` and `make test`. Both set the machine up first.
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: all setup build configure ui host run test test-host test-ui test-e2e-browser \
        test-e2e-desktop bench clean

all: build

setup:
	@scripts/setup

# The host compiles the UI build into its executable, so the UI comes first.
build: setup ui host

ui:
	@if [ -f ui/package.json ]; then cd ui && npm run --silent build; fi

configure:
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

host: configure
	@ninja -C $(BUILD)

run: build
	@scripts/run

test: build
	@scripts/test-all

test-host:
	@cd $(BUILD) && ctest --output-on-failure --timeout 300 -j2

test-ui:
	@cd ui && npm test --silent

test-e2e-browser:
	@cd e2e && npm run --silent test:browser

test-e2e-desktop:
	@cd e2e && npm run --silent test:desktop

bench: build
	@scripts/bench

clean:
	rm -rf $(BUILD) ui/dist

# make run      install what is missing, build, and start Kelvora against the demo service
# make test     install what is missing, build, and run every test
# make windows  cross-build for Windows what needs no browser and try it under wine (not part of test)
BUILD ?= build
JOBS ?= $(shell nproc)
PYTHON := /usr/bin/python3
FUZZ_SECONDS ?= 60

.PHONY: all deps test-deps build test run bench package fuzz soak windows clean
all: build

deps:
	@scripts/install-deps.sh

test-deps:
	@scripts/install-deps.sh test

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j$(JOBS)

# The tests' packages first, so that apt-get runs once at a time.
test: test-deps
	@$(MAKE) --no-print-directory build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

run: build
	@scripts/run.sh $(BUILD)

# BEFORE=path/to/an/earlier/kelvora puts an earlier build beside this one in the reaction times and
# the left-over files report.
bench: build
	@scripts/install-deps.sh bench
	$(PYTHON) bench/startup.py --bin $(BUILD)/bin/kelvora
	$(PYTHON) bench/reactions.py --bin $(BUILD)/bin/kelvora $(if $(BEFORE),--before $(BEFORE))
	$(PYTHON) bench/chart.py --results $(BUILD)/bench/results.json --reactions $(BUILD)/bench/reactions.json
	$(PYTHON) bench/leftovers.py --bin $(BUILD)/bin/kelvora $(if $(BEFORE),--before $(BEFORE))

fuzz: test-deps
	FUZZ_BUILD=$(BUILD)/fuzz fuzz/run.sh $(FUZZ_SECONDS)

soak: build
	@scripts/install-deps.sh bench
	$(PYTHON) bench/soak.py --bin $(BUILD)/bin/kelvora --by-process --malloc-info

package: build
	cd $(BUILD) && cpack -G DEB

windows:
	@scripts/windows/make-windows.sh $(BUILD)-windows

clean:
	rm -rf $(BUILD) $(BUILD)-windows

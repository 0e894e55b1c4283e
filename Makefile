# Velka Chat: `make run` sets up, builds and starts the app against the local
# devstack; `make test` sets up, builds and runs every test.
SHELL := /bin/bash
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
DEVSTACK_CACHE ?= $(or $(XDG_CACHE_HOME),$(HOME)/.cache)/velka-devstack
# Builds made here trust the devstack's certificate; a product build sets
# VELKA_DEV_TLS_CERT= (empty) and trusts nothing extra.
export VELKA_DEV_TLS_CERT ?= $(DEVSTACK_CACHE)/cert.pem
# ... and updates signed with a key of this machine (scripts/dev-update-key.sh).
# Expanded when a recipe runs, so `make test` on a fresh machine makes the key
# after `deps` has installed minisign.
export VELKA_UPDATE_PUBKEY ?= $(shell ./scripts/dev-update-key.sh "$(DEVSTACK_CACHE)")

.PHONY: setup deps build page native package run test lint test-native test-page test-e2e bench format clean

setup: deps

deps:
	./scripts/install-deps.sh

node_modules/.package-lock.json: package-lock.json
	npm ci --no-audit --no-fund
	touch $@

tools/devstack/node_modules/.package-lock.json: tools/devstack/package-lock.json
	npm --prefix tools/devstack ci --no-audit --no-fund
	touch $@

# The page is built into the build directory, where CMake packs it from.
PAGE_DIST := $(abspath $(BUILD_DIR))/page-dist

page: node_modules/.package-lock.json
	VELKA_PAGE_DIST=$(PAGE_DIST) npm run build

native: page
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKA_PAGE_DIST=$(PAGE_DIST) $(CMAKE_ARGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)

build: native

# The Debian package: a product build in a directory of its own (no devstack
# certificate; the update key only when the caller gives the release key),
# without the tests.
PACKAGE_BUILD_DIR ?= build/package
RELEASE_UPDATE_PUBKEY := $(if $(filter environment command line,$(origin VELKA_UPDATE_PUBKEY)),$(VELKA_UPDATE_PUBKEY))

package: deps node_modules/.package-lock.json
	$(MAKE) native BUILD_DIR=$(PACKAGE_BUILD_DIR) VELKA_DEV_TLS_CERT= VELKA_UPDATE_PUBKEY="$(RELEASE_UPDATE_PUBKEY)" \
	  CMAKE_ARGS="-DVELKA_BUILD_TESTS=OFF"
	cd $(PACKAGE_BUILD_DIR) && cpack

run: deps build tools/devstack/node_modules/.package-lock.json
	./scripts/run-app.sh $(BUILD_DIR)/velka-chat

test: deps build tools/devstack/node_modules/.package-lock.json
	./scripts/run-tests.sh $(BUILD_DIR)

lint: build
	./scripts/run-tests.sh $(BUILD_DIR) lint

test-native: build
	./scripts/run-tests.sh $(BUILD_DIR) native

test-page: node_modules/.package-lock.json tools/devstack/node_modules/.package-lock.json
	./scripts/run-tests.sh $(BUILD_DIR) page

test-e2e: build tools/devstack/node_modules/.package-lock.json
	./scripts/run-tests.sh $(BUILD_DIR) e2e

bench: build
	./scripts/run-bench.sh $(BUILD_DIR)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')
	npx prettier --write --log-level warn $$(git ls-files '*.ts' '*.tsx' '*.js' '*.mjs')

clean:
	rm -rf $(BUILD_DIR)

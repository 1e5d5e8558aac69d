#!/usr/bin/env bash
# gctorture: the fuzzer's calls, valid and invalid, each routine call under
# gctorture, under the sanitizers (the fuzz gate's script, with fewer calls).
exec "$(dirname "$0")/fuzz.sh" --gctorture

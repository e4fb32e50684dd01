# Options of AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer for the programs of
# the sanitizer build. scripts/test.sh sources this file; source it before running ctest in that
# build by hand as well.
#
# Leaks are looked for at every exit (the default, stated here). Beyond the defaults, a use of
# a stack frame after its function returned, a global read by another one's initialiser before
# its own ran, and a string function reading past a string's end are reported as well.
# quarantine_size_mb: freed memory waits in a quarantine before it is handed out again, by
# default up to 256 MiB of it, which the allocations of the 1 GiB download test would fill,
# although that test allows the process a rise of 64 MiB. 32 MiB still holds every test's
# recent frees, so a use after free is reported.
sanitizer_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:strict_string_checks=1:quarantine_size_mb=32:suppressions=$sanitizer_dir/asan.supp"
export UBSAN_OPTIONS="print_stacktrace=1"
# The one library whose own faults are not ours to mend (asan.supp and lsan.supp say which).
export LSAN_OPTIONS="suppressions=$sanitizer_dir/lsan.supp"
# ThreadSanitizer's, for the build of scripts/test.sh's third run: the first race ends the
# program, and the libraries built without it (libcurl, OpenSSL, Qt) are passed over as
# tsan.supp says.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$sanitizer_dir/tsan.supp"

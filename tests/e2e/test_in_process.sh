# The in-process tests (e2e_in_process_tests) on an X server of their own,
# with no window manager: what they check is between the program and the server.
source "${0%/*}/lib.sh"
[[ -x $E2E_IN_PROCESS_TESTS ]] || fail "test program e2e_in_process_tests is missing"
start_x_server
"$E2E_IN_PROCESS_TESTS" || fail "the in-process tests failed"

// A module for the loader's test, built beside the test program.
extern "C" __attribute__((visibility("default"))) int halvorn_test_module_answer() {
    return 42;
}

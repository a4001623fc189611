// ThreadSanitizer's options before TSAN_OPTIONS (the tsan preset): ZeroC Ice's libIce is built
// without the sanitizer, and its threads hand buffers, connections and their locks to each other
// through reference counts and atomics it does not see; what such libraries read and write through
// intercepted calls (memcpy, a lock freed) is not checked, their locks still order our threads, and
// every read and write of our own code, the dispatchers on Ice's threads too, is checked.
extern "C" const char* __tsan_default_options() {
    return "ignore_noninstrumented_modules=1";
}

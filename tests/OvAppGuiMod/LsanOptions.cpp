// LeakSanitizer's options when LSAN_OPTIONS does not set them: the GUI module brings the window tool
// kit's libraries, whose caches and type registrations live until the process ends.
extern "C" const char* __lsan_default_options() {
    return "suppressions=" ORVO_LSAN_GUI_SUPPRESSIONS;
}

// Sanitizer builds: Qt's platform plugins keep the screens and the platform
// integration they create with the application object until the process
// ends. Allocations made directly inside Qt Gui are not ours; a leak of an
// object the program allocated still names the program's frame first.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt5Gui.so\n";
}

// Sanitizer builds: Qt's platform plugins keep the screens and the platform
// integration they create with the application object until the process
// ends. Allocations made directly inside Qt Gui are not ours; a leak of an
// object the program allocated still names the program's frame first.
//
// An exception routed from a click handler to the window (the application
// object catches it) unwinds through Qt frames built without cleanup, so a
// widget guard's reference is never dropped and its 16-byte count block
// outlives the widget; the routing tests provoke that on purpose.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt5Gui.so\n"
           "leak:QtSharedPointer::ExternalRefCountData::getAndRef\n";
}

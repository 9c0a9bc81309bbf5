// Test runner with a Qt application object, so queued signals and timers work.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QCoreApplication>

int main(int argc, char** argv)
{
    // No PC/SC service for this executable: the client library finds no
    // daemon behind this socket whether or not one runs on the machine.
    // (The PC/SC cases have their own executable inside a private pcscd.)
    if (!std::getenv("STOLVEX_KEEP_PCSC_SOCKET"))
        setenv("PCSCLITE_CSOCK_NAME", "/nonexistent/stolvex-tests/pcscd.comm", 1);
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

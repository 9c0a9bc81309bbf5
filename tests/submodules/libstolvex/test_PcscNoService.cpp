#include "stolvex/BaseApplet.h"
#include "stolvex/Card.h"
#include "stolvex/CardException.h"
#include "stolvex/ConfigurationApplet.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Without a PC/SC service the first PC/SC call fails with a clear error.
// The client library is pointed at a socket that does not exist, so a
// daemon elsewhere on the machine is never reached.
TEST(PcscNoService, ConstructorThrowsNamedError)
{
    setenv("PCSCLITE_CSOCK_NAME", "/nonexistent/pcscd.comm", 1);
    try {
        ConfigurationApplet cfg("Stolvex Virtual Drive 00 00", BaseApplet::CCID);
        ADD_FAILURE() << "no exception";
    } catch (const CardException& e) {
        EXPECT_EQ(e.code, 0x8010001D);
        EXPECT_STREQ(e.what(), "SCARD_E_NO_SERVICE");
    }
    EXPECT_THROW(Card("any"), CardException);
    unsetenv("PCSCLITE_CSOCK_NAME");
}

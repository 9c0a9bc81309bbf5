/*
 * Turns numeric error codes into names through the exception classes and compares the texts with
 * fixed tables. Each class has its own Errors table, while the lookup and the fallback text for
 * unknown codes come from Remote2Exception::description. The tests go through real throws as well
 * as direct calls, check the size of each table, and run the fallback in two threads at once.
 */
#include "stolvex/CardException.h"
#include "stolvex/ChecksumAppletException.h"
#include "stolvex/ConfigurationAppletException.h"
#include "stolvex/Remote2Exception.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

// Throws E and catches it by reference to the base, so it works only for classes derived from
// Remote2Exception; another type would escape. The text is copied into a std::string before the
// exception object dies. Each instantiation has the same signature, so the case table can hold
// them as plain function pointers.
template <class E> std::string nameOf(int64_t code)
{
    try {
        throw E(code);
    } catch (const Remote2Exception& e) {
        return e.what();
    }
}

} // namespace

TEST(ExceptionNames, TableOfCases)
{
    // The same number can have different names: 0x6F00 is SW_UNKNOWN_ERR in one table and
    // CS_MISSING in another. The fallback pads to four hex digits but does not cut longer codes,
    // so 0x1F gives 001F and 0x80100022 keeps all eight.
    struct Case {
        std::string (*name)(int64_t);
        // 64 bits wide, so a PC/SC code can arrive in two forms: 0x80100069 as the positive
        // 2148532329, or sign-extended from 32 bits as -2146434967. Both must find the same row.
        int64_t code;
        const char* expected;
    } cases[] = {
        {nameOf<Remote2Exception>, 0, "VQ_GOST_COMMON_EXCEPTION"},
        {nameOf<Remote2Exception>, 0x1F, "VQ_GOST_UNKNOWN_EXCEPTION (code 001F)"},
        // Names as in the PC/SC Lite header.
        {nameOf<CardException>, 0x80100001, "SCARD_F_INTERNAL_ERROR"},
        {nameOf<CardException>, 0x8010001D, "SCARD_E_NO_SERVICE"},
        {nameOf<CardException>, 0x8010001F, "SCARD_E_UNEXPECTED"},
        {nameOf<CardException>, 0x80100021, "SCARD_E_ICC_CREATEORDER"},
        {nameOf<CardException>, 0x80100022, "VQ_GOST_UNKNOWN_EXCEPTION (code 80100022)"},
        {nameOf<CardException>, 0x80100023, "SCARD_E_DIR_NOT_FOUND"},
        {nameOf<CardException>, 0x80100031, "SCARD_E_SERVER_TOO_BUSY"},
        {nameOf<CardException>, 0x80100032, "VQ_GOST_UNKNOWN_EXCEPTION (code 80100032)"},
        {nameOf<CardException>, 0x80100065, "SCARD_W_UNSUPPORTED_CARD"},
        {nameOf<CardException>, 0x80100069, "SCARD_W_REMOVED_CARD"},
        {nameOf<CardException>, 0x8010006F, "SCARD_W_CARD_NOT_AUTHENTICATED"},
        {nameOf<CardException>, 0x80100070, "VQ_GOST_UNKNOWN_EXCEPTION (code 80100070)"},
        {nameOf<CardException>, 0, "VQ_GOST_UNKNOWN_EXCEPTION (code 0000)"},
        // A sign-extended PC/SC result names the same row.
        {nameOf<CardException>, static_cast<int64_t>(static_cast<int32_t>(0x80100069u)), "SCARD_W_REMOVED_CARD"},
        {nameOf<ConfigurationAppletException>, 0x6581, "SW_MEM_CORRUPT"},
        {nameOf<ConfigurationAppletException>, 0x6703, "SW_INVALID_ID"},
        {nameOf<ConfigurationAppletException>, 0x6A89, "SW_APP_FILE_ALREADY_EXIST"},
        {nameOf<ConfigurationAppletException>, 0x6F00, "SW_UNKNOWN_ERR"},
        {nameOf<ConfigurationAppletException>, 0xFFFF, "VQ_GOST_UNKNOWN_EXCEPTION (code FFFF)"},
        {nameOf<ChecksumAppletException>, 0x6F00, "CS_MISSING"},
        {nameOf<ChecksumAppletException>, 0x6A82, "VQ_GOST_UNKNOWN_EXCEPTION (code 6A82)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.name(c.code), c.expected) << std::hex << c.code;
}

TEST(ExceptionNames, TableSizes)
{
    EXPECT_EQ(Remote2Exception::Errors.size(), 1u);
    // 59 is 33 + 15 + 11, the full size of the three ranges checked below, so with unique keys no
    // code inside them is absent.
    EXPECT_EQ(CardException::Errors.size(), 59u);
    EXPECT_EQ(ConfigurationAppletException::Errors.size(), 15u);
    EXPECT_EQ(ChecksumAppletException::Errors.size(), 1u);
    // Every PC/SC row lies in the three ranges of the header.
    for (const auto& row : CardException::Errors) {
        // Cutting the key to 32 bits makes the range check independent of whether it is stored as
        // a positive or a sign-extended number.
        const uint32_t c = static_cast<uint32_t>(row.first);
        EXPECT_TRUE((c >= 0x80100001u && c <= 0x80100021u) || (c >= 0x80100023u && c <= 0x80100031u) ||
                    (c >= 0x80100065u && c <= 0x8010006Fu))
            << std::hex << c;
    }
}

TEST(ExceptionNames, DescriptionIsPublicAndCatchableByType)
{
    // The lookup needs just a table and a code, so a name can be had without creating or throwing
    // an exception.
    EXPECT_STREQ(Remote2Exception::description(ConfigurationAppletException::Errors, 0x6705), "SW_ACC_DENIED");
    bool caught = false;
    try {
        throw CardException(0x8010001D);
    } catch (const CardException& e) {
        caught = true;
        EXPECT_EQ(e.code, 0x8010001D);
    }
    EXPECT_TRUE(caught);
    try {
        throw ChecksumAppletException(0x6F00);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "CS_MISSING");
    }
}

TEST(ExceptionNames, FallbackBufferIsPerThread)
{
    // Each thread names its own unknown code many times over; a shared buffer
    // would let one thread see the other's text.
    auto worker = [](int64_t code, std::string expected, bool* ok) {
        *ok = true;
        // The many rounds make it likely that both threads are inside the lookup at the same time;
        // a single call each could pass by luck.
        for (int i = 0; i < 20000; ++i) {
            const char* t = Remote2Exception::description(ChecksumAppletException::Errors, code);
            // expected is a std::string, so this compares the characters and not the pointers.
            if (expected != t)
                *ok = false;
        }
    };
    // One flag per thread, so the workers share no result; the joins below put their writes before
    // the reads.
    bool ok1 = false, ok2 = false;
    std::thread a(worker, 0x1111, "VQ_GOST_UNKNOWN_EXCEPTION (code 1111)", &ok1);
    std::thread b(worker, 0x2222, "VQ_GOST_UNKNOWN_EXCEPTION (code 2222)", &ok2);
    a.join();
    b.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
}

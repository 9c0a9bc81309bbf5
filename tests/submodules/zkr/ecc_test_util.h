// Helpers shared by the curve, key-agreement and SESPAKE tests: byte strings,
// libgcrypt's named curves beside ours.
#ifndef ZKR_ECC_TEST_UTIL_H
#define ZKR_ECC_TEST_UTIL_H

#include <gcrypt.h>

#include <random>
#include <string>
#include <vector>

#include "zkr_ecc.h"
#include "zkr_sym_test_util.h"

namespace ecctest {

using Bytes = std::vector<uint8_t>;

inline Bytes hex(const std::string& h)
{
    Bytes b;
    std::string s;
    for (char c : h)
        if (!isspace((unsigned char)c))
            s += c;
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        b.push_back((uint8_t)std::stoul(s.substr(i, 2), nullptr, 16));
    return b;
}

inline Bytes reversed(Bytes b)
{
    return Bytes(b.rbegin(), b.rend());
}

// libgcrypt is made ready in one place for every engine test.
using zkrtest::gcrypt_ready;

// libgcrypt's name for the parameter set behind each curve id.
inline const char* gcrypt_name(uint32_t id)
{
    static const char* names[ZKR_CURVE_COUNT] = {
        "GOST2012-256-A",       "GOST2001-CryptoPro-A", "GOST2001-CryptoPro-B", "GOST2001-CryptoPro-C",
        "GOST2012-512-tc26-A",  "GOST2012-512-tc26-B",  "GOST2012-512-tc26-C",  "GOST2001-CryptoPro-A",
        "GOST2001-CryptoPro-B", "GOST2001-CryptoPro-C", "GOST2001-CryptoPro-A", "GOST2001-CryptoPro-B",
    };
    return names[id];
}

// Unsigned big-endian bytes of an MPI, exactly n long.
inline Bytes mpi_be(gcry_mpi_t m, size_t n)
{
    Bytes b(n);
    size_t w = 0;
    unsigned char buf[600];
    gcry_mpi_print(GCRYMPI_FMT_USG, buf, sizeof buf, &w, m);
    if (w > n)
        return Bytes(buf, buf + w);
    std::copy(buf, buf + w, b.begin() + (n - w));
    return b;
}

inline gcry_mpi_t mpi_of_be(const Bytes& be)
{
    gcry_mpi_t m = nullptr;
    if (be.empty())
        return gcry_mpi_new(0);
    gcry_mpi_scan(&m, GCRYMPI_FMT_USG, be.data(), be.size(), nullptr);
    return m;
}

// One named curve of libgcrypt.
struct GCurve {
    gcry_ctx_t ctx = nullptr;
    size_t n = 0;
    explicit GCurve(const char* name, size_t bytes) : n(bytes)
    {
        gcrypt_ready();
        gcry_mpi_ec_new(&ctx, nullptr, name);
    }
    ~GCurve() { gcry_ctx_release(ctx); }
    gcry_mpi_t get(const char* what) { return gcry_mpi_ec_get_mpi(what, ctx, 1); }
    Bytes get_be(const char* what)
    {
        gcry_mpi_t m = get(what);
        Bytes b = mpi_be(m, n);
        gcry_mpi_release(m);
        return b;
    }
    // k * (x, y) with x, y, k big-endian; the result as our 2n-byte little-endian
    // point, all zero for the point at infinity.
    Bytes mul_le(const Bytes& k_be, const Bytes& x_be, const Bytes& y_be)
    {
        gcry_mpi_t k = mpi_of_be(k_be), x = mpi_of_be(x_be), y = mpi_of_be(y_be);
        gcry_mpi_t one = gcry_mpi_set_ui(nullptr, 1);
        gcry_mpi_point_t p = gcry_mpi_point_set(nullptr, x, y, one);
        gcry_mpi_point_t r = gcry_mpi_point_new(0);
        gcry_mpi_ec_mul(r, k, p, ctx);
        gcry_mpi_t rx = gcry_mpi_new(0), ry = gcry_mpi_new(0);
        Bytes out(2 * n, 0);
        if (gcry_mpi_ec_get_affine(rx, ry, r, ctx) == 0) {
            Bytes bx = reversed(mpi_be(rx, n)), by = reversed(mpi_be(ry, n));
            std::copy(bx.begin(), bx.end(), out.begin());
            std::copy(by.begin(), by.end(), out.begin() + n);
        }
        gcry_mpi_release(k);
        gcry_mpi_release(x);
        gcry_mpi_release(y);
        gcry_mpi_release(one);
        gcry_mpi_release(rx);
        gcry_mpi_release(ry);
        gcry_mpi_point_release(p);
        gcry_mpi_point_release(r);
        return out;
    }
    Bytes mul_base_le(const Bytes& k_be) { return mul_le(k_be, get_be("g.x"), get_be("g.y")); }
};

// Little-endian 2n-byte point -> big-endian halves.
inline Bytes x_be(const Bytes& pt)
{
    size_t n = pt.size() / 2;
    return reversed(Bytes(pt.begin(), pt.begin() + n));
}
inline Bytes y_be(const Bytes& pt)
{
    size_t n = pt.size() / 2;
    return reversed(Bytes(pt.begin() + n, pt.end()));
}

} // namespace ecctest

#endif

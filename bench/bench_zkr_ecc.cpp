// Curve arithmetic, VKO and the SESPAKE client on curve id 7 (the
// CryptoPro-A parameters), each beside the same steps composed from
// libgcrypt calls.
#include <benchmark/benchmark.h>
#include <gcrypt.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "zkr_ecc.h"
#include "zkr_hash.h"
#include "zkr_hmac.h"
#include "zkr_random.h"
#include "zkr_sespake.h"
#include "zkr_vko.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Reads two digits per byte, so "1f25" gives 0x1f, 0x25. A last digit without a partner is
// dropped.
Bytes hex(const std::string& h)
{
    Bytes b;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        b.push_back((uint8_t)std::stoul(h.substr(i, 2), nullptr, 16));
    return b;
}

// Turns big-endian into little-endian and back. The argument is a copy, so the caller's bytes stay
// as they were.
Bytes rev(Bytes b)
{
    return Bytes(b.rbegin(), b.rend());
}

void gcrypt_ready()
{
    static bool done = false;
    if (!done) {
        // libgcrypt wants the version check before its other calls; the second call then declares
        // the set-up finished.
        gcry_check_version(nullptr);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        done = true;
    }
}

// The unsigned format of libgcrypt is big-endian, hence the reversal: bytes 01 02 become 0x0201,
// which is 513. The caller releases the number.
gcry_mpi_t mpi_le(const uint8_t* le, size_t n)
{
    Bytes be(le, le + n);
    be = rev(be);
    gcry_mpi_t m = nullptr;
    gcry_mpi_scan(&m, GCRYMPI_FMT_USG, be.data(), be.size(), nullptr);
    return m;
}

// libgcrypt prints without leading zeros, so w can be less than n. The value 0x0102 with n of 32
// gives w of 2; out then starts 02 01 and the cleared bytes above them stand for the missing
// zeros. n may be at most 64, the size of the buffer.
void store_le(gcry_mpi_t m, uint8_t* out, size_t n)
{
    uint8_t be[64] = {0};
    size_t w = 0;
    gcry_mpi_print(GCRYMPI_FMT_USG, be, n, &w, m);
    std::memset(out, 0, n);
    for (size_t i = 0; i < w; ++i)
        out[i] = be[w - 1 - i];
}

// RFC 8133, Appendix B, the CryptoPro-A example.
const char* kQindX = "a69d51caf1a309fa9e9b66187759b0174c274e080356f23cfcbfe84d396ad7bb";
const char* kQindY = "5d26f29ecc2e9ac0404dcf7986fa55fe94986362170f54b9616426a659786dac";
const char* kAlpha = "1f2538097d5a031fa68bbb43c84d12b3de47b7061c0d5e24993e0c873cdba6b3";
const char* kU2X = "dc137a2f1d4a35aebc0ecbf6d3486def8480bfdc752a86dd4f207d7d1910e22d";
const char* kU2Y = "7532f0ce99dcc772a4d77861dae57c138f07ae304a727907fb0aafdb624ed572";
const char* kMacB = "9ee0e8733b069850804d9798731dcd1cffe87a3b151f0ae83ea96afb4ffc31e4";
const char* kSalt = "2923be84e16cd6ae529049f1f1bbe9eb";
const char* kPassword = "123456";

// Holds the same curve in both libraries, so that a result of one can be compared with the other's
// byte for byte. Scalars and points pass between them as little-endian bytes, a point being x then
// y of 32 bytes each.
struct Fixture {
    zkr_ecc_curve curve;
    gcry_ctx_t g = nullptr;
    gcry_mpi_point_t G = nullptr;
    gcry_mpi_t q = nullptr;
    Bytes gbytes;
    Fixture()
    {
        // Must come first, as the libgcrypt calls below need the library initialised.
        gcrypt_ready();
        zkr_ecc_curve_create(ZKR_CURVE_TC26_256_B, &curve);
        gcry_mpi_ec_new(&g, nullptr, "GOST2001-CryptoPro-A");
        // The final 1 asks for a copy, here and for q, so both belong to the fixture and are
        // released apart from the context.
        G = gcry_mpi_ec_get_point("g", g, 1);
        q = gcry_mpi_ec_get_mpi("n", g, 1);
        gbytes.resize(64);
        zkr_ecc_point_projective_to_affine(&curve, &curve.base, gbytes.data(), 64);
    }
    ~Fixture()
    {
        zkr_ecc_curve_release(&curve);
        gcry_mpi_point_release(G);
        gcry_mpi_release(q);
        gcry_ctx_release(g);
    }
    // A random scalar below q and a random point of the group, both little-endian.
    void random_pair(std::mt19937_64& rng, Bytes& k, Bytes& pt)
    {
        Bytes r(32), d(32);
        for (auto& x : r)
            x = (uint8_t)rng();
        pt.resize(64);
        // Making the point as a public key puts it in the group generated by the base point. The
        // private half in d is dropped, since the scalar is drawn separately below.
        zkr_ecc_generate_key_pair_shared(&curve, r.data(), 32, d.data(), 32, pt.data(), 64);
        k.resize(32);
        for (auto& x : k)
            x = (uint8_t)rng();
        // k[31] is the top byte, so this keeps k under 2^255, for example 0xff becomes 0x7f. The
        // order q of this curve lies above 2^255, so no reduction is needed.
        k[31] &= 0x7f;
    }
    gcry_mpi_point_t point(const Bytes& pt)
    {
        gcry_mpi_t x = mpi_le(pt.data(), 32), y = mpi_le(pt.data() + 32, 32);
        // A third coordinate of 1 makes the affine pair a projective point. The point gets copies
        // of the coordinates, so the three numbers can be released here; the caller releases the
        // point. Whether it lies on the curve is not checked here.
        gcry_mpi_t one = gcry_mpi_set_ui(nullptr, 1);
        gcry_mpi_point_t p = gcry_mpi_point_set(nullptr, x, y, one);
        gcry_mpi_release(x);
        gcry_mpi_release(y);
        gcry_mpi_release(one);
        return p;
    }
    // k P in affine form, little-endian x || y
    void mul_affine(gcry_mpi_t k, gcry_mpi_point_t p, uint8_t* out)
    {
        gcry_mpi_point_t r = gcry_mpi_point_new(0);
        gcry_mpi_ec_mul(r, k, p, g);
        gcry_mpi_t x = gcry_mpi_new(0), y = gcry_mpi_new(0);
        // The product is projective; bytes can be compared or hashed only after the division that
        // brings it to affine form.
        gcry_mpi_ec_get_affine(x, y, r, g);
        store_le(x, out, 32);
        store_le(y, out + 32, 32);
        gcry_mpi_release(x);
        gcry_mpi_release(y);
        gcry_mpi_point_release(r);
    }
};

Fixture& fx()
{
    // Built at the first call. The rows call fx() before their loops, which keeps the curve set-up
    // out of the measured time.
    static Fixture f;
    return f;
}

void ecc_mul_256_zkr(benchmark::State& state)
{
    Fixture& f = fx();
    // The libgcrypt row uses the same seed and so gets the same scalar and point.
    std::mt19937_64 rng(1);
    Bytes k, pt;
    f.random_pair(rng, k, pt);
    Bytes work(64);
    for (auto _ : state) {
        // The multiplication overwrites its input, so each round starts from a fresh copy; the
        // 64-byte copy is part of the measured time.
        work = pt;
        if (zkr_ecc_point_mul_scalar_xy(&f.curve, k.data(), 32, work.data(), 64) != ZKR_SUCCESS)
            state.SkipWithError("multiplication failed");
        benchmark::DoNotOptimize(work.data());
    }
}
BENCHMARK(ecc_mul_256_zkr)->Name("ecc_mul_256/zkr");

void ecc_mul_256_gcrypt(benchmark::State& state)
{
    Fixture& f = fx();
    std::mt19937_64 rng(1);
    Bytes k, pt;
    f.random_pair(rng, k, pt);
    gcry_mpi_t km = mpi_le(k.data(), 32);
    gcry_mpi_point_t p = f.point(pt);
    Bytes out(64), ours = pt;
    // One multiplication in each library before the loop: if they differ, the row is skipped and
    // no time is reported for a different computation.
    zkr_ecc_point_mul_scalar_xy(&f.curve, k.data(), 32, ours.data(), 64);
    f.mul_affine(km, p, out.data());
    if (out != ours)
        state.SkipWithError("libgcrypt and zkr disagree");
    for (auto _ : state) {
        f.mul_affine(km, p, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    gcry_mpi_release(km);
    gcry_mpi_point_release(p);
}
BENCHMARK(ecc_mul_256_gcrypt)->Name("ecc_mul_256/libgcrypt");

void ecc_mul_base_256_zkr(benchmark::State& state)
{
    Fixture& f = fx();
    std::mt19937_64 rng(2);
    Bytes r(32), d(32), pub(64);
    for (auto& x : r)
        x = (uint8_t)rng();
    for (auto _ : state) {
        if (zkr_ecc_generate_key_pair_shared(&f.curve, r.data(), 32, d.data(), 32, pub.data(), 64) != ZKR_SUCCESS)
            state.SkipWithError("key pair failed");
        benchmark::DoNotOptimize(pub.data());
    }
}
BENCHMARK(ecc_mul_base_256_zkr)->Name("ecc_mul_base_256/zkr");

void ecc_mul_base_256_gcrypt(benchmark::State& state)
{
    Fixture& f = fx();
    std::mt19937_64 rng(2);
    Bytes r(32), d(32), pub(64), out(64);
    for (auto& x : r)
        x = (uint8_t)rng();
    // Gives the expected public key. The timed code below must reach it from the same r, read as
    // little-endian and reduced mod q, times the base point.
    zkr_ecc_generate_key_pair_shared(&f.curve, r.data(), 32, d.data(), 32, pub.data(), 64);
    for (auto _ : state) {
        // The conversion and the reduction stay inside the loop because the zkr row also starts
        // from the raw bytes. r has 32 free bytes and may be above q.
        gcry_mpi_t k = mpi_le(r.data(), 32);
        gcry_mpi_mod(k, k, f.q);
        f.mul_affine(k, f.G, out.data());
        gcry_mpi_release(k);
        benchmark::DoNotOptimize(out.data());
    }
    // The input never changes between rounds, so checking the last result covers them.
    if (out != pub)
        state.SkipWithError("libgcrypt and zkr disagree");
}
BENCHMARK(ecc_mul_base_256_gcrypt)->Name("ecc_mul_base_256/libgcrypt");

void vko_256_zkr(benchmark::State& state)
{
    Fixture& f = fx();
    std::mt19937_64 rng(3);
    Bytes d, pt;
    f.random_pair(rng, d, pt);
    Bytes key(32);
    for (auto _ : state) {
        // No UKM is passed here. The libgcrypt row uses 1 and compares its key with this
        // function's, so the default must act as 1.
        if (zkr_gost3410_derive_key_default_ukm_shared(&f.curve, ZKR_HASH_STRIBOG256, d.data(), 32, pt.data(), 64,
                                                       key.data()) != ZKR_SUCCESS)
            state.SkipWithError("VKO failed");
        benchmark::DoNotOptimize(key.data());
    }
}
BENCHMARK(vko_256_zkr)->Name("vko_256/zkr");

// VKO from libgcrypt calls: check the peer point, (UKM d mod q) Q, Streebog-256
// over little-endian x || y.
void gcrypt_vko(Fixture& f, const Bytes& d, const Bytes& peer, uint8_t* key)
{
    gcry_mpi_point_t p = f.point(peer);
    // A point off the curve leaves key untouched. The caller's key starts as zeros, so its
    // comparison with the zkr key would then fail and skip the row.
    if (!gcry_mpi_ec_curve_point(p, f.g)) {
        gcry_mpi_point_release(p);
        return;
    }
    gcry_mpi_t k = mpi_le(d.data(), 32);
    gcry_mpi_t ukm = gcry_mpi_set_ui(nullptr, 1);
    // With a UKM of 1 the product is just d mod q; the multiplication is kept as a step of the
    // scheme.
    gcry_mpi_mulm(k, k, ukm, f.q);
    uint8_t buf[64];
    f.mul_affine(k, p, buf);
    gcry_md_hash_buffer(GCRY_MD_STRIBOG256, key, buf, 64);
    gcry_mpi_release(k);
    gcry_mpi_release(ukm);
    gcry_mpi_point_release(p);
}

void vko_256_gcrypt(benchmark::State& state)
{
    Fixture& f = fx();
    std::mt19937_64 rng(3);
    Bytes d, pt;
    f.random_pair(rng, d, pt);
    Bytes key(32), ours(32);
    zkr_gost3410_derive_key_default_ukm_shared(&f.curve, ZKR_HASH_STRIBOG256, d.data(), 32, pt.data(), 64, ours.data());
    // Checked once before timing, against the key that zkr derived from the same pair.
    gcrypt_vko(f, d, pt, key.data());
    if (key != ours)
        state.SkipWithError("libgcrypt and zkr disagree");
    for (auto _ : state) {
        gcrypt_vko(f, d, pt, key.data());
        benchmark::DoNotOptimize(key.data());
    }
}
BENCHMARK(vko_256_gcrypt)->Name("vko_256/libgcrypt");

struct ServerValues {
    Bytes qind, salt, alpha, u2, mac_b;
    ServerValues()
    {
        // The point stays big-endian, x then y, as the zkr call gets it; gcrypt_sespake turns it
        // round itself. The scalar and u2 are reversed here, since they are used as little-endian.
        // Salt and MAC are plain byte strings and keep their order.
        qind = hex(kQindX);
        Bytes y = hex(kQindY);
        qind.insert(qind.end(), y.begin(), y.end());
        salt = hex(kSalt);
        alpha = rev(hex(kAlpha));
        // The coordinates are reversed one at a time; reversing all 64 bytes together would also
        // swap x and y.
        u2 = rev(hex(kU2X));
        Bytes u2y = rev(hex(kU2Y));
        u2.insert(u2.end(), u2y.begin(), u2y.end());
        mac_b = hex(kMacB);
    }
};

void sespake_client_256_zkr(benchmark::State& state)
{
    Fixture& f = fx();
    ServerValues sv;
    // Four zero bytes, the same identifier that gcrypt_sespake writes into its MAC message.
    const uint8_t id[4] = {0, 0, 0, 0};
    Bytes qpw(64), u1(64), mac(32);
    for (auto _ : state) {
        // A new context for each exchange. The steps build on one another, so a step runs only if
        // the one before it succeeded, and r ends as the first failure.
        zkr_sespake_ctx ctx;
        ZkrRet r = zkr_sespake_init(&ctx, &f.curve, id, 4);
        if (r == ZKR_SUCCESS)
            r = zkr_sespake_set_qind(&ctx, 1, sv.qind.data(), 64);
        if (r == ZKR_SUCCESS)
            r = zkr_sespake_set_salt(&ctx, sv.salt.data(), 16);
        if (r == ZKR_SUCCESS)
            r = zkr_sespake_calc_qpw(&ctx, (const uint8_t*)kPassword, 6, qpw.data(), 64);
        // Normally alpha would be random. The fixed example value is what makes the recorded u2
        // and server MAC fit this exchange.
        if (r == ZKR_SUCCESS)
            r = zkr_sespake_client_u1(&ctx, qpw.data(), 64, sv.alpha.data(), 32, u1.data(), 64);
        if (r == ZKR_SUCCESS)
            r = zkr_sespake_client_accept(&ctx, sv.u2.data(), 64, qpw.data(), 64);
        if (r == ZKR_SUCCESS)
            r = zkr_sespake_client_auth(&ctx, mac.data(), 32);
        if (r == ZKR_SUCCESS)
            r = zkr_sespake_client_confirm(&ctx, nullptr, 0, sv.mac_b.data(), 32);
        // Wiped before the result is looked at, so a failed exchange is cleared too. The wipe is
        // inside the measured time.
        zkr_rng_clear(&ctx, sizeof(ctx));
        if (r != ZKR_SUCCESS)
            state.SkipWithError("exchange failed");
        benchmark::DoNotOptimize(mac.data());
    }
}
BENCHMARK(sespake_client_256_zkr)->Name("sespake_client_256/zkr");

// w := u - v; libgcrypt's subtraction covers Edwards curves only.
void gcrypt_sub(Fixture& f, gcry_mpi_point_t w, gcry_mpi_point_t u, gcry_mpi_point_t v)
{
    gcry_mpi_t x = gcry_mpi_new(0), y = gcry_mpi_new(0), p = gcry_mpi_ec_get_mpi("p", f.g, 1);
    gcry_mpi_ec_get_affine(x, y, v, f.g);
    // On a curve of this form the negative of (x, y) is (x, p - y), so u - v becomes an addition
    // of that point. In small numbers, with p 17 and y 5 the new y is 12.
    gcry_mpi_sub(y, p, y);
    gcry_mpi_t one = gcry_mpi_set_ui(nullptr, 1);
    gcry_mpi_point_t nv = gcry_mpi_point_set(nullptr, x, y, one);
    gcry_mpi_ec_add(w, u, nv, f.g);
    gcry_mpi_point_release(nv);
    for (gcry_mpi_t m : {x, y, p, one})
        gcry_mpi_release(m);
}

// The same client steps from libgcrypt calls.
bool gcrypt_sespake(Fixture& f, const ServerValues& sv, uint8_t* mac_a)
{
    uint8_t z[32];
    // 2000 rounds of PBKDF2 give 32 bytes, later read as a little-endian scalar. A failure can
    // return at once because nothing has been allocated yet.
    if (gcry_kdf_derive(kPassword, 6, GCRY_KDF_PBKDF2, GCRY_MD_STRIBOG512, sv.salt.data(), 16, 2000, 32, z))
        return false;
    Bytes qind_le(64);
    for (int i = 0; i < 32; ++i) {
        // Each coordinate is turned round within its own half: byte 0 comes from 31, and byte 32
        // from 63.
        qind_le[i] = sv.qind[31 - i];
        qind_le[32 + i] = sv.qind[63 - i];
    }
    gcry_mpi_point_t qi = f.point(qind_le);
    // Failed checks are gathered in ok instead of returning, so that the releases at the end are
    // reached.
    bool ok = gcry_mpi_ec_curve_point(qi, f.g);
    gcry_mpi_t zm = mpi_le(z, 32), am = mpi_le(sv.alpha.data(), 32);
    gcry_mpi_mod(am, am, f.q);
    gcry_mpi_point_t qpw = gcry_mpi_point_new(0), ap = gcry_mpi_point_new(0), u1 = gcry_mpi_point_new(0),
                     qb = gcry_mpi_point_new(0), kp = gcry_mpi_point_new(0);
    gcry_mpi_ec_mul(qpw, zm, qi, f.g);
    gcry_mpi_ec_mul(ap, am, f.G, f.g);
    // The client's value is alpha G - qpw. The server's u2 carries qpw added, so taking it off
    // below leaves the server's own multiple of G, and alpha times that is the shared point.
    gcrypt_sub(f, u1, ap, qpw);
    gcry_mpi_point_t u2 = f.point(sv.u2);
    ok = ok && gcry_mpi_ec_curve_point(u2, f.g);
    gcrypt_sub(f, qb, u2, qpw);
    gcry_mpi_ec_mul(kp, am, qb, f.g);
    // The message is a side byte, the 4-byte identifier, the point index, the 16-byte salt and two
    // 64-byte points: 150 bytes.
    uint8_t buf[64], k[32], msg[1 + 4 + 1 + 16 + 128];
    gcry_mpi_t x = gcry_mpi_new(0), y = gcry_mpi_new(0);
    gcry_mpi_ec_get_affine(x, y, kp, f.g);
    store_le(x, buf, 32);
    store_le(y, buf + 32, 32);
    // The MAC key is the hash of the shared point as little-endian x then y. x and y can be reused
    // for u1 afterwards.
    gcry_md_hash_buffer(GCRY_MD_STRIBOG256, k, buf, 64);
    size_t at = 0;
    msg[at++] = 1;
    std::memset(msg + at, 0, 4);
    at += 4;
    msg[at++] = 1;
    std::memcpy(msg + at, sv.salt.data(), 16);
    at += 16;
    gcry_mpi_ec_get_affine(x, y, u1, f.g);
    store_le(x, msg + at, 32);
    store_le(y, msg + at + 32, 32);
    at += 64;
    std::memcpy(msg + at, sv.u2.data(), 64);
    at += 64;
    gcry_mac_hd_t h;
    size_t len = 32;
    gcry_mac_open(&h, GCRY_MAC_HMAC_STRIBOG256, 0, nullptr);
    gcry_mac_setkey(h, k, 32);
    gcry_mac_write(h, msg, at);
    gcry_mac_read(h, mac_a, &len);
    // The server's MAC covers the same message with 2 in front instead of 1. The reset clears the
    // text and keeps the key.
    msg[0] = 2;
    gcry_mac_reset(h);
    gcry_mac_write(h, msg, at);
    ok = ok && gcry_mac_verify(h, sv.mac_b.data(), 32) == 0;
    gcry_mac_close(h);
    for (gcry_mpi_t m : {zm, am, x, y})
        gcry_mpi_release(m);
    for (gcry_mpi_point_t p : {qi, qpw, ap, u1, qb, kp, u2})
        gcry_mpi_point_release(p);
    return ok;
}

void sespake_client_256_gcrypt(benchmark::State& state)
{
    Fixture& f = fx();
    ServerValues sv;
    uint8_t mac[32];
    // Password derivation, point checks and both MACs are repeated in every round, as in the zkr
    // row.
    for (auto _ : state) {
        if (!gcrypt_sespake(f, sv, mac))
            state.SkipWithError("libgcrypt exchange failed");
        benchmark::DoNotOptimize(mac);
    }
}
BENCHMARK(sespake_client_256_gcrypt)->Name("sespake_client_256/libgcrypt");

} // namespace

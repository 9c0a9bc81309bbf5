/*
 * Forwards each step to the engine on one shared context and turns its result codes into a bool or
 * an Answer. The context has to be started first; then symbols are drawn and accepted in turn
 * until ready() holds, and only then can bytes be generated.
 */
#include "core/keystroke_entropy.h"

#include <cstring>

#include "zkr_core.h"
#include "zkr_random.h"

KeystrokeEntropy::KeystrokeEntropy()
{
    // Zeroed so that ready() is false and the other getters read zero before start().
    std::memset(&m_ctx, 0, sizeof(m_ctx));
}

KeystrokeEntropy::~KeystrokeEntropy()
{
    // The samples and the derived state are the seed's secret.
    zkr_rng_clear(&m_ctx, sizeof(m_ctx));
}

bool KeystrokeEntropy::succeeded(int result)
{
    if (result == ZKR_SUCCESS)
        return true;
    // A later success does not reset this.
    m_failure = result;
    return false;
}

bool KeystrokeEntropy::start(uint64_t requiredBits)
{
    return succeeded(zkr_bio_init_from_system(&m_ctx, requiredBits));
}

bool KeystrokeEntropy::drawSymbol()
{
    return succeeded(zkr_bio_get_char(&m_ctx));
}

KeystrokeEntropy::Answer KeystrokeEntropy::accept(int symbol, uint64_t microseconds)
{
    const ZkrRet r = zkr_bio_accept(&m_ctx, symbol, microseconds);
    // Taken out before succeeded(), so a mistyped symbol is not recorded as an engine failure.
    if (r == ZKR_WRONG_INPUT)
        return Answer::Wrong;
    return succeeded(r) ? Answer::Correct : Answer::Failed;
}

bool KeystrokeEntropy::generate(void* buffer, unsigned long size)
{
    return succeeded(zkr_rng_gen_random(&m_ctx, static_cast<uint8_t*>(buffer), size));
}

const char* KeystrokeEntropy::failure() const
{
    return zkr_ret_string(m_failure);
}

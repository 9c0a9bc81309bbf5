/*
 * Creates named counters on demand in one registry; its mutex guards lookup and creation, while
 * callers advance the returned atomic without holding it.
 */
#include "ui/framework/Global_UID_Generator.h"

Global_UID_Generator::UID& Global_UID_Generator::instance(const QByteArray& name)
{
    static std::once_flag once;
    static std::unique_ptr<Global_UID_Generator> generator;
    std::call_once(once, [] { generator.reset(new Global_UID_Generator); });

    std::lock_guard<std::mutex> lock(generator->m_mutex);
    std::unique_ptr<UID>& counter = generator->m_counters[name];
    if (!counter)
        counter.reset(new UID(0));
    return *counter;
}

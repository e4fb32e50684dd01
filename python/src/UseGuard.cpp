/*
 * Counts how deeply one thread has entered an object. The mutex covers just this bookkeeping, not
 * the operation itself, so a second thread is refused at once instead of waiting.
 */
#include "UseGuard.h"

#include <stdexcept>
#include <string>

namespace SkifflinePython {

UseGuard::Entry UseGuard::enter(const char* className)
{
    const std::lock_guard lock(m_mutex);
    // At depth 0 the m_owner left from the last use does not matter.
    if (m_depth > 0 && m_owner != std::this_thread::get_id())
        throw std::runtime_error(std::string("this ") + className +
                                 " object is in use by another thread (only Cancel may be called meanwhile)");
    m_owner = std::this_thread::get_id();
    ++m_depth;
    // Built in place in the caller, so leave() runs once for each enter().
    return Entry(*this);
}

void UseGuard::leave()
{
    const std::lock_guard lock(m_mutex);
    --m_depth;
}

} // namespace SkifflinePython

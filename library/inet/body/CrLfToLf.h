// A text body received from a protocol that moves bytes only (SFTP): every CR LF becomes LF
// on its way to the next sink. A CR that ends one delivery waits for the next; one that ends
// the body stands for itself.
#pragma once

#include "Sink.h"

#include <string>

namespace Skiffline::inet {

class CrLfToLf final : public Sink {
public:
    explicit CrLfToLf(Sink& next) noexcept : m_next(next) {}

    Take take(const char* data, std::size_t size) override;
    bool finish() override;
    std::uint32_t error() const noexcept override { return m_next.error(); }

private:
    Sink& m_next;
    bool m_heldCr = false;
    std::string m_converted;
};

} // namespace Skiffline::inet

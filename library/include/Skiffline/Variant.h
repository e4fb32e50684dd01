// A value of any of the kinds the public interface passes as "any value".
#pragma once

#include <Skiffline/Export.h>

#include <cstdint>
#include <string>
#include <variant>

namespace Skiffline {

// Holds nothing (the missing-argument marker), a number or a text.
class SKIFFLINE_EXPORT Variant {
public:
    // The missing-argument marker.
    Variant() = default;
    Variant(std::int32_t number) : m_value(static_cast<std::int64_t>(number)) {}
    Variant(std::int64_t number) : m_value(number) {}
    Variant(double number) : m_value(number) {}
    Variant(std::string text) : m_value(std::move(text)) {}
    Variant(const char* text) : m_value(std::string(text)) {}

    static Variant Missing() { return Variant(); }

    bool IsMissing() const noexcept { return std::holds_alternative<std::monostate>(m_value); }
    bool IsText() const noexcept { return std::holds_alternative<std::string>(m_value); }
    bool IsNumber() const noexcept { return !IsMissing() && !IsText(); }

    // The text; a number as its decimal text; empty when missing.
    std::string ToText() const;
    // The value as a 32-bit number; a text must hold a decimal number. Raises Error 13 (type
    // mismatch) for a missing value or other text, Error 6 (overflow) when out of range.
    std::int32_t ToInt32() const;
    // The value as a double, with the same rules as ToInt32 except the range.
    double ToDouble() const;

    bool operator==(const Variant& other) const = default;

private:
    std::variant<std::monostate, std::int64_t, double, std::string> m_value;
};

} // namespace Skiffline

/// \file
/// A value of any of the kinds the public interface passes as "any value".
#pragma once

#include <Skiffline/Export.h>

#include <cstdint>
#include <string>
#include <variant>

namespace Skiffline {

/// Holds nothing (the missing-argument marker), a number or a text.
class SKIFFLINE_EXPORT Variant {
public:
    /// The missing-argument marker.
    Variant() = default;
    /// A whole number, held in 64 bits (it equals the same number given as std::int64_t).
    Variant(std::int32_t number) : m_value(static_cast<std::int64_t>(number)) {}
    /// A whole number.
    Variant(std::int64_t number) : m_value(number) {}
    /// A number with a fraction (a double).
    Variant(double number) : m_value(number) {}
    /// A text.
    Variant(std::string text) : m_value(std::move(text)) {}
    /// A text; text must not be null.
    Variant(const char* text) : m_value(std::string(text)) {}

    /// The missing-argument marker, as a default argument that stands for "not given".
    static Variant Missing() { return Variant(); }

    /// Whether it is the missing-argument marker.
    bool IsMissing() const noexcept { return std::holds_alternative<std::monostate>(m_value); }
    /// Whether it holds a text.
    bool IsText() const noexcept { return std::holds_alternative<std::string>(m_value); }
    /// Whether it holds a number, whole or with a fraction.
    bool IsNumber() const noexcept { return !IsMissing() && !IsText(); }

    /// The text; a number as its decimal text; empty when missing.
    std::string ToText() const;
    /// The value as a 32-bit number; a text must hold a decimal number. Raises Error 13 (type
    /// mismatch) for a missing value or other text, Error 6 (overflow) when out of range.
    std::int32_t ToInt32() const;
    /// The value as a double, with the same rules as ToInt32 except the range.
    double ToDouble() const;

    /// Whether both hold the same kind of value and the same value: a whole number and a
    /// number with a fraction differ even when equal, as do a number and its text.
    bool operator==(const Variant& other) const = default;

private:
    std::variant<std::monostate, std::int64_t, double, std::string> m_value;
};

} // namespace Skiffline

/// \file
/// The fixture of the test that the reference's gate works: one class whose every member is
/// documented but one, and one enumeration whose every enumerator is documented but one.
#pragma once

/// The fixture's namespace.
namespace Gate {

/// A class of the fixture.
class Documented {
public:
    /// A documented member.
    void Described();
    void Undescribed();
};

/// An enumeration of the fixture.
enum Kinds {
    GATE_DESCRIBED = 1, ///< A documented enumerator.
    GATE_UNDESCRIBED = 2,
};

} // namespace Gate

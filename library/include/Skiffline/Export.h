/// \file
/// Marks the symbols that the shared library exports; everything else stays hidden.
#pragma once

/// Gives a class or function of the public interface default visibility, so that
/// libskiffline.so exports it; the library is built with hidden visibility otherwise.
#define SKIFFLINE_EXPORT __attribute__((visibility("default")))
